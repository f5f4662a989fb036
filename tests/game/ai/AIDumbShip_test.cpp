/*
 * Flies a sample fighter against a still player ship and checks its cycle of attack run and
 * break-away, its single evasive dash after a player's hit, and that its ticks allocate no memory.
 * fighter() builds a ship with changed AI settings, fly() steps the harness and gathers a Flight,
 * and hit() brings the ship down to a share of its health. Tests often read the agent state's
 * keys, because these show which branch of the behaviour ran. One step is a thirtieth of a second.
 */
#include "game/ai/AIDumbShip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <json/value.h>

#include "engine/core/JsonUtils.h"
#include "engine/world/TagComponentProcessor.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "tests/game/ai/AiFixture.h"
#include "tests/support/AllocationWatch.h"

namespace zorva {
namespace {

// What one fighter did, frame by frame.
struct Flight {
    // The two lists have one entry per frame of the flight, while the counters below are totals.
    std::vector<float> distance;
    std::vector<bool> escaping;
    int shots = 0;
    int breakAways = 0;
};

// A fighter from the sample entity file with some of its "ai" keys
// replaced, hunting a still target (the player) 150 units ahead.
class FighterTest : public ::testing::Test {
protected:
    // The fixed seed makes the fighter's random draws the same on every run, so the tests can
    // count on them.
    explicit FighterTest(std::uint32_t seed = 42) : harness(ai_fixture::options(1.0f / 30.0f, seed)) {
        target = harness.spawn(combat_fixture::targetShip(1000), {0, 0, -150});
        harness.world().tags().add(target, PLAYER_TAG);
        ai = &harness.addAiProcessor(target);
        shots = &harness.record<events::WeaponShot>();
    }

    grelt::Entity fighter(const std::string& aiChanges = "{}") {
        Json::Value description = *harness.world().findDescription(ai_fixture::kFighterFile);
        const Json::Value changes = grelt::JsonUtils::fromString(aiChanges);
        for (Json::Value& component : description["components"]) {
            if (component["type"].asString() == "ai") {
                for (const std::string& key : changes.getMemberNames()) {
                    // A key is replaced whole, or added when the file does not have it; nested
                    // values are not merged.
                    component["data"][key] = changes[key];
                }
            }
        }
        const grelt::Entity ship = harness.world().spawnFromJson(description);
        // The top speed is handed to the movement component from the ship's own data. Without
        // "max_speed" it would be 0 and the ship would stay where it is.
        const float maxSpeed = harness.processor<DataComponentProcessor>().getFloat(ship, "max_speed", 0.0f);
        harness.processor<ShipMovementComponentProcessor>().setMaxSpeed(ship, maxSpeed);
        ai->setTargetsTag(ship, PLAYER_TAG);
        return ship;
    }

    // The reference leads into the processor's own state, so use it only while the ship is alive.
    AIAgentState& state(grelt::Entity ship) { return *ai->getAgentState(ship); }
    bool escaping(grelt::Entity ship) {
        return harness.processor<DataComponentProcessor>().getBool(ship, "ai_escaping", false);
    }

    Flight fly(grelt::Entity ship, int frames) {
        Flight flight;
        // NaN stands for no point yet. It is also the default for a missing key, and the isnan
        // test keeps it from being counted.
        glm::vec3 breakAwayPoint(std::numeric_limits<float>::quiet_NaN());
        for (int i = 0; i < frames; ++i) {
            harness.step();
            flight.distance.push_back(glm::distance(harness.position(ship), harness.position(target)));
            flight.escaping.push_back(escaping(ship));
            const glm::vec3 point = state(ship).getVec3("MoveToPoint_toPos", breakAwayPoint);
            // A changed point counts as a new break-away. Escapes write the same key and count
            // too, and a point left from an earlier flight counts once in the first frame.
            if (point != breakAwayPoint && !glm::any(glm::isnan(point))) {
                ++flight.breakAways;
            }
            breakAwayPoint = point;
        }
        // The record runs from the start of the test, so shots from earlier flights of the same
        // ship are included; those of other ships are not.
        for (const events::WeaponShot& shot : *shots) {
            flight.shots += shot.shooter == ship ? 1 : 0;
        }
        return flight;
    }

    // Leaves the fighter at that share of its 60 hit points.
    void hit(grelt::Entity ship, grelt::Entity source, float healthLeft) {
        auto& health = harness.processor<HealthComponentProcessor>();
        // The damage is the gap between the present and the wanted share: a fresh ship of 60
        // brought to 0.29 takes 42.6, and from there to 0.2 another 5.4.
        health.applyDamage(ship, source, health.getMaxHealth(ship) * (health.getHealthPercent(ship) - healthLeft));
    }

