/*
 * Places a gunner and a still target in a world, ticks the attack leaf by hand and judges it by
 * the projectiles that appear in the weapon processor's pool. The leaf takes distance, facing and
 * limits from the rig's state, so a test can change one condition without moving anything. The
 * world isn't stepped between ticks, which lets shots be counted by comparing pool sizes and told
 * apart by their position in the pool.
 */
#include "game/ai/AIState_AttackCurrentTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "game/app/Events.h"
#include "game/gameplay/EngineAccess.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "tests/game/ai/AiFixture.h"

namespace zorva {
namespace {

using S = BrainTree::Node::Status;

// A bodiless gunner at the origin whose gun never needs to reload, with
// the given "data" values.
std::string gunnerWith(const std::string& data) {
    return R"({"components": [{"type": "data", "data": )" + data +
           R"(}, {"type": "weapon", "data": {"slots": [{"gun": ")" + ai_fixture::kEndlessGun +
           R"(", "collision_filter": "player_bullet"}]}}]})";
}

class AttackCurrentTargetTest : public ::testing::Test {
protected:
    // The rig keeps a pointer to the harness's world, so the harness must stay declared before it:
    // members are built in declaration order and destroyed in reverse.
    AttackCurrentTargetTest() : harness(ai_fixture::options()), rig(&harness.world()) {}

    // A gunner 40 units from a still target, inside its shooting range and
    // cone, with long to shoot.
    void aim(const std::string& data) {
        const glm::vec3 targetPosition(0, 0, -40);
        rig.state.self = harness.spawn(gunnerWith(data));
        rig.state.target = harness.spawn(combat_fixture::targetShip(), targetPosition);
        rig.state.targetPosition = targetPosition;
        rig.state.distanceToTarget = 40.0f;
        rig.state.facingTarget = 0.99f;
        rig.state.direction = glm::vec3(0, 0, -1);
        rig.state.setFloat("AttackCurrentTarget_distWhenStartShoot", 100.0f);
        rig.state.setFloat("AttackCurrentTarget_shootTime", 1000.0f);
    }

    std::size_t shots() { return harness.processor<WeaponComponentProcessor>().getProjectilePool().size(); }

    test::GameplayHarness harness;
    ai_fixture::LeafRig rig;
};

TEST_F(AttackCurrentTargetTest, ShootsOnlyInsideItsRangeAndItsConeShortOfDeadAhead) {
    aim(R"({"dotAccuracy": 0.95})");
    struct Case {
        const char* name;
        float distance;
        float facing;
        float minDistance;
        bool shoots;
    };
    // Facing must lie strictly between the gunner's 0.95 and 1, and distance strictly below 100,
    // while the closest distance itself still counts as in range: 40 against a minimum of 40
    // shoots, 39 doesn't.
    const Case cases[] = {
        {"inside", 40.0f, 0.99f, 0.0f, true},
        {"dead ahead", 40.0f, 1.0f, 0.0f, false},
        {"on the cone's edge", 40.0f, 0.95f, 0.0f, false},
        {"at the range's edge", 100.0f, 0.99f, 0.0f, false},
        {"at the closest distance", 40.0f, 0.99f, 40.0f, true},
        {"nearer than the closest", 39.0f, 0.99f, 40.0f, false},
    };
    for (const Case& c : cases) {
        rig.state.distanceToTarget = c.distance;
        rig.state.facingTarget = c.facing;
        rig.state.setFloat("AttackCurrentTarget_minShootingDist", c.minDistance);
        auto leaf = rig.make<AIState_AttackCurrentTarget>();
        const std::size_t before = shots();
        EXPECT_EQ(leaf->tick(), S::Running) << c.name;
        EXPECT_EQ(shots() > before, c.shoots) << c.name;
    }
}

TEST_F(AttackCurrentTargetTest, ItsShootingTimeRunsDownOnlyWhileItShoots) {
    aim(R"({"dotAccuracy": 0.95})");
    rig.state.setFloat("AttackCurrentTarget_shootTime", 0.09f);
    auto leaf = rig.make<AIState_AttackCurrentTarget>();
    rig.state.facingTarget = 0.5f;
    // A facing of 0.5 is outside the cone. If these ten idle ticks used up shooting time, 0.09
    // seconds would be gone before the first shot.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(leaf->tick(), S::Running);
    }
    rig.state.facingTarget = 0.99f;
    // The count depends on the frame time: two ticks must fall short of 0.09 seconds and three
    // must cover it, so a tick has to last from 0.03 to just under 0.045 seconds.
    EXPECT_EQ(leaf->tick(), S::Running);
    EXPECT_EQ(leaf->tick(), S::Running);
    EXPECT_EQ(leaf->tick(), S::Success);

    rig.state.setFloat("AttackCurrentTarget_shootTime", 0.0f);
    EXPECT_EQ(rig.make<AIState_AttackCurrentTarget>()->tick(), S::Success);
}

TEST_F(AttackCurrentTargetTest, ForcedSuccessEndsAtOnceWithoutAShot) {
    aim(R"({})");
    rig.state.setBool("AttackCurrentTarget_forceSuccess", true);
    EXPECT_EQ(rig.make<AIState_AttackCurrentTarget>()->tick(), S::Success);
    EXPECT_EQ(shots(), 0u);
}

TEST_F(AttackCurrentTargetTest, FullAccuracyFiresStraightExceptAtABoostingPlayerAboutOneShotInFour) {
    aim(R"({"accuracy": 1, "dotAccuracy": 0.95})");
    auto& pool = harness.processor<WeaponComponentProcessor>().getProjectilePool();
    // A straight shot's line passes through the target; a near miss's
    // passes by it.
    const auto straightShots = [&](std::size_t from) {
        int straight = 0;
        // New shots sit at the end of the pool, so those from the given index on belong to the
        // current run.
        for (std::size_t i = from; i < pool.size(); ++i) {
            const grelt::Entity projectile = pool.entities()[i];
            const glm::vec3 direction =
                glm::normalize(fromBullet(physicsOf(harness.world())->getBody(projectile)->getLinearVelocity()));
            const glm::vec3 target = rig.state.targetPosition;
            // Subtracting the target's projection on the shot's line leaves the gap between them,
            // which works because the gunner is at the origin. For a target at (0, 0, -40) and
            // direction (0, 0.6, -0.8) the dot product is 32 and the gap is 24, a miss.
            straight += glm::length(target - direction * glm::dot(target, direction)) < 0.01f ? 1 : 0;
        }
        return straight;
    };
    for (bool boosting : {false, true}) {
        rig.state.targetIsBoostingPlayer = boosting;
        auto leaf = rig.make<AIState_AttackCurrentTarget>();
        const std::size_t before = pool.size();
        for (int i = 0; i < 1000; ++i) {
            leaf->tick();
        }
        // One shot per tick is required before counting, since the limits below are shares of
        // exactly 1000.
        ASSERT_EQ(pool.size() - before, 1000u);
        const int straight = straightShots(before);
        if (boosting) {
            // One in four of 1000 is 250, with a standard deviation of about 14, so limits 50 away
            // leave room for chance.
            EXPECT_GT(straight, 200);
            EXPECT_LT(straight, 300);
        } else {
            EXPECT_EQ(straight, 1000);
        }
    }
}

} // namespace
} // namespace zorva
