/*
 * Checks how hits turn into teleports and on which attack phases the rocket leaf fires. The
 * teleport tests first update once, which ends the zero-length attack and puts the boss into a
 * break-away, and then send hits through onEvent(); a hit only makes a request, and the following
 * update() decides on it. The rocket tests instead fly fast so that phases follow each other
 * quickly, and compare the launcher's missile count before and after an update.
 */
#include "game/ai/AIBoss_Kongelar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "game/gameplay/MissileLauncherComponentProcessor.h"
#include "tests/game/ai/AiFixture.h"

namespace zorva {
namespace {

using KongelarRig = ai_fixture::HandDrivenBoss<AIBoss_Kongelar>;

// The event id by which the boss is told of a hit; the tests pass it straight to onEvent() instead
// of causing damage.
const grelt::Id kKongelarTakingFire("AI_AGENT_TAKING_FIRE");

// Attack phases that end in their first tick; break-aways of 12 s at rest.
constexpr const char* kKongelar = R"({"shoot_time": [0, 0], "breakaway": [50, 50], "toonear_shoot": 1000,
                                      "max_missile_shots": 50})";

// The teleports done after each hit and the update that follows it.
std::vector<int> hitAndUpdate(KongelarRig& rig, int hits) {
    // Holds running totals, not single grants: {1, 1, 1, 2} means that the first and the fourth
    // hit teleported the boss.
    std::vector<int> counts;
    for (int i = 0; i < hits; ++i) {
        rig.behaviour.onEvent(kKongelarTakingFire);
        rig.update();
        counts.push_back(rig.behaviour.getTeleportCount());
    }
    return counts;
}

// At full health the target must be farther than 20, and requests 1, 4, 7 and so on are granted.
// The seventh grant comes with hit 19, and hits 22 and 25, which would be next in that rhythm, add
// nothing. Below half health a near target does not prevent teleports and each hit is granted at
// once, until the total stops at five.
TEST(KongelarTest, HitsInABreakAwayAskForTeleportsAndEveryThirdRequestIsGranted) {
    struct Case {
        const char* name;
        float health;
        float distance;
        int hits;
        std::vector<int> teleports;
    };
    const Case cases[] = {
        {"target at 20", 1.0f, 20.0f, 3, {0, 0, 0}},
        {"target at 20.5", 1.0f, 20.5f, 10, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4}},
        {"below half health, target near", 0.4f, 10.0f, 7, {1, 2, 3, 4, 5, 5, 5}},
        {"never more than seven", 1.0f, 30.0f, 25,
         {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        test::GameplayHarness harness(ai_fixture::options());
        KongelarRig rig(harness, kKongelar);
        rig.update();
        // The cases depend on starting in a break-away, because in the attack phase a hit at full
        // health asks for nothing.
        ASSERT_EQ(rig.state.getId("boss_4_state", grelt::Id()), grelt::Id("breakaway")) << c.name;
        rig.state.health = c.health;
        rig.state.distanceToTarget = c.distance;
        EXPECT_EQ(hitAndUpdate(rig, c.hits), c.teleports) << c.name;
        if (c.teleports.back() > 0) {
            // The position is read only after a world step. It is measured from the origin, with
            // half a unit of tolerance.
            harness.step();
            EXPECT_NEAR(glm::length(harness.position(rig.self)), AIBoss_Kongelar::kTeleportRadius, 0.5f);
        }
    }
}

TEST(KongelarTest, HitsEveryFrameAskAsOftenInTheSameGameTimeAtEveryFrameTime) {
    // A beam's damage comes every frame: over 0.4 s the requests are taken
    // once a thirtieth of a second, twelve of them, and the 1st, 4th, 7th
    // and 10th teleport the boss, however many frames that time holds.
    for (const float frame : {1.0f / 30.0f, 1.0f / 45.0f, 1.0f / 60.0f, 1.0f / 90.0f}) {
        SCOPED_TRACE(frame);
        test::GameplayHarness harness(ai_fixture::options());
        KongelarRig rig(harness, kKongelar);
        rig.update();
        rig.state.distanceToTarget = 30.0f;
        // Gives 12, 18, 24 and 36 frames. Rounding is needed because the float quotient can land
        // just below the whole number, and a plain cast would then lose a frame.
        const int frames = static_cast<int>(std::lround(0.4f / frame));
        for (int i = 0; i < frames; ++i) {
            rig.behaviour.onEvent(kKongelarTakingFire);
            // Calls the behaviour directly, since the frame time under test has to be passed in.
            rig.behaviour.update(frame);
        }
        EXPECT_EQ(rig.behaviour.getTeleportCount(), 4);
    }
}

// Without the reset, the low-health hit would count as the third request and be refused, leaving
// the total at 1. With it the hit counts as a first request, which is granted, so the total
// becomes 2.
TEST(KongelarTest, ALowHealthHitResetsTheCountAndTeleportsAtTheNextUpdate) {
    test::GameplayHarness harness(ai_fixture::options());
    KongelarRig rig(harness, kKongelar);
    rig.update();
    rig.state.distanceToTarget = 30.0f;
    // Granted, then one request of the next three.
    EXPECT_EQ(hitAndUpdate(rig, 2), (std::vector<int>{1, 1}));
    // In the attack phase a hit asks nothing at full health...
    rig.state.setId("boss_4_state", grelt::Id("attack"));
    rig.behaviour.onEvent(kKongelarTakingFire);
    EXPECT_FALSE(rig.behaviour.isTeleportRequested());
    // ...but below half health it asks, with the count reset.
    rig.state.health = 0.45f;
    rig.behaviour.onEvent(kKongelarTakingFire);
    rig.update();
    EXPECT_EQ(rig.behaviour.getTeleportCount(), 2);
}

TEST(KongelarTest, AHitBeforeInitIsIgnored) {
    // Built without the rig, so the boss has no agent state when the hit and the update arrive.
    AIBoss_Kongelar boss;
    boss.onEvent(kKongelarTakingFire);
    boss.update(1.0f / 30.0f);
    EXPECT_FALSE(boss.isTeleportRequested());
    EXPECT_EQ(boss.getTeleportCount(), 0);
}

// mayFireAfter() takes the number of activations already done, so the true entries at indices 2,
// 4, 6, 9, 10 and 11 stand for activations 3, 5, 7, 10, 11 and 12. The second half runs the real
// boss and expects the same list; with no missiles the phases still go on, but nothing is fired.
TEST(KongelarTest, TheRocketLeafFiresOnlyOnTheActivationsOfItsSchedule) {
    const bool expected[] = {false, false, true, false, true, false, true, false, false, true, true, true};
    for (int before = 0; before < 12; ++before) {
        EXPECT_EQ(AIBoss_Kongelar::mayFireAfter(before), expected[before]) << "activation " << before + 1;
    }
    struct Case {
        int shots;
        std::vector<int> firedOn;
    };
    const Case cases[] = {{50, {3, 5, 7, 10, 11, 12}}, {0, {}}};
    for (const Case& c : cases) {
        test::GameplayHarness harness(ai_fixture::options());
        KongelarRig rig(harness, R"({"shoot_time": [0, 0], "breakaway": [50, 50], "toonear_shoot": 1000,
                             "max_missile_shots": )" + std::to_string(c.shots) + "}");
        auto& launchers = harness.processor<MissileLauncherComponentProcessor>();
        rig.state.velocity = {0, 0, -1000};
        // Just above the facing limit: the next test shows that 0.99 itself is not enough.
        rig.state.facingTarget = 0.995f;
        std::vector<int> firedOn;
        int activation = 0;
        for (int frame = 0; frame < 2000 && activation < 12; ++frame) {
            // A marker for spotting a new attack phase. The configured range [0, 0] makes the boss
            // write 0 when the gun attack starts, so reading 0 after the update means an
            // activation, while -1 means nothing was written.
            rig.state.setFloat("AttackCurrentTarget_shootTime", -1.0f);
            const int before = launchers.getMissilesLeft(rig.self);
            rig.update();
            if (rig.state.getFloat("AttackCurrentTarget_shootTime", -1.0f) == 0.0f) {
                ++activation;
                if (launchers.getMissilesLeft(rig.self) < before) firedOn.push_back(activation);
            }
        }
        EXPECT_EQ(activation, 12);
        EXPECT_EQ(firedOn, c.firedOn) << c.shots << " shots";
    }
}