    test::GameplayHarness harness;
    grelt::Entity target;
    AIComponentProcessor* ai = nullptr;
    std::vector<events::WeaponShot>* shots = nullptr;
};

TEST_F(FighterTest, FliesAttackRunsThatCloseInShootAndBreakAway) {
    const grelt::Entity ship = fighter(R"({"startWithAttackProbability": 1})");
    const Flight flight = fly(ship, 900);
    EXPECT_GT(flight.shots, 0);
    const auto closest = std::min_element(flight.distance.begin(), flight.distance.end());
    // Nearer than the farthest shooting distance drawn ("distWhenStartShoot_max").
    EXPECT_LT(*closest, 90.0f);
    // After the closest approach it draws off again.
    EXPECT_GT(*std::max_element(closest, flight.distance.end()), *closest + 30.0f);
    EXPECT_GE(flight.breakAways, 2);
    EXPECT_TRUE(harness.world().alive(target));
}

TEST_F(FighterTest, TheFirstAttackRunShootsOnlyWhenTheStartDrawSucceeds) {
    const grelt::Entity skipping = fighter(R"({"startWithAttackProbability": 0})");
    const grelt::Entity attacking = fighter(R"({"startWithAttackProbability": 1})");
    harness.step();
    // Skipped at once: the break-away has already drawn its point.
    EXPECT_NE(state(skipping).getVec3("MoveToPoint_toPos", glm::vec3(-1.0f)), glm::vec3(-1.0f));
    EXPECT_EQ(state(attacking).getVec3("MoveToPoint_toPos", glm::vec3(-1.0f)), glm::vec3(-1.0f));
    // The default here is true, so reading false shows that the key was really written.
    EXPECT_FALSE(state(attacking).getBool("AttackCurrentTarget_forceSuccess", true));
}

TEST_F(FighterTest, APlayerHitBelowTheEvasionShareAsksForOneDashOnly) {
    // Equal bounds fix the share at 0.3, and a chance of 1 takes the luck out of the evasion.
    const char* evasive = R"({"hpWhenStartEvade_min": 0.3, "hpWhenStartEvade_max": 0.3, "evadeChance": 1,
                              "startWithAttackProbability": 1})";
    const grelt::Entity other = harness.spawn(combat_fixture::targetShip(), {50, 0, 0});
    struct Case {
        const char* name;
        bool byPlayer;
        float healthLeft;
        bool evades;
    };
    // The share itself does not count as below it, and a hit from another ship does not count
    // however hard it is.
    const Case cases[] = {
        {"player, just below", true, 0.29f, true},
        {"player, at the share", true, 0.30f, false},
        {"another ship", false, 0.1f, false},
    };
    for (const Case& c : cases) {
        const grelt::Entity ship = fighter(evasive);
        // The ship needs a tick before the hit, since one that comes before its first tick is
        // ignored.
        harness.step(5);
        hit(ship, c.byPlayer ? target : other, c.healthLeft);
        harness.step();
        if (c.evades) {
            // The dash heads along the target's up or down.
            const glm::vec3 dash = state(ship).getVec3("MoveToPoint_toPos", {}) - state(ship).position;
            EXPECT_NEAR(std::fabs(dash.y), state(ship).getFloat("escape_magn", 0.0f), 1e-3f);
            // When the whole length equals the vertical part, nothing is left sideways or
            // forwards.
            EXPECT_NEAR(glm::length(dash), std::fabs(dash.y), 1e-3f);
        }
        const Flight flight = fly(ship, 300);
        EXPECT_EQ(state(ship).getInt("times_escaped", 0), c.evades ? 1 : 0) << c.name;
        EXPECT_EQ(std::count(flight.escaping.begin(), flight.escaping.end(), true) > 0, c.evades) << c.name;
        // 300 frames are 10 s, the longest an escape waits, so it must be over by now.
        EXPECT_FALSE(escaping(ship)) << c.name;
        if (c.evades) {
            // A second request only clears itself.
            hit(ship, target, 0.2f);
            const Flight again = fly(ship, 60);
            EXPECT_EQ(state(ship).getInt("times_escaped", 0), 1);
            EXPECT_EQ(std::count(again.escaping.begin(), again.escaping.end(), true), 0);
        }
        harness.world().destroy(ship);
    }
}

TEST_F(FighterTest, AHitBeforeItsFirstTickIsIgnored) {
    const grelt::Entity ship = harness.spawnFile(ai_fixture::kFighterFile, {0, 0, 0});
    ai->setTargetsTag(ship, PLAYER_TAG);
    // Makes sure the behaviour exists, so the hit is ignored by it and not merely lost.
    ASSERT_NE(dynamic_cast<AIDumbShip*>(ai->getBehaviour(ship)), nullptr);
    hit(ship, target, 0.05f);
    fly(ship, 60);
    // Looks for the key itself, because reading it with a default of 0 could not tell a missing
    // key from a zero.
    EXPECT_FALSE(state(ship).ints.contains(grelt::Id("times_escaped")));
}

