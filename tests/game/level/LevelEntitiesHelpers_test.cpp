#include "game/level/LevelEntitiesHelpers.h"

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

constexpr const char* kChildMesh = "data/meshes/fighter.mesh";

class LevelEntitiesHelpersTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        startLevelGame();
        ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
        ship = LevelEntitiesHelpers::newEnemyNpcShip("data/entities/enemy_fighter.entity", glm::vec3(0.0f, 0.0f, -80.0f),
                                                     glm::vec3(0.0f, 180.0f, 0.0f));
        ASSERT_TRUE(world().alive(ship));
        child = world().spawn();
        meshes().add(child, grelt::Id(kChildMesh));
        world().sceneGraph<grelt::SceneGraphComponentProcessor>().attachChild(ship, child);
    }
    static grelt::StaticMeshComponentProcessor& meshes() {
        return world().staticMesh<grelt::StaticMeshComponentProcessor>();
    }

    grelt::Entity ship;
    grelt::Entity child;
};

TEST_F(LevelEntitiesHelpersTest, AnEnemyHuntsThePlayersSide) {
    auto& tags = world().tags<grelt::TagComponentProcessor>();
    EXPECT_TRUE(tags.hasTag(ship, NPC_TAG));
    EXPECT_TRUE(tags.hasTag(ship, NPC_ENEMY_TAG));
}

TEST_F(LevelEntitiesHelpersTest, HidingReachesTheChildrenSwitchingOffDoesNotButMakesTheShipUnhurtable) {
    ASSERT_TRUE(meshes().has(ship));
    LevelEntitiesHelpers::setNpcVisible(ship, false);
    EXPECT_FALSE(meshes().isVisible(ship));
    EXPECT_FALSE(meshes().isVisible(child));
    LevelEntitiesHelpers::setNpcVisible(ship, true);
    EXPECT_TRUE(meshes().isVisible(child));

    auto* health = world().findProcessor<HealthComponentProcessor>();
    ASSERT_TRUE(health->has(ship));
    LevelEntitiesHelpers::setNpcActive(ship, false);
    EXPECT_FALSE(meshes().isVisible(ship));
    EXPECT_TRUE(meshes().isVisible(child)) << "not recursive";
    EXPECT_TRUE(health->isGodMode(ship));
    const float before = health->getHealthPercent(ship);
    health->applyDamage(ship, grelt::Entity{}, 10.0f);
    EXPECT_EQ(health->getHealthPercent(ship), before);
    LevelEntitiesHelpers::setNpcActive(ship, true);
    EXPECT_FALSE(health->isGodMode(ship));
    EXPECT_TRUE(meshes().isVisible(ship));
}

} // namespace
} // namespace zorva::test
