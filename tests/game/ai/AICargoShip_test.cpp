/*
 * Runs a cargo ship in a game harness and checks the thrust it sets and the target its turrets
 * hold. The fixture spawns a player-tagged target before the AI processor that is built on it.
 * Each test gets its ship from ship(), acts on it with events, script calls or setActive, and
 * reads the result back from the processors, stepping in between where the change needs a tick.
 */
#include "game/ai/AICargoShip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/world/TagComponentProcessor.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "tests/game/ai/AiFixture.h"

namespace zorva {
namespace {

using grelt::Entity;

class CargoShipTest : public ::testing::Test {
protected:
    CargoShipTest() : harness(ai_fixture::turretShipOptions()) {
        target = harness.spawn(combat_fixture::targetShip(1000), {0, 0, -80});
        harness.world().tags().add(target, PLAYER_TAG);
        ai = &harness.addAiProcessor(target);
    }

    // The tag is set before the step, so the returned ship has already had one tick with a target
    // tag to follow.
    Entity ship(const std::string& changes = "{}") {
        const Entity made =
            harness.world().spawnFromJson(ai_fixture::changedDescription(harness, ai_fixture::kCargoShipFile, changes));
        ai->setTargetsTag(made, PLAYER_TAG);
        harness.step();
        return made;
    }
    // The cast to a reference throws if the ship carries another behaviour, so a wrong one fails
    // the test at once.
    AICargoShip& behaviour(Entity s) { return dynamic_cast<AICargoShip&>(*ai->getBehaviour(s)); }
    float thrust(Entity s) { return harness.processor<ShipMovementComponentProcessor>().getThrust(s); }

    test::GameplayHarness harness;
    Entity target;
    AIComponentProcessor* ai = nullptr;
};

TEST_F(CargoShipTest, ThrustFollowsTheEventsAndTheScriptAndReturnsToTheDefault) {
    const Entity s = ship();
    EXPECT_FLOAT_EQ(thrust(s), 6.0f);
    struct Step {
        const char* event;
        float scriptThrust;
        float expected;
    };
    // The rows run on one ship in order, each starting from the thrust the row before left. A
    // script's value gives way to a later event: 25 goes back to 6, and 12 drops to 0. The -1 in
    // the event rows is never used.
    const Step steps[] = {
        {"AI_USE_0_THRUST", -1.0f, 0.0f},       {"AI_USE_DEFAULT_THRUST", -1.0f, 6.0f},
        {nullptr, 25.0f, 25.0f},                {"AI_USE_DEFAULT_THRUST", -1.0f, 6.0f},
        {"AI_SOMETHING_ELSE", -1.0f, 6.0f},     {"AI_USE_0_THRUST", -1.0f, 0.0f},
        {nullptr, 12.0f, 12.0f},                {"AI_USE_0_THRUST", -1.0f, 0.0f},
    };
    for (const Step& step : steps) {
        if (step.event != nullptr) {
            ai->sendEvent2(s, step.event);
        } else {
            behaviour(s).setThrust(step.scriptThrust);
        }
        harness.step();
        EXPECT_FLOAT_EQ(thrust(s), step.expected) << (step.event ? step.event : "setThrust");
    }
}

TEST_F(CargoShipTest, WithoutDefaultThrustItStaysPutUntilAScriptSetsOne) {
    const Entity s = ship(R"({"data": {"default_thrust": null}})");
    // Three ticks, so that a thrust set later than the first tick would show too.
    harness.step(3);
    EXPECT_FLOAT_EQ(thrust(s), 0.0f);
    behaviour(s).setThrust(9.0f);
    harness.step();
    EXPECT_FLOAT_EQ(thrust(s), 9.0f);
}

TEST_F(CargoShipTest, TurretsGetTheTargetAreClearedWhenOffAndGetItBackWhenOn) {
    const Entity s = ship();
    const std::vector<Entity> turrets = ai_fixture::turretChildren(harness, s);
    ASSERT_EQ(turrets.size(), 2u);
    const auto targets = [&] {
        std::vector<Entity> seen;
        for (const Entity turret : turrets) {
            seen.push_back(ai_fixture::turretOn(harness, turret)->getTarget());
        }
        return seen;
    };
    EXPECT_EQ(targets(), (std::vector<Entity>{target, target}));
    ai->setActive(s, false);
    // There is no step before this check: setActive(false) itself has to clear the turrets. The
    // two steps after it show that an inactive ship does not hand the target out again.
    EXPECT_EQ(targets(), (std::vector<Entity>{Entity(), Entity()}));
    harness.step(2);
    EXPECT_EQ(targets(), (std::vector<Entity>{Entity(), Entity()}));
    ai->setActive(s, true);
    harness.step();
    EXPECT_EQ(targets(), (std::vector<Entity>{target, target}));
}

TEST_F(CargoShipTest, ATurretGoneFromTheShipIsSkipped) {
    const Entity s = ship();
    const std::vector<Entity> turrets = ai_fixture::turretChildren(harness, s);
    // Both the next tick and the switch-off below must get past the destroyed turret and still
    // reach the second one.
    harness.world().destroyWithChildren(turrets[0]);
    harness.step();
    EXPECT_EQ(ai_fixture::turretOn(harness, turrets[1])->getTarget(), target);
    ai->setActive(s, false);
    EXPECT_EQ(ai_fixture::turretOn(harness, turrets[1])->getTarget(), Entity());
}

} // namespace
} // namespace zorva
