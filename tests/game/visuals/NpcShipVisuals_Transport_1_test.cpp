/*
 * Checks the transport's three damage flames, its drawn-out death and the harm its explosion does.
 * The flames follow the health seen from frame to frame, so the tests apply damage and step before
 * they look. Death is a chain of four explosions that completes when the last has burnt out, and
 * its times are compared as ranges because they are drawn at random. Most tests read the recording
 * environment; the damage test swaps in a LevelVisualEnvironment for one explosion, since a
 * recorded request hurts nobody.
 */
#include "game/visuals/NpcShipVisuals_Transport_1.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/visuals/LevelVisualEnvironment.h"
#include "tests/game/visuals/ShipVisualsFixture.h"

namespace zorva {
namespace {

// A power of two is exact in binary, so adding up frames gives exact times and the range checks
// need no slack for rounding.
constexpr float kTransportFrame = 1.0f / 32.0f;

std::string transport() {
    std::string text = R"({"components": [{"type": "scenegraph", "data": {"name": "t"}},
        {"type": "health", "data": {"hp": 100}}, {"type": "visuals", "data": {"id": "transport_1"}}], "children": [)";
    for (int i = 1; i <= 3; ++i) {
        // A comma goes before the second and third child, none before the first. The names run
        // from flame_1 to flame_3.
        text += std::string(i > 1 ? "," : "") + R"({"components": [{"type": "scenegraph", "data": {"name": "flame_)" +
                std::to_string(i) + R"("}}, {"type": "vfx", "data": {"path": "data/vfx/flame_heavy.vfx"}}]})";
    }
    return text + "]}";
}

class TransportTest : public ::testing::Test, public test::ShipVisualsFixture {
protected:
    TransportTest() : test::ShipVisualsFixture(options({"data/vfx/flame_heavy.vfx"}, kTransportFrame)) {}

    // Which flames burn, by the order a, b, c.
    std::array<bool, 3> burning(grelt::Entity ship) {
        // The cast is unchecked: the ship must have been spawned with the id transport_1.
        const auto* visuals = static_cast<NpcShipVisuals_Transport_1*>(this->visuals().find(ship));
        std::array<bool, 3> byOrder{};
        for (std::size_t i = 0; i < 3; ++i) {
            // flameOrder holds indices from 0 while the names count from 1. With an order of 2, 0,
            // 1 the flame called a is flame_3.
            const std::string name = "flame_" + std::to_string(visuals->flameOrder()[i] + 1);
            const grelt::Entity flame = harness.world().sceneGraph().getByName(ship, grelt::Id(name));
            byOrder[i] = harness.world().vfx().isPlaying(flame);
        }
        return byOrder;
    }
    HealthComponentProcessor& health() { return harness.processor<HealthComponentProcessor>(); }
};

TEST_F(TransportTest, FlamesCatchFireByHealthBandAndNeverGoOut) {
    struct Case {
        std::vector<float> hits;
        std::array<bool, 3> burning;
    };
    // With 100 hit points a hit is a percentage. One hit of 70 leaves 0.3 and lights c alone,
    // because the middle band was never seen; 50 and then 40 pass through 0.5 and end at 0.1, so a
    // and b already burn when c joins them.
    const Case cases[] = {
        {{}, {false, false, false}},
        {{50.0f}, {true, true, false}},
        {{20.0f, 47.0f}, {true, true, true}},     // 0.8, then 0.33 exactly
        {{70.0f}, {false, false, true}},          // from above 0.66 to below 0.33 at once
        {{50.0f, 40.0f}, {true, true, true}},     // through the middle band, then below
    };
    for (const Case& c : cases) {
        const grelt::Entity ship = harness.spawn(transport());
        harness.step();
        for (const float hit : c.hits) {
            health().applyDamage(ship, grelt::Entity(), hit);
            // Each hit gets a frame of its own. Without it 50 and 40 would look like a single drop
            // to 0.1 and the middle band would be missed.
            harness.step();
        }
        EXPECT_EQ(burning(ship), c.burning) << health().getHealthPercent(ship);
        harness.world().destroyWithChildren(ship);
    }
}

