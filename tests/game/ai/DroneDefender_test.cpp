/*
 * Steps defender drones and shields through a physics world and follows a drone from waiting,
 * through waking, to beaming at its target. launch() spawns a drone, aims it, sets its wait and
 * pushes it, while shieldAtOrigin() gives it something to hit. Time passes only through
 * harness.step(), and the drone fixture asks for steps of 1/30, so the step counts decide whether
 * a drone is still waiting. The last test compares a small rendered picture with a stored one.
 */
#include "game/ai/DroneDefender.h"

#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/Camera.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/ai/DroneLaunch.h"
#include "game/ai/ShieldBeam.h"
#include "game/app/EntityControllerComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "tests/game/ai/DroneFixture.h"
#include "tests/support/GoldenImage.h"

namespace zorva {
namespace {

using grelt::Entity;

constexpr const char* kShieldMesh = "data/meshes/shield.mesh";

class DroneDefenderTest : public ::testing::Test {
public:
    DroneDefenderTest() : harness(drone_fixture::options()) {}

    // A drone at (0, 0, -20), drifting sideways, that wakes after `wait`
    // and beams at the target.
    DroneDefender& launch(Entity target, float wait) {
        drone = harness.spawnFile(drone_fixture::kDefenderFile, {0, 0, -20});
        DroneDefender* defender =
            harness.processor<EntityControllerComponentProcessor>().getDroneDefender(drone, "DroneDefender");
        defender->setTarget(target);
        defender->setWaitTime(wait);
        // The push makes the later check that a woken drone stops mean something; without it the
        // drone would be at rest anyway.
        kickBody(harness.world(), drone, {4, 0, 0}, {0, 0.5f, 0});
        return *defender;
    }
    // A shield of radius 9 at the origin.
    Entity shieldAtOrigin() {
        const Entity owner = harness.world().spawn();
        return spawnShield(harness.world(), owner, grelt::Id(kShieldMesh), glm::vec3(9.0f));
    }
    // The beam is the ray entity's first child, stretched along its local x, so that scale is the
    // length. A ray without children counts as 0.
    float rayLength(const DroneDefender& defender) {
        const auto& children = harness.world().sceneGraph().getChildren(defender.getRay());
        return children.empty() ? 0.0f : harness.world().sceneGraph().getLocalScale(children[0]).x;
    }

