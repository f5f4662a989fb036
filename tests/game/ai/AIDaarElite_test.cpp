/*
 * Checks how an elite boss drops bombs as it breaks away from an attack run: how many, how long
 * the break-away lasts, the extra salvo for tailing the target, and what bad settings do. The odds
 * and counts are tested as plain static functions. The rest runs through EliteRig, where a test
 * writes velocity, direction and distance into the agent state, calls update() and reads back
 * state keys or the bombs in the world. Times are counted at 30 updates a second.
 */
#include "game/ai/AIDaarElite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/world/TagComponentProcessor.h"
#include "game/app/EntityControllerComponentProcessor.h"
#include "game/app/Events.h"
#include "game/gameplay/BombController.h"
#include "tests/game/ai/AiFixture.h"

namespace zorva {
namespace {

using grelt::Entity;
using EliteRig = ai_fixture::HandDrivenBoss<AIDaarElite>;

constexpr const char* kBomb = "tests/game/ai/fixtures/tagged_bomb.entity";
const grelt::Id kBombTag("TEST_BOMB");

test::GameplayHarness::Options eliteOptions() {
    test::GameplayHarness::Options o = ai_fixture::options();
    // The bomb file has to be among the loaded resources, because the elite reports a bomb entity
    // that is not loaded.
    o.resources.push_back(kBomb);
    return o;
}

// An elite that ends its attack run at once (no shooting time) and breaks
// away for 12 s (moving at 10 with a break-away of 1000).
std::string eliteJson(const std::string& extra) {
    // The extra text is pasted in before the closing brace, so it must be empty or start with a
    // comma. The 12 s come from a limit: 1000 / 10 would be 100 s.
    return R"({"behaviour": "AIDaarElite", "shootTime": [0, 0], "breakaway": [1000, 1000],
               "bomb_entity": ")" +
           std::string(kBomb) + R"(", "bomb_auto_destruct": [0.5, 0.5])" + extra + "}";
}

std::vector<Entity> bombs(test::GameplayHarness& harness) {
    const auto& tagged = harness.world().tags().getEntitiesWithTag(kBombTag);
    // Returns a copy, so a caller can keep the list while later steps remove bombs from the world.
    return std::vector<Entity>(tagged.begin(), tagged.end());
}

TEST(EliteTest, TheBombCountFollowsTheRunTheHealthAndTheFirstDrop) {
    struct Case {
        const char* name;
        float distance;
        float laserSeconds;
        float health;
        bool firstDrop;
        float chance;
        float multiplier;
    };
    AIDaarElite::Params params;
    params.baseDropChance = 0.1f;
    params.ultraDropMultiplier = 1.5f;
    // Each row changes one input of the first row. The limits fall on different sides: 0.5 s of
    // firing still counts as little, while a health of exactly 0.5 does not yet count as low.
    const Case cases[] = {
        {"ordinary run at a far target", 100.0f, 2.0f, 1.0f, false, 0.1f, 1.0f},
        {"close target", 50.0f, 2.0f, 1.0f, false, 0.4f, 1.0f},
        {"little firing beats a far target", 100.0f, 0.5f, 1.0f, false, 0.8f, 1.0f},
        {"a little more firing does not", 100.0f, 0.51f, 1.0f, false, 0.1f, 1.0f},
        {"below half health", 100.0f, 2.0f, 0.4f, false, 1.0f, 1.5f},
        {"at half health", 100.0f, 2.0f, 0.5f, false, 0.1f, 1.0f},
        {"first drop", 100.0f, 2.0f, 1.0f, true, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const AIDaarElite::DropOdds odds =
            AIDaarElite::dropOdds(params, c.distance, c.laserSeconds, c.health, c.firstDrop);
        EXPECT_FLOAT_EQ(odds.chance, c.chance) << c.name;
        EXPECT_FLOAT_EQ(odds.multiplier, c.multiplier) << c.name;
    }
    // Counts: 1.5 x 3 falls to 4; no chance, no bombs.
    params.bombCountMin = params.bombCountMax = 3;
    // Equal bounds leave nothing to draw for the count, and a chance of 1 or 0 settles the drop,
    // so both results are exact.
    EXPECT_EQ(AIDaarElite::drawBombCount(params, {1.0f, 1.5f}), 4);
    EXPECT_EQ(AIDaarElite::drawBombCount(params, {0.0f, 1.0f}), 0);
}

TEST(EliteTest, TheFirstBreakAwayDropsForSureTheNextOnlyByChance) {
    test::GameplayHarness harness(eliteOptions());
    // Each run fires a whole second in position at a far target; the base
    // chance is 0.
    EliteRig rig(harness, R"({"shootTime": [1, 1], "breakaway": [1000, 1000], "bomb_count": [2, 2],
                         "base_drop_chance": 0, "distWhenShoot": [500, 500]})");
    // A break-away of 1000 at a speed of 1000 takes 1 s, which keeps the second loop short.
    rig.state.velocity = {0, 0, -1000};
    rig.state.facingTarget = 0.99f;
    int frames = 0;
    // The default of -1 stands for a count not yet written, so the loop ends on the update that
    // draws it; the frame limit stops a run that never gets there.
    while (rig.state.getInt("bombs_count", -1) == -1 && frames < 100) {
        rig.update();
        ++frames;
    }
    // Two bombs in spite of a base chance of 0: the first drop has a chance of 1.
    EXPECT_EQ(rig.state.getInt("bombs_count", -1), 2);
    EXPECT_GE(frames, 30);
    // Puts the marker back, so that the next draw shows even when it writes 0.
    rig.state.setInt("bombs_count", -1);
    frames = 0;
    while (rig.state.getInt("bombs_count", -1) == -1 && frames < 200) {
        rig.update();
        ++frames;
    }
    EXPECT_EQ(rig.state.getInt("bombs_count", -1), 0);
    // One second of break-away and one of shooting are 60 frames; 58 leaves two for rounding at
    // the changes of phase.
    EXPECT_GE(frames, 58) << "a break-away of 1 s and a run of 1 s";
}

