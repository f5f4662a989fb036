/*
 * Takes a drone carrier through its shield stages. When its health falls to a threshold, the
 * carrier stops, becomes invulnerable behind a shield entity and launches drones; the stage ends
 * once they are all destroyed. The fixture records the string events, so tests read the order of
 * shield-on and shield-off from the texts of a single step. A blow or a destroyed drone takes
 * effect on the carrier at the next step, so the helpers and tests step before they check.
 */
#include "game/ai/AIDroneCarrier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "game/ai/DroneDefender.h"
#include "game/app/EntityControllerComponentProcessor.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "tests/game/ai/DroneFixture.h"

namespace zorva {
namespace {

using grelt::Entity;
using Texts = std::vector<std::string>;

constexpr const char* kOn = events::string_event::DRONE_CARRIER_ENABLE_SHIELD;
constexpr const char* kOff = events::string_event::DRONE_CARRIER_DISABLE_SHIELD;

class DroneCarrierTest : public ::testing::Test {
public:
    DroneCarrierTest() : harness(drone_fixture::options()) {
        ai = &harness.addAiProcessor();
        // Recording starts before any carrier exists, so no event is missed. The pointer leads to
        // the harness's own list, which goes on filling with each step.
        texts = &harness.record<std::string>();
    }

    // Replaces the carrier member, which the other helpers work on, so after a second spawn they
    // all act on the new ship.
    Entity spawnCarrier(const std::string& aiChanges = "") {
        if (aiChanges.empty()) {
            carrier = harness.spawnFile(drone_fixture::kCarrierFile);
        } else {
            carrier = harness.world().spawnFromJson(
                ai_fixture::changedDescription(harness, drone_fixture::kCarrierFile, aiChanges));
        }
        harness.step();
        return carrier;
    }

    // Looked up afresh on each call, because some tests destroy the carrier and spawn another.
    AIDroneCarrier& behaviour() { return dynamic_cast<AIDroneCarrier&>(*ai->getBehaviour(carrier)); }
    HealthComponentProcessor& health() { return harness.processor<HealthComponentProcessor>(); }
    // Takes the carrier from where it is down to the fraction.
    void hitTo(float fraction) {
        const float now = health().getHealthPercent(carrier);
        // The damage is the gap as a share of full health: from 1 to 0.6 it is 0.4 of the maximum.
        // The fraction must lie below the present health. While a shield is up the blow does not
        // land.
        health().applyDamage(carrier, Entity(), (now - fraction) * health().getMaxHealth(carrier));
    }
    // The texts of one step after destroying every drone of the stage.
    Texts killStageDrones() {
        // Emptied first, so the returned texts belong to this one step. Without a running stage
        // nothing is destroyed and the call is a plain step.
        texts->clear();
        const AIDroneCarrier::Shield* shield = behaviour().getShield();
        if (shield != nullptr) {
            for (const Entity drone : shield->getDrones()) {
                harness.world().destroyWithChildren(drone);
            }
        }
        harness.step();
        return *texts;
    }
    Texts stepTexts() {
        texts->clear();
        harness.step();
        return *texts;
    }

