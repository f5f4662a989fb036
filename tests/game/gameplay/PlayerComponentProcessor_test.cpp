/*
 * Checks what the player's contacts do: collision damage and its sound, graze events, pickups,
 * mining portals, and that the boost controller is driven along. Contacts come about in two ways.
 * For exact impulses, updateWithContact puts a made-up manifold into Bullet's dispatcher and calls
 * countKnocks and update itself; for pickups, portals and the ramming test, real bodies are
 * spawned and the harness is stepped. Results are read back from the health component, the
 * harness's sound count and the recorded event vectors. These vectors keep growing during a test,
 * so a test that counts anew clears them first.
 */
#include "game/gameplay/PlayerComponentProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Events.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/GoodsComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PowerupComponentProcessor.h"
#include "tests/support/GameplayHarness.h"
#include "tests/support/TestPowerupBox.h"

namespace zorva {
namespace {

using grelt::Entity;

constexpr const char* kCollisionSound = "event:/Gameplay/obstacle_collision";
constexpr const char* kPlayerBox = "data/scene_nodes/powerups/box_blue.entity";

// Returns a fresh value on each call, so the frame rate test can change the frame time of its own
// copy without touching the fixture's.
test::GameplayHarness::Options playerOptions() {
    test::GameplayHarness::Options options;
    options.resources = {"data/meshes/ship.mesh", "data/meshes/crate.mesh", kPlayerBox,
                         PowerupComponentProcessor::kHealthEffect, PowerupComponentProcessor::kPowerupEffect};
    return options;
}

// The raw string is cut open at the hit points, so the tail has to close the health data, its
// component, the list and the whole object.
std::string playerShip(int hitPoints) {
    return R"({"components": [
        {"type": "scenegraph", "data": {"name": "entity_name_player"}},
        {"type": "physics", "data": {"mesh": "data/meshes/ship.mesh", "shape": "convex_hull", "mass": 1,
                                     "collisionGroup": "player", "disableDeactivation": true}},
        {"type": "movement", "data": {}},
        {"type": "health", "data": {"hp": )" +
           std::to_string(hitPoints) + "}}]}";
}

// A crate-sized body of the group carrying the tags.
std::string tagged(const std::vector<std::string>& tags, const std::string& group = "obstacle",
                   bool passThrough = false) {
    // The first tag gets only an opening quote, each later one a comma before it: the tags A and B
    // become "A", "B". No tags leave the list empty, which is still valid JSON.
    std::string list;
    for (const std::string& tag : tags) {
        list += (list.empty() ? "\"" : ", \"") + tag + "\"";
    }
    // With noContactResponse the body reports contacts but pushes nothing away, so several such
    // bodies can sit in the same place as the player and all be touched at once.
    return R"({"components": [
        {"type": "physics", "data": {"mesh": "data/meshes/crate.mesh", "shape": "sphere", "mass": 0,
                                     "collisionGroup": ")" +
           group + R"(", "noContactResponse": )" + (passThrough ? "true" : "false") + R"(}},
        {"type": "tags", "data": {"tags": [)" +
           list + "]}}]}";
}

// The references are bound in the constructor to processors and event vectors reached through the
// harness. Members are initialised in the order of their declaration, so the harness has to stay
// the first of them.
class PlayerTest : public ::testing::Test {
protected:
    PlayerTest()
        : harness(playerOptions()),
          players(harness.processor<PlayerComponentProcessor>()),
          health(harness.processor<HealthComponentProcessor>()),
          grazes(harness.record<events::PlayerCollidesWithObstacle>()),
          pickups(harness.record<events::PlayerGetsPowerup>()),
          simple(harness.record<events::SimpleEvent>()) {}

    // The large default keeps the player alive through the whole damage table: two fatal knocks
    // alone cost 20000 hit points. initAcceleration is given no entity, so the player is set
    // before it; its arguments are 3 s of boost, 4 s to restore it, boost thrust 50 and normal
    // thrust 10.
    Entity makePlayer(int hitPoints = 100000) {
        const Entity player = harness.spawn(playerShip(hitPoints), {0, 0, 0});
        players.setPlayer(player);
        players.initAcceleration(3.0f, 4.0f, 50.0f, 10.0f);
        return player;
    }

    btRigidBody* bodyOf(Entity entity) { return harness.world().physics().getBody(entity); }

    // One update of the player component over a contact made up for the
    // occasion, as if one physics substep had left it: the physics step
    // never sees it, so its impulses stay as given. Points are penetrating
    // unless the impulse is negative (then the point is 0.1 apart, with the
    // impulse's size).
    void updateWithContact(Entity player, Entity other, const std::vector<float>& impulses, bool playerFirst = true) {
        // A manifold made by the dispatcher joins its list of current manifolds, which is where
        // code walking over the world's contacts finds it.
        btDispatcher* dispatcher = harness.world().physics().getPhysicsWorld()->getDispatcher();
        // Bullet gives no promise which of two touching bodies comes first in a manifold, so
        // callers can ask for either order.
        btRigidBody* a = bodyOf(playerFirst ? player : other);
        btRigidBody* b = bodyOf(playerFirst ? other : player);
        btPersistentManifold* manifold = dispatcher->getNewManifold(a, b);
        for (float impulse : impulses) {
            // In Bullet a negative distance means the bodies overlap. An impulse of -9 thus
            // becomes a point 0.1 apart with an impulse of 9, which must not count however large
            // it is.
            const float distance = impulse < 0.0f ? 0.1f : -0.05f;
            btManifoldPoint point(btVector3(0, 0, 0), btVector3(0, 0, 0), btVector3(0, 0, 1), distance);
            point.m_appliedImpulse = impulse < 0.0f ? -impulse : impulse;
            // The two bodies get different positions, so a test can tell from the published one
            // whose side of the contact was used.
            point.m_positionWorldOnA = btVector3(1, 2, 3);
            point.m_positionWorldOnB = btVector3(4, 5, 6);
            // A Bullet manifold holds at most four points; a fifth would replace one of them, so
            // no more than four impulses should be passed.
            manifold->addManifoldPoint(point);
        }
        // The knocks are gathered first and turned into damage by the update after it. In a
        // stepped frame the gathering belongs to the physics substeps; here nothing steps, so it
        // is called by hand.
        players.countKnocks();
        players.update(harness.frameSeconds());
        // Without the release the contact would stay in the dispatcher's list and be counted again
        // by the next update, and it would still point to the other body after that one is
        // destroyed.
        dispatcher->releaseManifold(manifold);
    }

    // The result of find is used unchecked, so the entity must still have its health component.
    float hitPoints(Entity player) { return health.find(player)->hitPoints; }

    test::GameplayHarness harness;
    PlayerComponentProcessor& players;
    HealthComponentProcessor& health;
    std::vector<events::PlayerCollidesWithObstacle>& grazes;
    std::vector<events::PlayerGetsPowerup>& pickups;
    std::vector<events::SimpleEvent>& simple;
};

// Damage is the hardest touching impulse times 6 for an obstacle and 2.5 for an NPC. The factors
// of several tags add up: both tags at an impulse of 2 give 2 * 8.5 = 17. A fatal obstacle costs
// 10000 even at an impulse of 0. In the table the sound is heard from a damage of 10 on and is
// missing at 9.
TEST_F(PlayerTest, CollisionDamageIsTheHardestImpulseTimesTheTagsFactor) {
    struct Case {
        std::vector<std::string> tags;
        std::vector<float> impulses;
        float damage;
        bool loud;
    };
    const std::vector<Case> cases = {
        {{"OBSTACLE_TAG"}, {4.0f}, 24.0f, true},
        {{"NPC_TAG"}, {4.0f}, 10.0f, true},
        {{"OBSTACLE_TAG"}, {1.5f}, 9.0f, false},
        // The hardest point counts, a point apart does not.
        {{"OBSTACLE_TAG"}, {0.5f, 2.0f, -9.0f}, 12.0f, true},
        {{"NPC_TAG", "OBSTACLE_TAG"}, {2.0f}, 17.0f, true},
        {{"FATAL_OBSTACLE_TAG"}, {0.0f}, 10000.0f, true},
        // Grazing adds up to less than 1: no damage at all.
        {{"NPC_TAG"}, {0.3f}, 0.0f, false},
        {{"PLAYER_TAG"}, {50.0f}, 0.0f, false},
    };
    const Entity player = makePlayer();
    // Both expectations are running totals over all cases, as neither the hit points nor the sound
    // count is set back between them.
    float expectedHitPoints = hitPoints(player);
    int expectedSounds = 0;
    for (const Case& c : cases) {
        const Entity other = harness.spawn(tagged(c.tags), {0, 0, -200});
        // Each case runs once per body order and must cost the same both times, so an impulse of 4
        // on an obstacle takes 48 hit points in all.
        for (bool playerFirst : {true, false}) {
            updateWithContact(player, other, c.impulses, playerFirst);
            expectedHitPoints -= c.damage;
            expectedSounds += c.loud ? 1 : 0;
            EXPECT_FLOAT_EQ(hitPoints(player), expectedHitPoints) << c.tags[0] << " " << c.impulses[0];
            EXPECT_EQ(harness.soundCount(kCollisionSound), expectedSounds) << c.tags[0] << " " << c.impulses[0];
        }
        harness.world().destroy(other);
    }
}

// A ship that flies into a rock at 20 units a second is hurt as much at 20,
// 30, 60 or 144 frames a second: the knocks are read after every physics
// substep, not from the last substep of a frame (nor again in a frame
// without one).
TEST(PlayerAtAnyFrameRate, RammingARockHurtsAsMuchAtAnyFrameRate) {
    // Holds one entry per frame rate in the order of the loop, so index 2 is the run at 60 frames
    // a second that the others are measured against.
    std::vector<float> damage;
    for (const int fps : {20, 30, 60, 144}) {
        test::GameplayHarness::Options options = playerOptions();
        options.frameSeconds = 1.0f / static_cast<float>(fps);
        // Lives only for one pass of the loop, so the harness of one frame rate is gone before the
        // next is built.
        test::GameplayHarness harness(options);
        auto& players = harness.processor<PlayerComponentProcessor>();
        // No movement component: nothing but the rock changes its course.
        const Entity player = harness.spawn(R"({"components": [
            {"type": "scenegraph", "data": {"name": "entity_name_player"}},
            {"type": "physics", "data": {"mesh": "data/meshes/ship.mesh", "shape": "convex_hull", "mass": 1,
                                         "collisionGroup": "player", "disableDeactivation": true}},
            {"type": "health", "data": {"hp": 100000}}]})");
        players.setPlayer(player);
        harness.spawn(tagged({"OBSTACLE_TAG"}), {0, 0, -10});
        harness.world().physics().getBody(player)->setLinearVelocity(btVector3(0, 0, -20));
        // As many frames as the rate make one second of flight. At 20 units a second the rock 10
        // units ahead is met within the first half of it, which leaves time for the whole
        // collision.
        harness.step(fps);
        damage.push_back(100000.0f - harness.processor<HealthComponentProcessor>().find(player)->hitPoints);
    }
    // Stops the test if nothing was hurt: the tolerance below is a share of this value, and four
    // runs without any damage would agree perfectly.
    ASSERT_GT(damage[2], 20.0f) << "the rock hurt the ship at 60 frames a second";
    for (std::size_t i = 0; i < damage.size(); ++i) {
        // Allows 5 percent either way, so a damage of 100 at 60 frames a second accepts 95 to 105
        // at the other rates.
        EXPECT_NEAR(damage[i], damage[2], 0.05f * damage[2]) << i;
    }
}

TEST_F(PlayerTest, GrazingContactsPublishWhereTheOtherBodyWasTouched) {
    const Entity player = makePlayer();
    const Entity rock = harness.spawn(tagged({"OBSTACLE_TAG"}), {0, 0, -200});
    // Three of the four points overlap, yet only two events are expected, so touching alone does
    // not make a graze.
    updateWithContact(player, rock, {0.5f, 1.0f, 3.0f, -0.2f}, true);
    ASSERT_EQ(grazes.size(), 2u);
    // The player is body A here, so the other body's point is the one on B. With the order turned
    // round below, it is the one on A.
    EXPECT_EQ(grazes[0].position, glm::vec3(4, 5, 6));
    grazes.clear();
    updateWithContact(player, rock, {0.5f}, false);
    ASSERT_EQ(grazes.size(), 1u);
    EXPECT_EQ(grazes[0].position, glm::vec3(1, 2, 3));
}

// The player's maximum is 100, so a box of 20 is raised to 50 while one of 80 stays at 80. A box
// without health heals nothing: the half applies only to boxes that give some.
TEST_F(PlayerTest, AHealthBoxHealsTheLargerOfItsAmountAndHalfTheMaximum) {
    struct Case {
        float boxHealth;
        float healed;
    };
    const Entity player = makePlayer(100);
    harness.processor<GoodsComponentProcessor>().add(player);
    for (const Case& c : {Case{20.0f, 50.0f}, Case{80.0f, 80.0f}, Case{0.0f, 0.0f}}) {
        // Back to 10 hit points for each box, so the results are 60, 90 and 10 and the maximum
        // never cuts off the healing.
        health.setHealthPercent(player, 0.1f);
        pickups.clear();
        PowerupCreationParams params;
        params.entityPath = kPlayerBox;
        params.health = c.boxHealth;
        params.itemId = "medal";
        const Entity box = test::spawnTestPowerupBox(harness, params);
        harness.step(2);
        EXPECT_FALSE(harness.world().alive(box)) << c.boxHealth;
        EXPECT_FLOAT_EQ(hitPoints(player), 10.0f + c.healed) << c.boxHealth;
        ASSERT_EQ(pickups.size(), 1u) << c.boxHealth;
        EXPECT_EQ(pickups[0].entity, box);
        EXPECT_EQ(pickups[0].itemId, grelt::Id("medal"));
    }
    // The inventory is not emptied between the boxes, so the three medals add up, the one from the
    // box without health included.
    EXPECT_EQ(harness.processor<GoodsComponentProcessor>().getInventory(player)->getItemCount(grelt::Id("medal")), 3);
}

// Being picked up takes a power-up record, not just the tag. The box without an item is still
// published, with an empty id, but leaves the inventory at zero; the tagged body without a record
// is neither published nor removed.
TEST_F(PlayerTest, APowerupWithoutItemOrRecordAddsNothing) {
    const Entity player = makePlayer(100);
    harness.processor<GoodsComponentProcessor>().add(player);
    PowerupCreationParams params;
    params.entityPath = kPlayerBox;
    const Entity empty = test::spawnTestPowerupBox(harness, params);
    // Tagged as a power-up, but nothing made it one.
    const Entity impostor = harness.spawn(tagged({"POWERUP_TAG"}, "powerup", true), {0, 0, 0});
    harness.step(2);
    ASSERT_EQ(pickups.size(), 1u);
    EXPECT_EQ(pickups[0].entity, empty);
    EXPECT_TRUE(pickups[0].itemId.empty());
    EXPECT_EQ(harness.processor<GoodsComponentProcessor>().getInventory(player)->getTotalCount(), 0);
    EXPECT_TRUE(harness.world().alive(impostor));
}

// Intel and containers are destroyed when touched, so three frames bring one event each, while the
// portal stays and is reported in each of them.
TEST_F(PlayerTest, IntelContainersAndMiningPortals) {
    makePlayer();
    const auto& intel = harness.record<events::PlayerGetsIntel>();
    const auto& containers = harness.record<events::PlayerGetsExplorationContainer>();
    const Entity file = harness.spawn(tagged({"INTEL_TAG"}, "obstacle_special", true), {0, 0, 0});
    const Entity crate = harness.spawn(tagged({"EXPLORATION_CONTAINER_TAG"}, "obstacle_special", true), {0, 0, 0});
    harness.spawn(tagged({"MINING_PORTAL_TAG"}, "obstacle_special", true), {0, 0, 0});
    harness.step(3);
    ASSERT_EQ(intel.size(), 1u);
    EXPECT_EQ(intel[0].entity, file);
    ASSERT_EQ(containers.size(), 1u);
    EXPECT_EQ(containers[0].entity, crate);
    EXPECT_FALSE(harness.world().alive(file));
    EXPECT_FALSE(harness.world().alive(crate));
    // Every frame of contact.
    EXPECT_EQ(std::count_if(simple.begin(), simple.end(),
                            [](const events::SimpleEvent& e) {
                                return e.id == events::simple_event::PLAYER_TOUCHES_MINING_PORTAL;
                            }),
              3);
}

// A listener may destroy what the player touched at once (the level picks
// up intel and containers its own way): the scan has collected every touch
// before the first event goes out, so removing bodies, and with them the
// contact manifolds being scanned, makes no later touch go unheard.
TEST_F(PlayerTest, AListenerDestroyingTouchedEntitiesMakesNoOtherTouchGoUnheard) {
    makePlayer();
    const Entity file = harness.spawn(tagged({"INTEL_TAG"}, "obstacle_special", true), {0, 0, 0});
    const Entity crate = harness.spawn(tagged({"EXPLORATION_CONTAINER_TAG"}, "obstacle_special", true), {0, 0, 0});
    harness.spawn(tagged({"MINING_PORTAL_TAG"}, "obstacle_special", true), {0, 0, 0});
    std::vector<Entity> heard;
    // The first event destroys both entities, so at the second one destroy is called for entities
    // that are already gone.
    const auto destroyBoth = [&](Entity touched) {
        heard.push_back(touched);
        harness.world().destroy(file);
        harness.world().destroy(crate);
    };
    // The handlers reach the locals above by reference. Declared after them, the subscriptions are
    // destroyed before them when the test ends.
    auto intel = harness.bus().subscribe<events::PlayerGetsIntel>(
        [&](const events::PlayerGetsIntel& e) { destroyBoth(e.entity); });
    auto containers = harness.bus().subscribe<events::PlayerGetsExplorationContainer>(
        [&](const events::PlayerGetsExplorationContainer& e) { destroyBoth(e.entity); });
    harness.step(2);
    // Which of the two is touched first depends on the order of the contacts, so both lists are
    // sorted and only their contents compared. A touch heard twice would still fail.
    std::sort(heard.begin(), heard.end());
    std::vector<Entity> both = {file, crate};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(heard, both);
    EXPECT_EQ(std::count_if(simple.begin(), simple.end(),
                            [](const events::SimpleEvent& e) {
                                return e.id == events::simple_event::PLAYER_TOUCHES_MINING_PORTAL;
                            }),
              2)
        << "the portal is heard every frame";
}

TEST_F(PlayerTest, AfterThePlayerIsDestroyedNothingRuns) {
    const Entity player = makePlayer();
    EXPECT_TRUE(players.has(player));
    harness.world().destroy(player);
    EXPECT_FALSE(players.has(player));
    // Placed where the player was, so a processor still holding on to the old player would have
    // something to report.
    harness.spawn(tagged({"MINING_PORTAL_TAG"}, "obstacle_special", true), {0, 0, 0});
    harness.step(2);
    EXPECT_TRUE(simple.empty());
}

// No update is called on the controller here; the amount can only drop if stepping the harness
// reaches it through the player's processor.
TEST_F(PlayerTest, TheBoostControllerRunsEveryFrame) {
    makePlayer();
    PlayerAccelerationController* boost = players.getAccelerationController();
    ASSERT_NE(boost, nullptr);
    boost->startAcceleration();
    harness.step(3);
    EXPECT_EQ(boost->getState(), PlayerAccelerationController::State::BOOSTING);
    EXPECT_LT(boost->getAmount(), 3.0f);
}

} // namespace
} // namespace zorva
