/*
 * Checks how an AIAgent turns its ship and where it shoots. The gain tests call the static turning
 * functions with plain numbers. The fixture tests spawn entities in a harness world, bind an
 * AIAgentState to one of them, and read the outcome from Bullet: the torque on the ship's body or
 * the velocity of the projectiles. The agent works from that state, so a test fills it in by hand
 * before it calls the agent.
 */
#include "game/ai/AIAgent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "game/gameplay/AIAgentState.h"
#include "game/gameplay/EngineAccess.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "tests/game/ai/AiFixture.h"
#include "tests/game/gameplay/CombatFixture.h"

namespace zorva {
namespace {

float cosineOf(float degrees) { return std::cos(glm::radians(degrees)); }

TEST(AIAgentGainTest, TheGainFollowsTheAngleLeftToTurn) {
    struct Case {
        float degrees;
        float gain;
    };
    // The gain does not grow evenly with the angle: half a turn gives 1, a quarter turn about
    // 0.35. At 3 degrees it is still 0.1268 and at 2.5 it is exactly 0, so a dead zone starts
    // between the two.
    const Case cases[] = {
        {180.0f, 1.0f}, {90.0f, 0.3499f}, {10.0f, 0.1376f}, {3.0f, 0.1268f}, {2.5f, 0.0f}, {0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(AIAgent::turningGain(cosineOf(c.degrees)), c.gain, 5e-4f) << c.degrees;
    }
    // Rounding past the ends of the cosine's range stays finite.
    EXPECT_FLOAT_EQ(AIAgent::turningGain(-1.0000001f), 1.0f);
    EXPECT_EQ(AIAgent::turningGain(1.0000001f), 0.0f);
}

TEST(AIAgentGainTest, OppositeAndEmptyDirectionsGiveFiniteTorques) {
    const glm::vec3 forward(0, 0, -1);
    const glm::vec3 up(0, 1, 0);
    // Opposite vectors have a zero cross product and so give no axis to turn about. The up vector
    // serves instead, at the full gain of 1.
    EXPECT_EQ(AIAgent::turningTorque(forward, -forward, up, 4.0f), up * 4.0f);
    // An empty direction cannot be normalised; it must give no torque instead of NaN.
    EXPECT_EQ(AIAgent::turningTorque(forward, glm::vec3(0.0f), up, 4.0f), glm::vec3(0.0f));
    EXPECT_EQ(AIAgent::turningTorque(forward, forward, up, 4.0f), glm::vec3(0.0f));
    const glm::vec3 sideways = AIAgent::turningTorque(forward, glm::vec3(1, 0, 0), up, 4.0f);
    // Turning the nose from -Z towards +X is a turn about -Y.
    EXPECT_NEAR(sideways.y, -4.0f * 0.3499f, 1e-3f);
}

class AIAgentTest : public ::testing::Test {
protected:
    AIAgentTest() : harness(ai_fixture::options()), agent(&harness.world()) {}

    void bind(grelt::Entity self) {
        state.self = self;
        // The agent is given a pointer, so what a test writes into the state later takes effect
        // without binding again.
        agent.setState(&state);
    }

    btRigidBody& body(grelt::Entity entity) { return *physicsOf(harness.world())->getBody(entity); }

    glm::vec3 torqueTowards(const glm::vec3& point, float coeff) {
        btRigidBody& ship = body(state.self);
        // Bullet adds torques up until they are cleared; without this the result would include
        // those of earlier calls.
        ship.clearForces();
        agent.faceToPoint(point, coeff);
        return fromBullet(ship.getTotalTorque());
    }

    // Must be declared before the agent, which is built from the harness's world and has to be
    // destroyed before it.
    test::GameplayHarness harness;
    AIAgentState state;
    AIAgent agent;
};

TEST_F(AIAgentTest, FacingTorqueFollowsTheGainAndStaysFiniteBehindAndOnTop) {
    bind(harness.spawnFile(ai_fixture::kFighterFile, {0, 0, 0}));
    const float k = 6.0f;
    // Straight behind: a full turn about the ship's own up axis.
    const glm::vec3 behind = torqueTowards({0, 0, 50}, k);
    EXPECT_NEAR(glm::length(behind), k, 1e-4f);
    // The length and the y part both equal k, so the whole torque is about the y axis. The sign is
    // left open, since either way round is equally far.
    EXPECT_NEAR(std::fabs(behind.y), k, 1e-4f);
    // Ten degrees off the nose.
    const glm::vec3 off =
        torqueTowards(glm::vec3(std::sin(glm::radians(10.0f)), 0, -std::cos(glm::radians(10.0f))) * 80.0f, k);
    EXPECT_NEAR(glm::length(off), k * 0.1376f, 1e-3f);
    // The point lies towards +X, so the nose has to turn about -Y, as in the static test above.
    EXPECT_LT(off.y, 0.0f);
    // Nearly on the nose, and on the ship's own position: nothing.
    EXPECT_EQ(torqueTowards(glm::vec3(std::sin(glm::radians(2.0f)), 0, -std::cos(glm::radians(2.0f))) * 80.0f, k),
              glm::vec3(0.0f));
    EXPECT_EQ(torqueTowards(harness.position(state.self), k), glm::vec3(0.0f));
}

// The aim of every shot a bodiless gunner at the origin fired: the unit
// direction of its projectile.
std::vector<glm::vec3> shotDirections(test::GameplayHarness& harness) {
    std::vector<glm::vec3> directions;
    auto& pool = harness.processor<WeaponComponentProcessor>().getProjectilePool();
    // Projectiles of earlier shots are listed too, so a caller that wants the new ones must
    // remember the size from before.
    for (grelt::Entity projectile : pool.entities()) {
        directions.push_back(
            glm::normalize(fromBullet(physicsOf(harness.world())->getBody(projectile)->getLinearVelocity())));
    }
    return directions;
}

// How far the line from the origin along the direction passes from the point.
float missDistance(const glm::vec3& direction, const glm::vec3& point) {
    // Takes away the part of the point that lies along the direction, which must have unit length.
    // For the point (0, 0, -40) and the direction (0.6, 0, -0.8) the dot product is 32, the
    // nearest spot on the line is (19.2, 0, -25.6), and the miss is 24.
    return glm::length(point - direction * glm::dot(point, direction));
}

TEST_F(AIAgentTest, NearMissesStayWithinAQuarterOfTheDistanceAndSeventyUnits) {
    struct Case {
        float distance;
        float spread;
    };
    // A quarter of 40 is 10. A quarter of 400 would be 100, so there the cap of 70 applies.
    const Case cases[] = {{40.0f, 10.0f}, {400.0f, 70.0f}};
    for (const Case& c : cases) {
        const grelt::Entity gunner = harness.spawn(combat_fixture::gunner(ai_fixture::kEndlessGun));
        const glm::vec3 targetPosition(0, 0, -c.distance);
        const grelt::Entity target = harness.spawn(combat_fixture::targetShip(), targetPosition);
        bind(gunner);
        state.target = target;
        state.targetPosition = targetPosition;
        state.distanceToTarget = c.distance;
        state.direction = glm::vec3(0, 0, -1);
        const std::size_t before = shotDirections(harness).size();
        // The shots scatter, so many are needed before the widest comes near the limit: it must
        // pass 9 of 10 in the first case and 63 of 70 in the second, without going beyond the full
        // spread.
        for (int i = 0; i < 1000; ++i) {
            agent.fireNearTarget();
        }
        const std::vector<glm::vec3> directions = shotDirections(harness);
        ASSERT_EQ(directions.size() - before, 1000u);
        float widest = 0.0f;
        for (std::size_t i = before; i < directions.size(); ++i) {
            widest = std::max(widest, missDistance(directions[i], targetPosition));
        }
        EXPECT_LE(widest, c.spread * 1.0001f) << c.distance;
        EXPECT_GT(widest, c.spread * 0.9f) << c.distance;
        harness.world().destroy(gunner);
        harness.world().destroy(target);
        harness.step();
    }
}

TEST_F(AIAgentTest, WithoutALiveTargetNearMissesGoStraightAheadAndAimedShotsNowhere) {
    bind(harness.spawn(combat_fixture::gunner(ai_fixture::kEndlessGun)));
    // Points 45 degrees away from -Z, so a shot that ignored the state and took the default
    // forward direction would be noticed.
    state.direction = glm::normalize(glm::vec3(1, 0, -1));
    state.target = grelt::Entity();
    agent.fireAtTarget();
    EXPECT_TRUE(shotDirections(harness).empty());
    agent.fireNearTarget();
    const std::vector<glm::vec3> directions = shotDirections(harness);
    ASSERT_EQ(directions.size(), 1u);
    EXPECT_NEAR(glm::dot(directions[0], state.direction), 1.0f, 1e-5f);
}

} // namespace
} // namespace zorva