TEST(EliteTest, MaxBombsZeroLetsOneSalvoFallAndNoneAfterItAndEachBombIsArmed) {
    test::GameplayHarness harness(eliteOptions());
    EliteRig rig(harness, eliteJson(R"(, "bomb_count": [9, 9], "max_bombs": 0)"));
    rig.state.velocity = {0, 0, -10};
    // 358 updates stop two short of the 360 that the 12 s break-away takes, so no second attack
    // run can add bombs.
    rig.update(12 * 30 - 2);
    const std::vector<Entity> dropped = bombs(harness);
    ASSERT_GE(dropped.size(), 1u);
    // Nine bombs are due, but the limit of 0 stops the drop after the first salvo, which holds
    // three at most.
    EXPECT_LE(dropped.size(), 3u);
    const auto& controllers = harness.processor<EntityControllerComponentProcessor>();
    for (const Entity bomb : dropped) {
        const BombController* controller = controllers.getBombController(bomb, "BombController");
        ASSERT_NE(controller, nullptr);
        EXPECT_TRUE(controller->isSelfDestructArmed());
    }
    // Armed for 0.5 s: they go off by themselves.
    std::vector<events::BombDetonated>& detonations = harness.record<events::BombDetonated>();
    // Thirty steps make one second, twice the fuse. The bombs were still there after 358 updates
    // of the rig, so it is the harness's steps that run their timers.
    harness.step(30);
    EXPECT_EQ(detonations.size(), dropped.size());
    EXPECT_TRUE(bombs(harness).empty());
}

TEST(EliteTest, TheTailingBonusNeedsOneAndAHalfSecondsUnbroken) {
    struct Case {
        const char* name;
        float breakDot;
        float breakDistance;
        bool unbroken;
    };
    // The two broken cases each spoil one condition, the angle or the distance, and leave the
    // other as it was.
    const Case cases[] = {
        {"unbroken", 0.9f, 30.0f, true},
        {"one tick at dot 0.7", 0.7f, 30.0f, false},
        {"one tick at distance 60", 0.9f, 60.0f, false},
    };
    for (const Case& c : cases) {
        int bonusSalvos = 0;
        // Five elites: the bonus is drawn with chance 0.8 each.
        for (int elite = 0; elite < 5; ++elite) {
            // The lambda is called on the spot, so the harness is built with its own seed, 7 to
            // 11, and every run of the test repeats the same draws.
            test::GameplayHarness harness([&] {
                test::GameplayHarness::Options o = eliteOptions();
                o.seed = 7 + elite;
                return o;
            }());
            EliteRig rig(harness, eliteJson(R"(, "bomb_count": [1, 1], "max_bombs": 100)"));
            rig.state.velocity = {0, 0, -10};
            rig.state.targetDirection = {0, 0, -1};
            rig.state.distanceToTarget = 30.0f;
            std::size_t afterFirstSalvo = 0;
            for (int frame = 1; frame < 12 * 30 - 2; ++frame) {
                // Every 1.4 s one tick that is not tailing.
                const bool interruption = !c.unbroken && frame % 42 == 0;
                // This is a unit vector whose dot with the flight direction (0, 0, -1) is
                // breakDot: for 0.7 it is about (0, 0.71, -0.7).
                rig.state.targetDirection = interruption
                                                 ? glm::vec3(0, std::sqrt(1 - c.breakDot * c.breakDot), -c.breakDot)
                                                 : glm::vec3(0, 0, -1);
                rig.state.distanceToTarget = interruption ? c.breakDistance : 30.0f;
                rig.update();
                // At 46 frames, just past 1.5 s, the ordinary salvo has fallen; bombs beyond this
                // number count as the bonus.
                if (frame == 46) {
                    afterFirstSalvo = bombs(harness).size();
                }
            }
            ASSERT_GE(afterFirstSalvo, 1u) << c.name;
            bonusSalvos += bombs(harness).size() > afterFirstSalvo ? 1 : 0;
        }
        if (c.unbroken) {
            // With a chance of 0.8 each, five elites all miss the bonus about 3 times in 10,000,
            // so one success is enough to ask for.
            EXPECT_GE(bonusSalvos, 1) << c.name;
        } else {
            EXPECT_EQ(bonusSalvos, 0) << c.name;
        }
    }
}