TEST_F(FighterTest, AtRestABreakAwayWaitsTwelveSecondsAndAnEscapeTen) {
    const grelt::Entity ship = fighter(R"({"startWithAttackProbability": 0, "evadeChance": 1,
                                           "hpWhenStartEvade_min": 0.5, "hpWhenStartEvade_max": 0.5})");
    // Overrides the speed that fighter() has just set, before the first tick. At rest no flight
    // time can be worked out, so the longest waits apply: 12 s and 10 s.
    harness.processor<ShipMovementComponentProcessor>().setMaxSpeed(ship, 0.0f);
    harness.step();
    EXPECT_EQ(state(ship).getFloat("Wait_waitTime", 0.0f), 12.0f);
    hit(ship, target, 0.4f);
    harness.step();
    EXPECT_EQ(state(ship).getFloat("escape_wait_timeout", 0.0f), 10.0f);
    EXPECT_TRUE(escaping(ship));
    const Flight flight = fly(ship, 400);
    const auto escapeFrames = std::count(flight.escaping.begin(), flight.escaping.end(), true);
    // Ten seconds of frames, give or take the frame that ends it.
    EXPECT_NEAR(static_cast<double>(escapeFrames), 299.0, 2.0);
}

TEST_F(FighterTest, WithoutBarrelRollsBreakAwaysNeverRollButEscapesStillDo) {
    const grelt::Entity ship = fighter(R"({"doesBarrelRoll": false, "barrelRollProb": 1, "evadeChance": 1,
                                           "startWithAttackProbability": 0,
                                           "hpWhenStartEvade_min": 0.5, "hpWhenStartEvade_max": 0.5})");
    harness.step();
    // The chance of 1 in the settings is overruled for break-aways by doesBarrelRoll, while the
    // escape below sets its own 1. Both write the same key, so each is read right after its own
    // step.
    EXPECT_EQ(state(ship).getFloat("DoBarrelRoll_probability", -1.0f), 0.0f);
    hit(ship, target, 0.4f);
    harness.step();
    EXPECT_EQ(state(ship).getFloat("DoBarrelRoll_probability", -1.0f), 1.0f);
}

// The sample fighter's behaviour, with its every tick watched for
// allocations.
class WatchedDumbShip final : public IAIAgentBehaviour {
public:
    // The name must match the "behaviour" text in the test's description, which is how the AI
    // component asks for this type.
    static inline const RObject::TypeInfoOf<WatchedDumbShip> MyTypeInfo{"WatchedDumbShip"};

    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    void onEvent(grelt::Id event) override { m_ship.onEvent(event); }
    void init(AIAgentState* state, const Json::Value& data) override { m_ship.init(state, data); }
    void update(float dt) override {
        ::test::AllocationWatch::counting = counting;
        m_ship.update(dt);
        ::test::AllocationWatch::counting = false;
    }

    // Static, since the ship is spawned from JSON and the test never builds this object itself. It
    // holds for all instances, so the test must switch it off again.
    static inline bool counting = false;

private:
    AIDumbShip m_ship;
};

TEST_F(FighterTest, AThousandTicksOfAttackRunsAndBreakAwaysAllocateNothing) {
    // Registered before the spawn, because the description names the type.
    harness.nativeTypes().registerType(WatchedDumbShip::MyTypeInfo);
    // Unarmed: the guns' own projectiles are not the tree's business.
    Json::Value description = *harness.world().findDescription(ai_fixture::kFighterFile);
    Json::Value components(Json::arrayValue);
    for (const Json::Value& component : description["components"]) {
        if (component["type"].asString() != "weapon") {
            components.append(component);
        }
    }
    description["components"] = components;
    for (Json::Value& component : description["components"]) {
        if (component["type"].asString() == "ai") {
            component["data"]["behaviour"] = "WatchedDumbShip";
            component["data"]["startWithAttackProbability"] = 1;
        }
    }
    const grelt::Entity unarmed = harness.world().spawnFromJson(description);
    // This ship does not come from fighter(), so its speed and target tag are set here.
    harness.processor<ShipMovementComponentProcessor>().setMaxSpeed(unarmed, 35.0f);
    ai->setTargetsTag(unarmed, PLAYER_TAG);
    // One whole cycle first: the AI data keys are made on their first write.
    const Flight warmUp = fly(unarmed, 600);
    ASSERT_GE(warmUp.breakAways, 1);
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "this build's sanitizer owns the allocation operators";
    // The watch itself sees an allocation.
    static std::shared_ptr<std::vector<int>> kept;
    ::test::AllocationWatch::counting = true;
    // Shows that the counter works, since a zero from a dead counter would prove nothing. Storing
    // the result in a static keeps the allocation from being optimised away.
    kept = std::make_shared<std::vector<int>>(8);
    ::test::AllocationWatch::counting = false;
    ASSERT_GE(::test::AllocationWatch::count, 1);

    WatchedDumbShip::counting = true;
    ::test::AllocationWatch::count = 0;
    // 1000 frames are about 33 s, longer than the warm-up of 600, and every tick in them is
    // counted.
    const Flight flight = fly(unarmed, 1000);
    WatchedDumbShip::counting = false;
    EXPECT_GE(flight.breakAways, 1);
    EXPECT_EQ(::test::AllocationWatch::count, 0);
}

} // namespace
} // namespace zorva