    test::GameplayHarness harness;
    AIComponentProcessor* ai = nullptr;
    std::vector<std::string>* texts = nullptr;
    Entity carrier;
};

TEST_F(DroneCarrierTest, ThreeStagesStartAtTheirThresholdsHoldTheHealthAndOnlyTheLastLetsTheCarrierDie) {
    spawnCarrier();
    // Passes the first threshold, 0.75, but stays above the next, 0.5.
    hitTo(0.6f);
    EXPECT_EQ(stepTexts(), (Texts{kOn}));
    EXPECT_FLOAT_EQ(health().getHealthPercent(carrier), 0.75f) << "the blow past the threshold is given back";
    ASSERT_NE(behaviour().getShield(), nullptr);
    EXPECT_EQ(behaviour().getShield()->getDrones().size(), 2u);
    EXPECT_TRUE(harness.world().alive(behaviour().getShield()->getShieldEntity()));

    hitTo(0.1f);
    EXPECT_EQ(stepTexts(), Texts{});
    EXPECT_FLOAT_EQ(health().getHealthPercent(carrier), 0.75f) << "no damage lands while the shield is up";

    // One drone down: the shield stays.
    texts->clear();
    harness.world().destroyWithChildren(behaviour().getShield()->getDrones()[0]);
    harness.step();
    EXPECT_EQ(*texts, Texts{});
    // Kept before the stage ends, because getShield() gives null when no stage is running, and the
    // check below still needs the entity.
    const Entity shieldEntity = behaviour().getShield()->getShieldEntity();
    EXPECT_EQ(killStageDrones(), (Texts{kOff}));
    EXPECT_FALSE(harness.world().alive(shieldEntity));
    EXPECT_FALSE(health().isGodMode(carrier));

    hitTo(0.55f);
    EXPECT_EQ(stepTexts(), Texts{}) << "the next stage needs 0.5";
    // Even a blow to nothing leaves a carrier with stages ahead alive, and
    // the stage then starts at its threshold.
    hitTo(0.0f);
    EXPECT_EQ(stepTexts(), (Texts{kOn}));
    ASSERT_TRUE(harness.world().alive(carrier));
    // The blow from 0.55 to 0 passes 0.5 and 0.25 together, yet only the 0.5 stage starts. The
    // last one is still ahead and begins with the next blow.
    EXPECT_FLOAT_EQ(health().getHealthPercent(carrier), 0.5f);
    EXPECT_EQ(killStageDrones(), (Texts{kOff}));

    hitTo(0.2f);
    EXPECT_EQ(stepTexts(), (Texts{kOn}));
    // The carrier may be destroyed at zero health only when the last stage has ended, not from its
    // start.
    EXPECT_FALSE(health().getDestroyWhenNoHealth(carrier));
    EXPECT_EQ(killStageDrones(), (Texts{kOff}));
    EXPECT_TRUE(health().getDestroyWhenNoHealth(carrier));

    // Zero health now lands, and the battle takes a ship at zero down.
    hitTo(0.0f);
    harness.step();
    EXPECT_FLOAT_EQ(health().getHealthPercent(carrier), 0.0f) << "after the last stage the carrier can die";
    EXPECT_FALSE(health().isGodMode(carrier));
}

TEST_F(DroneCarrierTest, AThrustChangeDuringAStageIsUndoneWhenItEnds) {
    spawnCarrier();
    auto& movement = harness.processor<ShipMovementComponentProcessor>();
    EXPECT_FLOAT_EQ(movement.getThrust(carrier), 3.0f);
    hitTo(0.7f);
    harness.step();
    EXPECT_FLOAT_EQ(movement.getThrust(carrier), 0.0f) << "a stage stops the carrier";
    ai->sendEvent2(carrier, "AI_USE_DEFAULT_THRUST");
    harness.step();
    EXPECT_FLOAT_EQ(movement.getThrust(carrier), 3.0f);
    // Sets the thrust to 0 again, so the 3 at the end can come from nothing but the end of the
    // stage.
    ai->sendEvent2(carrier, "AI_USE_0_THRUST");
    harness.step();
    EXPECT_FLOAT_EQ(movement.getThrust(carrier), 0.0f);
    killStageDrones();
    harness.step();
    EXPECT_FLOAT_EQ(movement.getThrust(carrier), 3.0f) << "the stage's end gives the default thrust back";
}

TEST_F(DroneCarrierTest, AStageWithoutDronesStartsAndEndsInOneUpdate) {
    spawnCarrier(R"({"ai": {"shield_data": {"scale": [9, 9, 9], "shield_mesh": "data/meshes/shield.mesh",
        "drone_id": "data/entities/defender_drone.entity", "drones_to_spawn": 0,
        "enable_shield_at_hp": [0.75, 0.5, 0.25]}}})");
    hitTo(0.6f);
    // With no drones to wait for, the stage ends in the update that starts it, and both texts
    // arrive in one step. The health is still put back to the threshold.
    EXPECT_EQ(stepTexts(), (Texts{kOn, kOff}));
    EXPECT_FLOAT_EQ(health().getHealthPercent(carrier), 0.75f);
    EXPECT_EQ(behaviour().getShield(), nullptr);
}

