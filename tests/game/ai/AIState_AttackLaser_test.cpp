/*
 * Ticks the laser attack leaf against a still target and measures how far each beam passes from
 * it. The fixture fills the rig's state by hand; each tick fires into the weapon processor's pool,
 * and the newest entry there gives the line to measure. A run should begin off target and close in
 * as its shooting time runs out.
 */
#include "game/ai/AIState_AttackLaser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "game/gameplay/EngineAccess.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "tests/game/ai/AiFixture.h"

namespace zorva {
namespace {

using S = BrainTree::Node::Status;

// Beams stand in as the endless gun's projectiles: each shot's line is
// what a beam would trace.
class AttackLaserTest : public ::testing::Test {
protected:
    AttackLaserTest() : harness(ai_fixture::options()), rig(&harness.world()) {
        const glm::vec3 targetPosition(0, 0, -40);
        rig.state.self = harness.spawn(R"({"components": [{"type": "data", "data": {"laser_accuracy": 5}},
            {"type": "weapon", "data": {"slots": [{"gun": ")" +
                                       std::string(ai_fixture::kEndlessGun) +
                                       R"(", "collision_filter": "player_bullet"}]}}]})");
        rig.state.target = harness.spawn(combat_fixture::targetShip(), targetPosition);
        rig.state.targetPosition = targetPosition;
        rig.state.distanceToTarget = 40.0f;
        rig.state.facingTarget = 0.99f;
        rig.state.setFloat("AttackCurrentTarget_distWhenStartShoot", 100.0f);
    }

    std::size_t beams() { return harness.processor<WeaponComponentProcessor>().getProjectilePool().size(); }

    // How far the last beam passed from the target.
    float lastMiss() {
        auto& pool = harness.processor<WeaponComponentProcessor>().getProjectilePool();
        const grelt::Entity beam = pool.entities().back();
        const glm::vec3 direction =
            glm::normalize(fromBullet(physicsOf(harness.world())->getBody(beam)->getLinearVelocity()));
        const glm::vec3 target = rig.state.targetPosition;
        return glm::length(target - direction * glm::dot(target, direction));
    }

    test::GameplayHarness harness;
    ai_fixture::LeafRig rig;
};

TEST_F(AttackLaserTest, TheBeamsSweepFromTheirOffsetOntoTheTarget) {
    rig.state.setFloat("AttackCurrentTarget_shootTime", 0.09f);
    auto leaf = rig.make<AIState_AttackLaser>();
    EXPECT_EQ(leaf->tick(), S::Running);
    ASSERT_EQ(beams(), 1u);
    const float first = lastMiss();
    EXPECT_GT(first, 1.0f);
    EXPECT_EQ(leaf->tick(), S::Running);
    const float second = lastMiss();
    // Each miss is compared with the one before, so past the first check the size of the starting
    // offset doesn't matter.
    EXPECT_LT(second, first * 0.7f);
    EXPECT_EQ(leaf->tick(), S::Success);
    EXPECT_LT(lastMiss(), second * 0.5f);
}

TEST_F(AttackLaserTest, ARunStartedWithoutTimeFiresStraightOnceAndABoostingPlayerIsMissed) {
    rig.state.setFloat("AttackCurrentTarget_shootTime", 0.0f);
    EXPECT_EQ(rig.make<AIState_AttackLaser>()->tick(), S::Success);
    ASSERT_EQ(beams(), 1u);
    // With no time to sweep over, the only beam must already be on target; a NaN miss would fail
    // this comparison as well.
    EXPECT_LT(lastMiss(), 0.01f);

    rig.state.targetIsBoostingPlayer = true;
    rig.state.setFloat("AttackCurrentTarget_shootTime", 1.0f);
    auto leaf = rig.make<AIState_AttackLaser>();
    // The miss is checked after every tick because a sweep closing in would only show in later
    // beams. The total of 11 is these ten and the one from the first run.
    for (int i = 0; i < 10; ++i) {
        leaf->tick();
        EXPECT_GT(lastMiss(), 1.0f);
    }
    EXPECT_EQ(beams(), 11u);
}

} // namespace
} // namespace zorva
