/*
 * Steps a boss by hand through very short attack runs and checks what each break-away leaves in
 * the agent's state: its thrust, its goal point and its waiting time. The shared path is fly(),
 * which updates the rig, watches the list of recorded engine flares grow and copies the state in
 * that same frame. Recording therefore has to start before fly() is called, and the boss needs a
 * high velocity, since one at rest waits ten seconds in each break-away.
 */
#include "game/ai/AIBoss_Flamy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "game/app/Events.h"
#include "tests/game/ai/AiFixture.h"

namespace zorva {
namespace {

using FlamyRig = ai_fixture::HandDrivenBoss<AIBoss_Flamy>;

// Attack runs that end at once; break-aways of 100 flown at 1000 (0.1 s).
constexpr const char* kQuickFlamy = R"({"shootTime": [0, 0], "breakaway": [100, 100], "thrust_Ram": 7,
                                         "thrust_MoveToPoint": 3})";

// The state as it stood in the frame of the flare. Under kQuickFlamy the thrust tells the two
// kinds apart: 7 is a ram, 3 an ordinary move to a point.
struct FlamyBreakaway {
    float thrust;
    glm::vec3 point;
};

// Runs until the boss has flown that many break-aways, each ended by its
// engine flare.
std::vector<FlamyBreakaway> fly(FlamyRig& rig, std::vector<events::SimpleEvent>& flares, std::size_t count) {
    std::vector<FlamyBreakaway> flown;
    // The frame limit ends the loop when flares stop coming. The result is then shorter than asked
    // for, so callers compare its size before they rely on the entries.
    for (int frame = 0; frame < 2000 && flown.size() < count; ++frame) {
        const std::size_t before = flares.size();
        rig.update();
        // One entry is added per frame, however many flares that frame brought. The fallbacks of
        // -1 match no expected thrust, so a value that was not written shows up as a failure.
        if (flares.size() > before) {
            flown.push_back({rig.state.getFloat("MoveToPoint_thrustMult", -1.0f),
                             rig.state.getVec3("MoveToPoint_toPos", glm::vec3(-1.0f))});
        }
    }
    return flown;
}

// The health limit is strict: at 0.4 the boss still alternates, at 0.39 each break-away is a ram.
// isRamNext() follows the alternation, so a ram is due after 7, 3, 7, 3 but not after 7, 3, 7, and
// it reads false after the four forced rams.
TEST(FlamyTest, BreakAwaysAlternateFromARamAndAreAllRamsBelowFortyPercent) {
    struct Case {
        const char* name;
        float health;
        std::vector<float> thrusts;
        bool ramNextAfter;
    };
    const Case cases[] = {
        {"full health", 1.0f, {7, 3, 7, 3}, true},
        {"at 0.4", 0.4f, {7, 3, 7}, false},
        {"below 0.4", 0.39f, {7, 7, 7, 7}, false},
    };
    for (const Case& c : cases) {
        test::GameplayHarness harness(ai_fixture::options());
        auto& flares = harness.record<events::SimpleEvent>();
        FlamyRig rig(harness, kQuickFlamy);
        rig.state.health = c.health;
        rig.state.velocity = {0, 0, -1000};
        const std::vector<FlamyBreakaway> flown = fly(rig, flares, c.thrusts.size());
        ASSERT_EQ(flown.size(), c.thrusts.size()) << c.name;
        for (std::size_t i = 0; i < flown.size(); ++i) {
            EXPECT_EQ(flown[i].thrust, c.thrusts[i]) << c.name << " #" << i;
            if (flown[i].thrust == 7.0f) {
                // A ram goes straight along the line to the target.
                EXPECT_LT(glm::distance(flown[i].point, glm::vec3(0, 0, -100)), 1e-3f) << c.name;
            }
        }
        EXPECT_EQ(rig.behaviour.isRamNext(), c.ramNextAfter) << c.name;
        for (const events::SimpleEvent& flare : flares) {
            EXPECT_EQ(flare.id, events::simple_event::BOSS_ENGINE_BOOST);
        }
    }
}

// The wait is distance divided by speed, cut off at 10 s: 100 / 5 would be 20 and becomes 10,
// while 20 / 5 stays 4. At speed 0 there is no quotient to use and the limit itself applies.
TEST(FlamyTest, TheBreakAwayWaitsForItsFlightAtMostTenSeconds) {
    struct Case {
        float speed;
        float magnitude;
        float wait;
    };
    const Case cases[] = {{0.0f, 100.0f, 10.0f}, {5.0f, 100.0f, 10.0f}, {5.0f, 20.0f, 4.0f}};
    for (const Case& c : cases) {
        test::GameplayHarness harness(ai_fixture::options());
        const std::string m = std::to_string(c.magnitude);
        FlamyRig rig(harness, R"({"shootTime": [0, 0], "breakaway": [)" + m + "," + m + "]}");
        rig.state.velocity = {0, 0, -c.speed};
        rig.update();
        EXPECT_FLOAT_EQ(rig.state.getFloat("Wait_waitTime", -1.0f), c.wait) << c.speed << " " << c.magnitude;
    }
}

TEST(FlamyTest, EveryRunDrawsItsShootingValuesAnewAReversedRangeGivesItsLowerEnd) {
    test::GameplayHarness harness(ai_fixture::options());
    auto& flares = harness.record<events::SimpleEvent>();
    FlamyRig rig(harness, R"({"shootTime": [0, 0], "breakaway": [100, 100], "distWhenStartShoot": [600, 400]})");
    rig.state.velocity = {0, 0, -1000};
    std::vector<float> coefficients;
    for (int run = 0; run < 6; ++run) {
        fly(rig, flares, 1);
        EXPECT_EQ(rig.state.getFloat("AttackCurrentTarget_distWhenStartShoot", -1.0f), 600.0f);
        coefficients.push_back(rig.state.getFloat("ApproachToTarget_thrustCoeff", -1.0f));
    }
    // The lower bound, 0.025, is 1/40 and is excluded; the upper bound, 1/30, is included.
    for (const float k : coefficients) {
        EXPECT_GT(k, 0.025f);
        EXPECT_LE(k, 1.0f / 30.0f);
    }
    // The first and the sixth run must differ, which fails if the coefficient is drawn once and
    // then kept.
    EXPECT_NE(coefficients.front(), coefficients.back());
}

TEST(FlamyTest, RangesOfTheWrongKindAreReportedAndTheBossStillFights) {
    test::GameplayHarness harness(ai_fixture::options());
    auto& flares = harness.record<events::SimpleEvent>();
    FlamyRig rig(harness, R"({"shootTime": "short", "breakaway": 100})");
    rig.state.velocity = {0, 0, -1000};
    // One report for each key: a text and a single number stand where a pair of numbers is
    // expected.
    EXPECT_EQ(harness.loaderReports().size(), 2u);
    // Both fall back to 0: the break-away point is the boss's own place.
    EXPECT_EQ(fly(rig, flares, 2).size(), 2u);
}

} // namespace
} // namespace zorva