TEST_F(DroneCarrierTest, FiveDronesLeaveInDirectionsAtLeastAboutThirtySevenDegreesApart) {
    spawnCarrier(R"({"ai": {"shield_data": {"scale": [9, 9, 9], "shield_mesh": "data/meshes/shield.mesh",
        "drone_id": "data/entities/defender_drone.entity", "drones_to_spawn": 5, "drone_impulse": [10, 10],
        "drone_wait": [5, 5], "enable_shield_at_hp": [0.75]}}})");
    hitTo(0.6f);
    harness.step();
    const std::vector<glm::vec3>& directions = behaviour().getShield()->getLaunchDirections();
    ASSERT_EQ(directions.size(), 5u);
    for (std::size_t i = 0; i < directions.size(); ++i) {
        for (std::size_t j = i + 1; j < directions.size(); ++j) {
            // The dot of two unit directions is the cosine of the angle between them, about 0.8
            // for 37 degrees, so a smaller dot means drones further apart. The loops compare each
            // of the ten pairs once.
            EXPECT_LE(glm::dot(directions[i], directions[j]), AIDroneCarrier::Shield::kMaxDirectionDot) << i << ", " << j;
        }
    }
    // Each drone is kicked along its own direction.
    auto& physics = harness.world().physics<grelt::PhysicsComponentProcessor>();
    for (std::size_t i = 0; i < directions.size(); ++i) {
        // Drones and launch directions share an index: drone i left along direction i.
        const btRigidBody* body = physics.getBody(behaviour().getShield()->getDrones()[i]);
        ASSERT_NE(body, nullptr);
        const btVector3 v = body->getLinearVelocity();
        // Normalising takes the strength of the kick out of the comparison; a dot above 0.99 is
        // within about 8 degrees.
        EXPECT_GT(glm::dot(glm::normalize(glm::vec3(v.x(), v.y(), v.z())), directions[i]), 0.99f) << i;
    }
}

// A drone that holds the shield must stay within the player's reach: shots
// meet the shield first, so one resting inside it would keep the carrier
// unbeatable. However weakly a drone is kicked, it holds its station outside
// the shield once it wakes, and keeps it when a ship pushes it in.
TEST_F(DroneCarrierTest, DronesKickedTooWeaklyToLeaveTheShieldHoldItFromOutside) {
    for (const char* impulse : {"[0, 0]", "[2, 2]", "[8, 8]"}) {
        SCOPED_TRACE(impulse);
        spawnCarrier(std::string(R"({"ai": {"shield_data": {"scale": [9, 9, 9],
            "shield_mesh": "data/meshes/shield.mesh", "drone_id": "data/entities/defender_drone.entity",
            "drones_to_spawn": 3, "drone_impulse": )") +
                     impulse + R"(, "drone_wait": [1.5, 1.5], "enable_shield_at_hp": [0.75]}}})");
        hitTo(0.6f);
        // 90 steps are 3 s at 30 a second, twice the drones' wait of 1.5 s, so all of them have
        // had time to wake.
        harness.step(90);
        const AIDroneCarrier::Shield* shield = behaviour().getShield();
        ASSERT_NE(shield, nullptr);
        ASSERT_EQ(shield->getDrones().size(), 3u);
        auto& graph = harness.world().sceneGraph();
        const glm::vec3 centre = graph.getWorldPosition(shield->getShieldEntity());
        for (const Entity drone : shield->getDrones()) {
            auto* defender =
                harness.processor<EntityControllerComponentProcessor>().getDroneDefender(drone, "DroneDefender");
            ASSERT_NE(defender, nullptr);
            // The distance below means something only for a drone that is awake, since one still
            // drifting from its kick holds no station.
            EXPECT_EQ(defender->getState(), DroneDefender::AWAKE);
            // The shield is scaled to 9, so 9.5 from its centre leaves a little room outside it.
            EXPECT_GT(glm::length(graph.getWorldPosition(drone) - centre), 9.5f);
        }
        // Rammed into the bubble, a drone is back at its station at once.
        for (const Entity drone : shield->getDrones()) graph.setPosition(drone, centre + glm::vec3(0, 2, 0));
        harness.step();
        for (const Entity drone : shield->getDrones()) {
            EXPECT_GT(glm::length(graph.getWorldPosition(drone) - centre), 9.5f) << "pushed in";
        }
        // Clears the carrier away, so the next impulse is tried on a new one with all its health.
        harness.world().destroyWithChildren(carrier);
        harness.step();
    }
}

