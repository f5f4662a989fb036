#include "game/visuals/VisualsFactory.h"

#include <gtest/gtest.h>

#include <string>

#include <json/value.h>

#include "game/gameplay/GameplayPresentation.h"
#include "game/visuals/NpcShipVisuals_BigShip.h"
#include "game/visuals/NpcShipVisuals_Boss1.h"
#include "game/visuals/NpcShipVisuals_Boss2.h"
#include "game/visuals/NpcShipVisuals_Boss4_cold.h"
#include "game/visuals/NpcShipVisuals_Boss5_cloudy.h"
#include "game/visuals/NpcShipVisuals_Fighter.h"
#include "game/visuals/NpcShipVisuals_Transport_1.h"
#include "game/visuals/NpcVisualsDrone.h"
#include "game/visuals/PlayerShipVisuals.h"
#include "tests/game/visuals/ShipVisualsFixture.h"

namespace zorva {
namespace {

class VisualsFactoryTest : public ::testing::Test, public test::ShipVisualsFixture {};

template <class T>
bool is(const std::shared_ptr<Visuals>& visuals) {
    return dynamic_cast<T*>(visuals.get()) != nullptr;
}

TEST_F(VisualsFactoryTest, EachIdMakesItsClassAndAnyOtherNone) {
    const grelt::Entity ship = harness.spawn(R"({"components": [{"type": "scenegraph", "data": {"name": "s"}}]})");
    const Json::Value component(Json::objectValue);
    EXPECT_TRUE(is<PlayerShipVisuals>(createVisuals(grelt::Id("player"), ship, component)));
    EXPECT_TRUE(is<NpcShipVisuals_Fighter>(createVisuals(grelt::Id("fighter_1"), ship, component)));
    EXPECT_TRUE(is<NpcVisualsTurretDrone>(createVisuals(grelt::Id("drone_turret"), ship, component)));
    EXPECT_TRUE(is<NpcVisualsBoss5DefenderDrone>(createVisuals(grelt::Id("boss5_guard"), ship, component)));
    EXPECT_TRUE(is<NpcShipVisuals_Transport_1>(createVisuals(grelt::Id("transport_1"), ship, component)));
    EXPECT_TRUE(is<NpcShipVisuals_BigShip>(createVisuals(grelt::Id("generic_big_ship"), ship, component)));
    EXPECT_TRUE(is<NpcShipVisuals_Boss1>(createVisuals(grelt::Id("boss_1"), ship, component)));
    EXPECT_TRUE(is<NpcShipVisuals_Boss2>(createVisuals(grelt::Id("boss_2"), ship, component)));
    const auto cold = createVisuals(grelt::Id("boss_4"), ship, component);
    EXPECT_TRUE(is<NpcShipVisuals_Boss4_cold>(cold) && !is<NpcShipVisuals_Boss5_cloudy>(cold));
    EXPECT_TRUE(is<NpcShipVisuals_Boss5_cloudy>(createVisuals(grelt::Id("boss_5"), ship, component)));
    for (const char* unknown : {"fighter_2", "Fighter_1", "", "boss_3"}) {
        EXPECT_EQ(createVisuals(grelt::Id(unknown), ship, component), nullptr) << unknown;
    }
    GameplayPresentation presentation;
    registerVisuals(presentation);
    ASSERT_TRUE(presentation.visuals);
    EXPECT_TRUE(is<NpcShipVisuals_Fighter>(presentation.visuals(grelt::Id("fighter_1"), ship, Json::Value())));
}

TEST_F(VisualsFactoryTest, AShipWithAnUnknownIdHasNoVisualsAndStillDies) {
    const grelt::Entity ship = harness.spawn(
        R"({"components": [{"type": "scenegraph", "data": {"name": "s"}}, {"type": "visuals", "data": {"id": "fihgter_1"}}]})");
    const grelt::Entity known = harness.spawn(
        R"({"components": [{"type": "scenegraph", "data": {"name": "k"}}, {"type": "visuals", "data": {"id": "fighter_1"}}]})");
    EXPECT_FALSE(visuals().has(ship));
    EXPECT_TRUE(visuals().has(known));
    bool destroyed = false;
    visuals().sendEvent(ship, VisualsEvent::START_DYING, [&] {
        visuals().sendEvent(ship, VisualsEvent::EXPLODE, [&] { destroyed = true; });
    });
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(environment.explosions.empty());
}

TEST_F(VisualsFactoryTest, TheSampleShipsCarryTheirVisuals) {
    harness.load({"data/entities/cruiser.entity", "data/entities/transport.entity", "data/entities/enemy_fighter.entity"});
    const grelt::Entity cruiser = harness.spawnFile("data/entities/cruiser.entity");
    const auto* big = dynamic_cast<NpcShipVisuals_BigShip*>(visuals().find(cruiser));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->dyingData().points.size(), 5u);
    EXPECT_EQ(big->diedData().points.size(), 3u);
    EXPECT_NE(dynamic_cast<NpcShipVisuals_Transport_1*>(visuals().find(harness.spawnFile("data/entities/transport.entity"))),
              nullptr);
    EXPECT_NE(dynamic_cast<NpcShipVisuals_Fighter*>(visuals().find(harness.spawnFile("data/entities/enemy_fighter.entity"))),
              nullptr);
    bool done = false;
    visuals().sendEvent(cruiser, VisualsEvent::START_DYING, [&done] { done = true; });
    harness.step(150);
    EXPECT_EQ(environment.explosions.size(), 5u);
    EXPECT_FALSE(done);
    environment.burnOut();
    harness.step();
    EXPECT_TRUE(done);
}

} // namespace
} // namespace zorva
