/*
 * Checks the helpers that spawn, hide, switch off and load up enemy ships. Each test starts with
 * one enemy in a playing level and a child entity with its own mesh attached to it, which shows
 * whether a call reaches down the scene graph. Loot takes a longer way: it is read from a script
 * array, kept for the ship, and spawned as powerups when the event announcing the ship's
 * destruction is published.
 */
#include "game/level/LevelEntitiesHelpers.h"

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/PowerupComponentProcessor.h"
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
        // The child needs a mesh of its own, or there would be no visibility to tell apart from
        // the ship's.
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
    // God mode must swallow the damage whole, so the health before and after is compared exactly.
    const float before = health->getHealthPercent(ship);
    health->applyDamage(ship, grelt::Entity{}, 10.0f);
    EXPECT_EQ(health->getHealthPercent(ship), before);
    // Switching on again undoes both effects: the ship can be hurt and is visible.
    LevelEntitiesHelpers::setNpcActive(ship, true);
    EXPECT_FALSE(health->isGodMode(ship));
    EXPECT_TRUE(meshes().isVisible(ship));
}

TEST_F(LevelEntitiesHelpersTest, LootKeepsItsOrderAndSkipsWhatIsNoPowerupRecordInOneLineEach) {
    // The test has a script machine of its own. The inner block makes the Sqrat objects release
    // their references before sq_close frees the machine they belong to.
    HSQUIRRELVM vm = sq_open(1024);
    {
        // The class has to be bound on this machine before Append can push its instances into the
        // array.
        Sqrat::Class<PowerupCreationParams> type(vm, "PowerupCreationParams");
        type.Ctor<>();
        PowerupCreationParams first;
        first.entityPath = "data/scene_nodes/powerups/box_blue.entity";
        first.itemId = "first";
        PowerupCreationParams second = first;
        second.itemId = "second";
        Sqrat::Array list(vm);
        // Of the five entries, 7 and "box" are no records and cost one line each; the other three
        // stay in order. The same record may appear twice and then drops twice.
        list.Append(first).Append(7).Append(second).Append("box").Append(first);
        testing::internal::CaptureStderr();
        LevelEntitiesHelpers::addLootToNpc(ship, list);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;

        auto& tags = world().tags<grelt::TagComponentProcessor>();
        // Counted before the event, so that the total below shows three new powerups and nothing
        // more.
        const std::int32_t before = tags.getCountByTag(POWERUP_TAG);
        publish(events::NpcShipWillBeDestroyed{ship, glm::vec3(0.0f, 0.0f, -80.0f), true});
        auto& powerups = *world().findProcessor<PowerupComponentProcessor>();
        std::vector<std::string> items;
        for (const grelt::Entity e : tags.getEntitiesWithTag(POWERUP_TAG)) {
            // This collects every tagged powerup with a record, older ones too, so the exact
            // comparison below relies on the level having none beforehand and on the tag list
            // keeping spawn order.
            if (const auto* record = powerups.getPowerup(e)) items.push_back(record->params.itemId);
        }
        EXPECT_EQ(tags.getCountByTag(POWERUP_TAG), before + 3);
        EXPECT_EQ(items, (std::vector<std::string>{"first", "second", "first"}));
    }
    sq_close(vm);
}

} // namespace
} // namespace zorva::test