TEST_F(TransportTest, ItsDeathIsFourFlameExplosionsOverTheHullAtCumulativeTimes) {
    const grelt::Entity ship = harness.spawn(transport(), {0.0f, 0.0f, -20.0f});
    harness.step();
    bool done = false;
    const int start = harness.frame();
    visuals().sendEvent(ship, VisualsEvent::START_DYING, [&done] { done = true; });
    // 110 frames are 3.44 s, past the latest moment of 3.2 s for the fourth explosion.
    harness.step(110);
    ASSERT_EQ(environment.explosions.size(), 4u);
    // Each delay is 0.5 to 0.8 s and starts at the previous explosion, so the bounds add up: the
    // third comes between 3 * 0.5 = 1.5 and 3 * 0.8 = 2.4 s.
    const float earliest[] = {0.5f, 1.0f, 1.5f, 2.0f};
    const float latest[] = {0.8f, 1.6f, 2.4f, 3.2f};
    // The place of the first explosion is fixed relative to the ship at z = -20: 0.2 up and 0.6
    // further along negative z.
    const glm::vec3 first(0.0f, 0.2f, -20.6f);
    EXPECT_EQ(environment.explosions[0].request.position, first);
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& explosion = environment.explosions[i];
        // The 1 counts the frame in which the explosion happens: one recorded in the frame
        // numbered start has one frame time behind it.
        const float at = static_cast<float>(explosion.frame - start + 1) * kTransportFrame;
        EXPECT_GE(at, earliest[i]) << i;
        EXPECT_LE(at, latest[i] + kTransportFrame) << i;
        EXPECT_GE(explosion.request.scale, 11.0f);
        EXPECT_LT(explosion.request.scale, 14.0f);
        EXPECT_EQ(explosion.request.vfxId, grelt::Id("data/vfx/explosions/expl_flame_01.vfx"));
    }
    // Four explosions have started but still burn, so the death is not complete. burnOut ends
    // them, and it takes one more frame for that to be noticed.
    EXPECT_FALSE(done);
    environment.burnOut();
    harness.step();
    EXPECT_TRUE(done);
}

TEST_F(TransportTest, ItsExplosionHurtsThePlayersSideWithinThirtyUnitsByEighty) {
    const grelt::Entity ship = harness.spawn(transport(), {0.0f, 0.0f, 0.0f});
    const auto target = [this](float x) {
        const grelt::Entity made = harness.spawn(R"({"components": [{"type": "tags", "data": {"tags": ["NPC_TEAM_PLAYER"]}},
            {"type": "health", "data": {"hp": 100}}]})", {x, 0.0f, 0.0f});
        return made;
    };
    // One unit either side of the radius of 30. The near target drops from 100 to 20 hit points,
    // the far one keeps them all.
    const grelt::Entity near = target(29.0f);
    const grelt::Entity far = target(31.0f);
    visuals().setLevelEnvironment(nullptr);
    auto level = std::make_unique<LevelVisualEnvironment>(harness.world(), ScriptValue());
    visuals().setLevelEnvironment(level.get());
    bool done = false;
    visuals().sendEvent(ship, VisualsEvent::EXPLODE, [&done] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(health().getHealthPercent(near), 0.2f);
    EXPECT_FLOAT_EQ(health().getHealthPercent(far), 1.0f);
    // The recorder goes back in before the level environment is destroyed, so the visuals are not
    // left with a pointer to a dead object.
    visuals().setLevelEnvironment(&environment);
    level.reset();

    visuals().sendEvent(ship, VisualsEvent::EXPLODE, {});
    // The first explosion went to the level environment, so the recorder holds just the second and
    // needs no clearing.
    ASSERT_EQ(environment.explosions.size(), 1u);
    const ExplosionBuilder& request = environment.explosions[0].request;
    EXPECT_EQ(request.tags, std::vector<grelt::Id>{NPC_TEAM_PLAYER});
    EXPECT_EQ(request.scale, 30.0f);
    EXPECT_TRUE(request.withGlow);
    EXPECT_EQ(request.vfxId, grelt::Id("data/vfx/explosions/expl_05.vfx"));
    ASSERT_EQ(environment.debris.size(), 1u);
    EXPECT_EQ(environment.debris[0].entity, ship);
    EXPECT_EQ(environment.debris[0].lifetime, 60.0f);
}

} // namespace
} // namespace zorva
