/*
 * Checks the life of power-up boxes: which effect they get, how they age and are drawn to the
 * player, and when a destroyed NPC ship leaves loot or a health box. The fixture installs a
 * dropper for test boxes, and box() makes single ones directly. Ship deaths are only announced on
 * the event bus, which is what sets off the drops, and the results are counted by tag or read from
 * the box's record. The player is looked up by name during an update, so a test needing its health
 * steps once before announcing a death.
 */
#include "game/gameplay/PowerupComponentProcessor.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/app/Events.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "tests/support/GameplayHarness.h"
#include "tests/support/TestPowerupBox.h"

namespace zorva {
namespace {

using grelt::Entity;

constexpr const char* kBlueBox = "data/scene_nodes/powerups/box_blue.entity";

// Frames of 1/16 s add up exactly: lifetimes and the cooldown count in whole
// steps (5 s are 80, 12 s are 192).
test::GameplayHarness::Options powerupOptions() {
    test::GameplayHarness::Options options;
    options.frameSeconds = 0.0625f;
    options.resources = {"data/meshes/crate.mesh", PowerupComponentProcessor::kHealthEffect,
                         PowerupComponentProcessor::kPowerupEffect};
    return options;
}

// A bodiless player found by its name, with that much health.
std::string powerupPlayer(int hitPoints) {
    // Having no body, this player touches nothing and picks nothing up, so a box next to it can
    // only vanish by its age.
    return R"({"components": [{"type": "scenegraph", "data": {"name": "entity_name_player"}},
                              {"type": "health", "data": {"hp": )" +
           std::to_string(hitPoints) + "}}]}";
}

class PowerupTest : public ::testing::Test {
protected:
    // Installs the dropper before each test; the test of a missing dropper takes it away again.
    PowerupTest() : harness(powerupOptions()), powerups(harness.processor<PowerupComponentProcessor>()) {
        test::dropTestPowerupBoxes(harness);
    }

    // The defaults give a box that never expires, as a negative lifetime means no limit, and that
    // holds neither health nor an item.
    Entity box(const glm::vec3& position, float maxLifeTime = -1.0f, float health = 0.0f,
               const std::string& item = "") {
        PowerupCreationParams params;
        params.pos = position;
        params.entityPath = kBlueBox;
        params.itemId = item;
        params.health = health;
        params.maxLifeTime = maxLifeTime;
        return test::spawnTestPowerupBox(harness, params);
    }

    // Publishes the event without destroying the entity, so a test can announce the same death
    // twice.
    void destroyNpcAt(Entity npc, const glm::vec3& position) {
        harness.bus().publish(events::NpcShipWillBeDestroyed{npc, position, true});
    }

    int healthBoxes() { return harness.world().tags().getCountByTag(HEALTH_BOX_TAG); }

    test::GameplayHarness harness;
    PowerupComponentProcessor& powerups;
};

TEST_F(PowerupTest, ABoxPicksItsEffectByWhatItGives) {
    // An item alone leaves the box with the common effect; any health, here just 1, switches it to
    // the health effect.
    const Entity plain = box({0, 0, -100}, -1.0f, 0.0f, "ore_iron");
    const Entity healing = box({0, 0, -100}, -1.0f, 1.0f);
    ASSERT_NE(powerups.getPowerup(plain), nullptr);
    EXPECT_EQ(powerups.getPowerup(plain)->effect, grelt::Id(PowerupComponentProcessor::kPowerupEffect));
    EXPECT_EQ(powerups.getPowerup(healing)->effect, grelt::Id(PowerupComponentProcessor::kHealthEffect));
}

TEST_F(PowerupTest, WithoutADropperLootAndHealthBoxesAreSkipped) {
    powerups.setDropper(nullptr);
    const Entity player = harness.spawn(powerupPlayer(100), {0, 0, 0});
    // At a tenth of its health, and found by the step below, the player would qualify for a health
    // box. With loot promised too, only the missing dropper can explain that nothing appears.
    harness.processor<HealthComponentProcessor>().setHealthPercent(player, 0.1f);
    harness.step(1);
    const Entity npc = harness.world().spawn();
    PowerupCreationParams loot;
    loot.entityPath = kBlueBox;
    powerups.addLoot(npc, {loot});
    destroyNpcAt(npc, {0, 0, -60});
    EXPECT_EQ(harness.world().tags().getCountByTag(POWERUP_TAG), 0);
    EXPECT_EQ(healthBoxes(), 0);
}

TEST_F(PowerupTest, ABoxExpiresInTheUpdateItsLifeRunsOutAndAnImmortalOneStays) {
    harness.spawn(powerupPlayer(100), {0, 0, 0});
    // Close enough to be pulled the whole time: expiry still wins.
    const Entity shortLived = box({0, 0, -10}, 5.0f);
    const Entity forever = box({0, 0, -100}, -1.0f);
    // 5 s are 80 frames of 1/16 s: the box is alive after 79 and gone with the next.
    harness.step(79);
    EXPECT_TRUE(harness.world().alive(shortLived));
    harness.step(1);
    EXPECT_FALSE(harness.world().alive(shortLived));
    EXPECT_FALSE(powerups.has(shortLived));
    harness.step(100);
    EXPECT_TRUE(harness.world().alive(forever));
}

// The two boxes lie on either side of the limit of 25 units. Once set, the flag no longer depends
// on the distance, so the near box keeps it when the player is over 500 units away.
TEST_F(PowerupTest, AttractionStartsBelowTwentyFiveUnitsAndStaysOnceStarted) {
    const Entity player = harness.spawn(powerupPlayer(100), {0, 0, 0});
    const Entity near = box({0, 0, -24.9f});
    const Entity far = box({0, 0, -25.5f});
    harness.step(1);
    EXPECT_TRUE(powerups.getPowerup(near)->attracted);
    EXPECT_FALSE(powerups.getPowerup(far)->attracted);

    // The player flies off: the attracted box keeps following.
    harness.world().sceneGraph().setPosition(player, {0, 0, 500});
    harness.step(1);
    EXPECT_TRUE(powerups.getPowerup(near)->attracted);
    // The player is now at z = 500, so following it shows as a growing z.
    const float before = harness.position(near).z;
    harness.step(4);
    EXPECT_GT(harness.position(near).z, before);
    EXPECT_FALSE(powerups.getPowerup(far)->attracted);
}

TEST_F(PowerupTest, WithoutAPlayerBoxesOnlyAge) {
    // Only 3 units from the origin, where a player would attract it at once. Its 2 s are 32
    // frames, stepped here as 1, 30 and 1.
    const Entity resting = box({0, 0, -3}, 2.0f);
    harness.step(1);
    EXPECT_FALSE(powerups.getPowerup(resting)->attracted);
    EXPECT_EQ(harness.position(resting), glm::vec3(0, 0, -3));
    harness.step(30);
    EXPECT_TRUE(harness.world().alive(resting));
    harness.step(1);
    EXPECT_FALSE(harness.world().alive(resting));
}

TEST_F(PowerupTest, PromisedLootDropsInOrderWhereTheShipDiesAndOnlyOnce) {
    harness.spawn(powerupPlayer(100), {0, 0, 0});
    const Entity npc = harness.world().spawn();
    PowerupCreationParams first;
    first.entityPath = kBlueBox;
    first.itemId = "first";
    PowerupCreationParams second = first;
    second.itemId = "second";
    powerups.addLoot(npc, {first});
    // A second promise for the same ship is added behind the first instead of replacing it, and
    // the same item may come twice.
    powerups.addLoot(npc, {second, first});

    destroyNpcAt(npc, {5, 6, -70});
    const auto& dropped = harness.world().tags().getEntitiesWithTag(POWERUP_TAG);
    std::vector<std::string> items;
    for (Entity drop : dropped) {
        items.push_back(powerups.getPowerup(drop)->params.itemId);
        // No frame is stepped after the drop, so the boxes still lie exactly where the ship died.
        EXPECT_EQ(harness.position(drop), glm::vec3(5, 6, -70));
    }
    EXPECT_EQ(items, (std::vector<std::string>{"first", "second", "first"}));
    // The first drop used up the promise, so announcing the death again adds nothing to the three
    // boxes.
    destroyNpcAt(npc, {5, 6, -70});
    EXPECT_EQ(harness.world().tags().getCountByTag(POWERUP_TAG), 3);
}

// The box is worth half the player's maximum, at least 100. One harness per
// case (one may exist at a time).
TEST(PowerupHealthBoxTest, AHurtPlayerGetsAHealthBoxWorthHalfItsMaximum) {
    struct Case {
        int maxHealth;
        float fraction;
        int boxes;
        float worth;
    };
    // Half of 150 is 75, which is raised to 100, while half of 400 is 200 and stands. A player at
    // 0.4 of its health still counts as hurt, one at 0.41 does not and gets no box.
    for (const Case& c : {Case{150, 0.3f, 1, 100.0f}, Case{400, 0.4f, 1, 200.0f}, Case{100, 0.41f, 0, 0.0f}}) {
        test::GameplayHarness local(powerupOptions());
        test::dropTestPowerupBoxes(local);
        const Entity player = local.spawn(powerupPlayer(c.maxHealth), {0, 0, 0});
        local.processor<HealthComponentProcessor>().setHealthPercent(player, c.fraction);
        // Lets the processor find the player before the death is announced.
        local.step(1);
        local.bus().publish(events::NpcShipWillBeDestroyed{local.world().spawn(), {0, 0, -60}, true});
        const auto& boxes = local.world().tags().getEntitiesWithTag(HEALTH_BOX_TAG);
        ASSERT_EQ(static_cast<int>(boxes.size()), c.boxes) << c.maxHealth << " at " << c.fraction;
        for (Entity drop : boxes) {
            const auto* record = local.processor<PowerupComponentProcessor>().getPowerup(drop);
            EXPECT_EQ(record->params.health, c.worth);
            EXPECT_EQ(record->params.maxLifeTime, 60.0f);
            EXPECT_EQ(record->params.entityPath, PowerupComponentProcessor::kHealthBoxEntity);
        }
    }
}

TEST_F(PowerupTest, OneHealthBoxAtATimeAndTwelveSecondsBetweenThem) {
    const Entity player = harness.spawn(powerupPlayer(100), {0, 0, 0});
    harness.processor<HealthComponentProcessor>().setHealthPercent(player, 0.3f);
    // The player is found by its name at the first update.
    harness.step(1);
    destroyNpcAt(harness.world().spawn(), {0, 0, -60});
    destroyNpcAt(harness.world().spawn(), {0, 0, -60});
    // Has to stop the test on failure, as the next step takes the first box of the set without
    // checking that there is one.
    ASSERT_EQ(healthBoxes(), 1);

    // The box is gone (picked up): the cooldown still holds the next one.
    harness.world().destroyWithChildren(*harness.world().tags().getEntitiesWithTag(HEALTH_BOX_TAG).begin());
    // 12 s are 192 frames, counted from the drop. After 191 of them one frame of 1/16 s is left,
    // enough to refuse the box.
    harness.step(191);
    destroyNpcAt(harness.world().spawn(), {0, 0, -60});
    EXPECT_EQ(healthBoxes(), 0);
    harness.step(1);
    // The refused drop did not start the cooldown again. Comparing with exactly zero works because
    // sixteenths add up without rounding.
    EXPECT_EQ(powerups.getHealthBoxCooldown(), 0.0f);
    destroyNpcAt(harness.world().spawn(), {0, 0, -60});
    EXPECT_EQ(healthBoxes(), 1);
}

} // namespace
} // namespace zorva