TEST(EliteTest, TheBreakAwayWaitsForItsFlightAtMostTwelveSeconds) {
    struct Case {
        float speed;
        float magnitude;
        float wait;
    };
    // The wait is the magnitude divided by the speed: 50 / 10 gives 5, and 200 / 10 gives 20, held
    // at 12. At rest there is no such quotient and the wait is 1.
    const Case cases[] = {{0.0f, 200.0f, 1.0f}, {10.0f, 200.0f, 12.0f}, {10.0f, 50.0f, 5.0f}};
    for (const Case& c : cases) {
        test::GameplayHarness harness(eliteOptions());
        const std::string magnitude = std::to_string(c.magnitude);
        EliteRig rig(harness, R"({"shootTime": [0, 0], "breakaway": [)" + magnitude + "," + magnitude + "]}");
        rig.state.velocity = {0, 0, -c.speed};
        // With no shooting time, one update is enough to end the attack run and write the wait.
        rig.update();
        EXPECT_FLOAT_EQ(rig.state.getFloat("Wait_waitTime", -1.0f), c.wait) << c.speed << " " << c.magnitude;
    }
}

TEST(EliteTest, ATargetThatDiesMidBreakAwayEndsItWithNoMoreBombs) {
    test::GameplayHarness harness(eliteOptions());
    EliteRig rig(harness, eliteJson(R"(, "bomb_count": [30, 30], "max_bombs": 100)"));
    rig.state.velocity = {0, 0, -10};
    // 50 updates are under 2 s of a 12 s break-away with 30 bombs due, so some have fallen and
    // more would follow.
    rig.update(50);
    const std::size_t before = bombs(harness).size();
    ASSERT_GE(before, 1u);
    harness.world().destroy(rig.target);
    rig.update(200);
    EXPECT_EQ(bombs(harness).size(), before);
    // A new target: a fresh attack run, which writes its shooting time again.
    rig.state.setFloat("AttackCurrentTarget_shootTime", -1.0f);
    rig.target = harness.spawn(combat_fixture::targetShip(), {0, 0, -100});
    // The rig and the agent state each hold the target, so both need the new one.
    rig.state.target = rig.target;
    rig.update();
    EXPECT_EQ(rig.state.getFloat("AttackCurrentTarget_shootTime", -1.0f), 0.0f);
}

TEST(EliteTest, BadBombsAndRangesAreReportedOnceAndTheFightGoesOn) {
    struct Case {
        const char* name;
        std::string json;
        const char* report;
    };
    const Case cases[] = {
        {"bomb outside the data tree", R"({"bomb_entity": "../secret.entity", "bomb_count": [2, 2], "breakaway": [1000, 1000]})",
         "leaves the data tree"},
        {"absolute bomb path", R"({"bomb_entity": "/etc/bomb.entity", "bomb_count": [2, 2], "breakaway": [1000, 1000]})",
         "leaves the data tree"},
        {"bomb not loaded", R"({"bomb_entity": "data/entities/no_such_bomb.entity", "bomb_count": [2, 2],
                              "breakaway": [1000, 1000]})",
         "is not loaded"},
        {"range as text", R"({"bomb_entity": "tests/game/ai/fixtures/tagged_bomb.entity", "breakaway": "far"})",
         "\"breakaway\" is of the wrong type"},
        {"range as one number", R"({"bomb_entity": "tests/game/ai/fixtures/tagged_bomb.entity", "shootTime": 2})",
         "\"shootTime\" is of the wrong type"},
    };
    for (const Case& c : cases) {
        test::GameplayHarness harness(eliteOptions());
        EliteRig rig(harness, c.json);
        rig.state.velocity = {0, 0, -10};
        rig.update(12 * 30);
        // One report after 360 updates shows that the fault is not reported again on each tick. It
        // is an ASSERT because the next line reads the first report.
        ASSERT_EQ(harness.loaderReports().size(), 1u) << c.name;
        EXPECT_NE(harness.loaderReports()[0].find(c.report), std::string::npos) << harness.loaderReports()[0];
        EXPECT_TRUE(harness.world().alive(rig.self)) << c.name;
    }
}

} // namespace
} // namespace zorva