    test::GameplayHarness harness;
    // Written by launch(), so a test may use it only after that call.
    Entity drone;
};

TEST_F(DroneDefenderTest, AWokenDroneStopsTurnsToTheShieldAndBeamsOntoItsSurface) {
    const Entity shield = shieldAtOrigin();
    DroneDefender& defender = launch(shield, 2.0f);
    auto& health = harness.processor<HealthComponentProcessor>();
    // 30 steps are one second, half of the wait of 2.
    harness.step(30);
    EXPECT_EQ(defender.getState(), DroneDefender::WAITING);
    health.applyDamage(drone, Entity(), 100.0f);
    EXPECT_FLOAT_EQ(health.getHealthPercent(drone), 1.0f) << "a waiting drone takes no damage";
    EXPECT_FALSE(harness.world().alive(defender.getRay()));

    // 61 steps in all make about 2.03 seconds, just past the wait.
    harness.step(31);
    ASSERT_EQ(defender.getState(), DroneDefender::AWAKE);
    EXPECT_FALSE(health.isGodMode(drone));
    const btRigidBody* body = harness.world().physics<grelt::PhysicsComponentProcessor>().getBody(drone);
    ASSERT_NE(body, nullptr);
    EXPECT_LT(body->getLinearVelocity().length(), 0.05f) << "woken, it stops";
    ASSERT_TRUE(harness.world().alive(defender.getRay()));
    // From about 20 away the ray ends where it enters the shield, 9 out.
    const float distance = glm::length(harness.position(drone));
    EXPECT_NEAR(rayLength(defender), distance - 9.0f, 0.4f);
    EXPECT_NEAR(glm::length(harness.position(defender.getImpact())), 9.0f, 0.4f);
    EXPECT_TRUE(harness.world().staticMesh<grelt::StaticMeshComponentProcessor>().isVisible(defender.getImpact()));

    // At rest it only turns: after one more placement (it last placed the
    // ray from where it was launched) the ray stays where it is.
    harness.step();
    const std::int32_t placed = defender.getRayPlacements();
    // Three seconds of turning must add no placement, since the count follows the drone's movement
    // and not its rotation.
    harness.step(90);
    EXPECT_EQ(defender.getRayPlacements(), placed);
    const glm::vec3 toShield = glm::normalize(-harness.position(drone));
    // The shield's centre is the origin, so the negated position points at it. A dot product above
    // 0.9 means within about 26 degrees.
    EXPECT_GT(glm::dot(harness.world().sceneGraph().getWorldDirection(drone), toShield), 0.9f)
        << "its nose points at the shield";
    // Pushed, it re-places the ray while it moves.
    kickBody(harness.world(), drone, {0, 3, 0}, glm::vec3(0.0f));
    harness.step(5);
    // Five steps in motion must give at least four new placements, which leaves one step of slack.
    EXPECT_GE(defender.getRayPlacements(), placed + 4);

    // Copied first, because the defender reference belongs to the drone and must not be used after
    // the drone is destroyed.
    const Entity ray = defender.getRay();
    const Entity impact = defender.getImpact();
    harness.world().destroyWithChildren(drone);
    // The ray and impact are removed by a posted request, so steps must pass before they are
    // checked.
    harness.step();
    harness.step();
    EXPECT_FALSE(harness.world().alive(ray)) << "the ray goes after its drone";
    EXPECT_FALSE(harness.world().alive(impact));
}

TEST_F(DroneDefenderTest, ARayThatMissesIsFiftyLongWithItsImpactHidden) {
    // A target without a body: nothing for the ray to hit.
    const Entity target = harness.world().spawn();
    // With no wait, two steps are enough to wake it.
    DroneDefender& defender = launch(target, 0.0f);
    harness.step(2);
    ASSERT_EQ(defender.getState(), DroneDefender::AWAKE);
    EXPECT_FLOAT_EQ(rayLength(defender), ShieldBeam::kMissLength);
    EXPECT_FALSE(harness.world().staticMesh<grelt::StaticMeshComponentProcessor>().isVisible(defender.getImpact()));
}

TEST_F(DroneDefenderTest, ADroneDestroyedBeforeItWokeLeavesNothingBehind) {
    const Entity shield = shieldAtOrigin();
    // A wait of 5 is 150 steps, so after 3 the drone is still waiting and has no ray.
    launch(shield, 5.0f);
    harness.step(3);
    harness.world().destroyWithChildren(drone);
    harness.step(3);
    EXPECT_TRUE(harness.world().alive(shield)) << "the posted removal of a ray never made touches nothing else";
}

// The player's ship caught inside the shield as it goes up is set just
// outside it, on the line from its centre; one already outside stays.
TEST_F(DroneDefenderTest, AShieldGoingUpAroundThePlayerSetsItOutside) {
    struct Case {
        glm::vec3 at;
        glm::vec3 after;
    };
    // The first ship is 5 from the centre in direction (0.6, 0, 0.8) and ends 13 out, at (7.8, 0,
    // 10.4). The second is 20 out, beyond the radius of 9, and must not move.
    for (const Case& c : {Case{{3, 0, 4}, {7.8f, 0, 10.4f}}, Case{{0, 20, 0}, {0, 20, 0}}}) {
        const Entity player = harness.spawn(R"({"components": [
            {"type": "scenegraph", "data": {"name": "entity_name_player"}},
            {"type": "physics", "data": {"mesh": "data/meshes/shield_impact.mesh", "shape": "sphere", "mass": 1,
                                         "collisionGroup": "player", "disableDeactivation": true}}]})",
                                            c.at);
        // The ship has to exist before the shield does. Its position is read with no step in
        // between, so the move happens inside spawnShield.
        const Entity shield = shieldAtOrigin();
        const glm::vec3 now = harness.position(player);
        EXPECT_NEAR(glm::distance(now, c.after), 0.0f, 1e-3f) << now.x << " " << now.y << " " << now.z;
        // Running physics afterwards shows that the new place holds and the ship is not pulled
        // back inside.
        harness.step(5);
        EXPECT_GT(glm::length(harness.position(player)), 9.0f) << "not walled in";
        // Both go before the next case, which would otherwise start with an old ship and shield
        // around the origin.
        harness.world().destroy(player);
        harness.world().destroy(shield);
    }
}

// The carrier's shield with two defender drones beaming onto it, seen from
// in front.
TEST(DroneDefenderPictureTest, TwoDronesBeamOntoTheShield) {
    test::GameplayHarness::Options o = drone_fixture::options();
    o.viewWidth = 64;
    o.viewHeight = 48;
    test::GameplayHarness harness(o);
    const Entity owner = harness.world().spawn();
    const Entity shield = spawnShield(harness.world(), owner, grelt::Id(kShieldMesh), glm::vec3(6.0f));
    // The drones sit about 11.2 from the centre on either side, outside the radius of 6, so each
    // beam has roughly 5 units to cross.
    for (const float side : {-1.0f, 1.0f}) {
        const Entity drone = harness.spawnFile(drone_fixture::kDefenderFile, {11.0f * side, 2.0f, 0.0f});
        DroneDefender* defender =
            harness.processor<EntityControllerComponentProcessor>().getDroneDefender(drone, "DroneDefender");
        defender->setTarget(shield);
        defender->setWaitTime(0.0f);
    }
    auto camera = std::make_shared<grelt::Camera>(glm::vec3(0, 3, 20), 60.0f, 0.5f, 200.0f);
    // From 3 up and 20 back the centre lies about 8.5 degrees down, so this tilt nearly centres
    // the shield.
    camera->setOrientation(glm::vec3(-8, 0, 0));
    harness.world().setCamera(camera);
    // Gives the drones time to wake and place their rays before the picture is taken.
    harness.step(10);
    grelt::test::expectMatchesGoldenPng(harness.screenshot(), 64, 48, "tests/game/ai/goldens/carrier_shield_rays.png");
}

} // namespace
} // namespace zorva