TEST_F(DroneCarrierTest, BadShieldDataIsReportedOnceAndTheCarrierStaysBeatable) {
    struct Case {
        const char* what;
        const char* changes;
        const char* report;
        // A stage still starts at 0.75 (and ends at once without drones).
        Texts atFirstBlow;
        bool diesAtZero;
    };
    // Unsorted thresholds still work from the highest down, and with two stages left that carrier
    // may not die yet. A drone file that cannot be used gives a stage without drones, which starts
    // and ends in one step; as the only stage it leaves the carrier free to die.
    const Case cases[] = {
        {"no shield data", R"({"ai": {"shield_data": null}})", "no \"shield_data\"", Texts{}, true},
        {"unsorted thresholds",
         R"({"ai": {"shield_data": {"scale": [9, 9, 9], "shield_mesh": "data/meshes/shield.mesh",
            "drone_id": "data/entities/defender_drone.entity", "drones_to_spawn": 1,
            "enable_shield_at_hp": [0.25, 0.75, 0.5]}}})",
         "not in descending order", Texts{kOn}, false},
        {"drone file missing",
         R"({"ai": {"shield_data": {"drone_id": "data/entities/no_such_drone.entity", "drones_to_spawn": 2,
            "enable_shield_at_hp": [0.75]}}})",
         "is not a loaded entity file", Texts{kOn, kOff}, true},
        {"drone file outside the data tree",
         R"({"ai": {"shield_data": {"drone_id": "../secret/drone.entity", "drones_to_spawn": 2,
            "enable_shield_at_hp": [0.75]}}})",
         "outside the data tree", Texts{kOn, kOff}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the carrier of the case before; in the first case the member is still an empty
        // handle.
        harness.world().destroyWithChildren(carrier);
        // The reports are written while the carrier is being set up, so the old ones must go
        // before the spawn for the count of one to hold.
        harness.loaderReports().clear();
        spawnCarrier(c.changes);
        ASSERT_EQ(harness.loaderReports().size(), 1u);
        EXPECT_NE(harness.loaderReports()[0].find(c.report), std::string::npos) << harness.loaderReports()[0];
        hitTo(0.6f);
        EXPECT_EQ(stepTexts(), c.atFirstBlow);
        // Without shield data no stage starts, and the health simply stays where the blow left it.
        if (!c.atFirstBlow.empty()) {
            EXPECT_FLOAT_EQ(health().getHealthPercent(carrier), 0.75f) << "the highest threshold goes first";
        }
        // Checked both ways: invulnerable while a shield is up, and vulnerable in every case that
        // has none. An invulnerable carrier without drones to destroy could not be beaten.
        EXPECT_EQ(health().isGodMode(carrier), behaviour().getShield() != nullptr)
            << "never invulnerable without a shield";
        EXPECT_EQ(health().getDestroyWhenNoHealth(carrier), c.diesAtZero);
    }
}

} // namespace
} // namespace zorva