// Three seconds are 90 updates of a thirtieth, so after 89 the boss is still attacking and after
// 91 it has broken away. This also holds at 0.995, because the schedule keeps the first phase from
// firing.
TEST(KongelarTest, WithoutFacingWithinThreeSecondsTheRocketLeafSucceedsWithoutAVolley) {
    struct Case {
        float facing;
        int volleys;
    };
    const Case cases[] = {{0.5f, 0}, {0.99f, 0}, {0.995f, 1}};
    for (const Case& c : cases) {
        test::GameplayHarness harness(ai_fixture::options());
        // The gun attack keeps shooting for 100 s, so a phase ends when the
        // rocket leaf succeeds beside the approach.
        KongelarRig rig(harness, R"({"shoot_time": [100, 100], "breakaway": [50, 50], "toonear_shoot": 1000,
                             "max_missile_shots": 50})");
        rig.state.velocity = {0, 0, -1000};
        rig.state.facingTarget = c.facing;
        rig.update(89);
        EXPECT_EQ(rig.state.getId("boss_4_state", grelt::Id()), grelt::Id("attack")) << c.facing;
        rig.update(2);
        EXPECT_EQ(rig.state.getId("boss_4_state", grelt::Id()), grelt::Id("breakaway")) << c.facing;
        // Through the third phase, the first that may fire.
        rig.update(150);
        EXPECT_EQ(50 - harness.processor<MissileLauncherComponentProcessor>().getMissilesLeft(rig.self), c.volleys)
            << c.facing;
    }
}

TEST(KongelarTest, ABossWithoutALauncherIsReportedOnceAndKeepsAttacking) {
    test::GameplayHarness harness(ai_fixture::options());
    KongelarRig rig(harness, kKongelar, /*withLauncher=*/false);
    EXPECT_EQ(harness.loaderReports().size(), 1u);
    rig.state.facingTarget = 0.995f;
    rig.state.velocity = {0, 0, -1000};
    int phases = 0;
    for (int frame = 0; frame < 300; ++frame) {
        rig.state.setFloat("AttackCurrentTarget_shootTime", -1.0f);
        rig.update();
        phases += rig.state.getFloat("AttackCurrentTarget_shootTime", -1.0f) == 0.0f ? 1 : 0;
    }
    // Twelve phases cover the whole firing schedule, including the activations on which a launcher
    // would have been used.
    EXPECT_GE(phases, 12);
}

} // namespace
} // namespace zorva
