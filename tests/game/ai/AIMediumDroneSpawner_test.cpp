/*
 * Runs a drone spawner in a full game harness and counts the drones it puts into the world, frame
 * by frame. The fixture builds a spawner from a sample file with a few JSON values replaced, steps
 * the world, then compares the live drones with the spawner's own launch total. A launch is
 * decided in one update and carried out later, so the expected frames include that lag and the
 * order of steps, destructions and checks matters. The last test goes without the fixture and
 * swaps the launch service to let spawners multiply.
 */
#include "game/ai/AIMediumDroneSpawner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <json/value.h>

#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "engine/world/WorldFileLoader.h"
#include "tests/game/ai/DroneFixture.h"

namespace zorva {
namespace {

using grelt::Entity;

class DroneSpawnerTest : public ::testing::Test {
public:
    DroneSpawnerTest() : harness(drone_fixture::options()) { ai = &harness.addAiProcessor(); }

    // The sample spawner ("dronesBudget" 3, "spawnCount" [2, 2]) with its
    // spawn timeout and activation delay replaced.
    void spawnSpawner(const char* spawnTimeout, const char* activateTimeout) {
        // Both timeouts are pasted in as JSON text, so callers pass a whole range such as "[0,
        // 0]"; equal ends leave no spread, which the exact frame counts below rely on. The final
        // "}}}" closes spawner_data, ai and the root object.
        const std::string changes = std::string(R"({"ai": {"spawner_data": {
            "drone_entity_id": "data/entities/small_drone.entity", "spawnCount": [2, 2],
            "impulseMagn": [3, 3], "torqueMagn": [0.5, 0.5], "dronesBudget": 3, "spawnTimeout": )") +
                                    spawnTimeout + R"(, "activateTimeout": )" + activateTimeout + "}}}";
        spawner = harness.world().spawnFromJson(
            ai_fixture::changedDescription(harness, drone_fixture::kSpawnerFile, changes));
    }
    // Needs a spawner that has already been spawned and has a behaviour, since the pointer is
    // dereferenced unchecked. A behaviour of another type makes the reference cast throw
    // std::bad_cast.
    AIMediumDroneSpawner& behaviour() { return dynamic_cast<AIMediumDroneSpawner&>(*ai->getBehaviour(spawner)); }
    std::vector<Entity> drones() { return drone_fixture::liveNamed(harness, "small_drone"); }

    test::GameplayHarness harness;
    AIComponentProcessor* ai = nullptr;
    Entity spawner;
};

TEST_F(DroneSpawnerTest, WavesWaitForEveryEarlierDroneAndTheBudgetIsOvershotOnceByAWholeWave) {
    spawnSpawner("[0, 0]", "[10, 10]");
    struct Frame {
        int frame;
        std::size_t dronesInWorld;
        std::int32_t totalLaunched;
    };
    // A zero timeout decides one launch per update; each launch runs two
    // time-manager updates after its decision and only then is counted.
    const Frame firstWave[] = {{1, 0, 0}, {2, 0, 0}, {3, 1, 1}, {4, 2, 2}, {5, 2, 2}, {12, 2, 2}};
    // Steps add up across rows, so frames must stay in ascending order. The launch decided in
    // frame 1 shows at frame 3 and the one decided in frame 2 at frame 4; the jump from 5 to 12
    // shows that no further wave starts while both drones live.
    for (const Frame& f : firstWave) {
        while (harness.frame() < f.frame) {
            harness.step();
        }
        EXPECT_EQ(drones().size(), f.dronesInWorld) << "frame " << f.frame;
        EXPECT_EQ(behaviour().getTotalLaunched(), f.totalLaunched) << "frame " << f.frame;
    }
    // One drone reported destroyed, the other removed without a word: the
    // second wave starts once both are gone, though two of three are spent.
    std::vector<Entity> first = drones();
    ASSERT_EQ(first.size(), 2u);
    // The event goes out while the drone still exists, and the removal follows. The second drone
    // gets no event, so the spawner has to notice both kinds of loss.
    publish(events::NpcShipWillBeDestroyed{first[0], glm::vec3(0.0f), true});
    harness.world().destroyWithChildren(first[0]);
    harness.step(5);
    EXPECT_EQ(drones().size(), 1u) << "one drone left holds the next wave";
    harness.world().destroyWithChildren(first[1]);
    harness.step(6);
    EXPECT_EQ(drones().size(), 2u);
    // The budget is compared when a wave starts, not at each launch: 2 launched is below 3, so a
    // wave of 2 begins and the total ends at 4.
    EXPECT_EQ(behaviour().getTotalLaunched(), 4) << "a wave started at 2 of 3 launches in full";

    for (const Entity drone : drones()) {
        harness.world().destroyWithChildren(drone);
    }
    // Far longer than the 6 frames the second wave was given, so a third wave would have shown up
    // by now.
    harness.step(30);
    EXPECT_TRUE(drones().empty()) << "past the budget no wave starts";
    EXPECT_EQ(behaviour().getTotalLaunched(), 4);
}

TEST_F(DroneSpawnerTest, ALaunchedDroneStaysOffUntilItsDelayEndsThenFliesAtItsDefaultThrust) {
    spawnSpawner("[0, 0]", "[1, 1]");
    harness.step(3);
    const std::vector<Entity> launched = drones();
    ASSERT_EQ(launched.size(), 1u);
    const Entity drone = launched[0];
    auto& movement = harness.processor<ShipMovementComponentProcessor>();
    // Launched at the end of frame 2's time-manager update... its delay of
    // one second ends 30 frames later.
    for (int i = 0; i < 28; ++i) {
        // Checked before each step, so the loop covers frames 3 to 30 and leaves the harness at
        // frame 31. The three steps after it reach frame 34, past the end of the delay.
        ASSERT_FALSE(ai->isActive(drone)) << "frame " << harness.frame();
        ASSERT_FLOAT_EQ(movement.getThrust(drone), 0.0f) << "frame " << harness.frame();
        harness.step();
    }
    harness.step(3);
    EXPECT_TRUE(ai->isActive(drone));
    EXPECT_FLOAT_EQ(movement.getThrust(drone), 12.0f);
    EXPECT_GT(glm::length(movement.getLinearVelocity(drone)), 0.0f) << "it was kicked out";
}

TEST_F(DroneSpawnerTest, ALaunchWhoseSpawnerIsGoneBeforeItRunsIsDropped) {
    spawnSpawner("[0, 0]", "[1, 1]");
    // After two frames two launches are decided but neither has run. They would come due in frames
    // 3 and 4, which the four steps after the removal cover.
    harness.step(2);
    harness.world().destroyWithChildren(spawner);
    harness.step(4);
    EXPECT_TRUE(drones().empty()) << "no drone appears after its spawner is gone";
}

TEST_F(DroneSpawnerTest, AMissingOrForeignDroneFileIsReportedOnceAndLaunchesNothing) {
    const char* const files[] = {"data/entities/no_such_drone.entity", "/etc/drone.entity"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        // Cleared on each pass so that the single report expected below belongs to this file
        // alone. Ten steps give a repeated report time to appear.
        harness.loaderReports().clear();
        spawner = harness.world().spawnFromJson(ai_fixture::changedDescription(
            harness, drone_fixture::kSpawnerFile,
            std::string(R"({"ai": {"spawner_data": {"spawnCount": [2, 2], "dronesBudget": 3, "drone_entity_id": ")") +
                file + "\"}}}"));
        harness.step(10);
        EXPECT_EQ(harness.loaderReports().size(), 1u);
        EXPECT_TRUE(harness.world().alive(spawner));
        EXPECT_EQ(behaviour().getTotalLaunched(), 0);
        // Removed before the next pass, so the old spawner can't add reports to the next file's
        // count.
        harness.world().destroyWithChildren(spawner);
    }
}

// A spawner whose drone is itself, launching at every update, fills the
// world only up to its one entity ceiling (the one scripts' spawns stop
// at), told in one line, and the game plays on. The level's launch hook
// makes each drone a copy of the spawner (bodiless, so that thousands of
// them cost no collisions).
TEST(DroneSpawnerCeiling, ASelfSpawningSpawnerStopsAtTheWorldsEntityCeiling) {
    test::GameplayHarness harness(drone_fixture::options());
    harness.addAiProcessor();
    Json::Value self = ai_fixture::changedDescription(harness, drone_fixture::kSpawnerFile, R"({"ai": {"spawner_data": {
        "drone_entity_id": "data/entities/medium_drone_spawner.entity", "spawnCount": [50, 50],
        "impulseMagn": [0, 0], "torqueMagn": [0, 0], "spawnTimeout": [0, 0], "activateTimeout": [0, 0],
        "dronesBudget": 100000}}})");
    self.removeMember("children");
    Json::Value kept(Json::arrayValue);
    // The kept components are gathered in a separate array and assigned after the loop, because
    // changing the array while walking it would upset the iteration.
    for (const Json::Value& component : self["components"]) {
        const std::string type = component["type"].asString();
        if (type != "physics" && type != "mesh" && type != "weapon" && type != "visuals") kept.append(component);
    }
    self["components"] = kept;
    GameServices table = services();
    // The requested file and both vectors are ignored; each launch spawns from the edited
    // description. It is captured by reference, so it must outlive the installed table, which its
    // earlier declaration ensures.
    table.newEnemyNpcShip = [&self](grelt::World& world, const char*, const glm::vec3&, const glm::vec3&) {
        return world.spawnFromJson(self);
    };
    ScopedGameServices launches(table);
    ASSERT_TRUE(harness.world().alive(harness.world().spawnFromJson(self)));
    ::testing::internal::CaptureStderr();
    std::int32_t most = 0;
    // Each copy launches copies in turn, so the count grows ever faster. The frame limit ends the
    // loop if the ceiling is never reached, and the check on the peak then fails.
    for (int frame = 0; frame < 200 && most < grelt::kMaxScriptedEntities; ++frame) {
        harness.step();
        most = std::max(most, harness.world().getEntitiesCount());
    }
    // Goes on stepping at the ceiling, so that an overshoot would raise the peak.
    harness.step(5);
    most = std::max(most, harness.world().getEntitiesCount());
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(most, grelt::kMaxScriptedEntities);
    const std::string line = "zorva: the world holds " + std::to_string(grelt::kMaxScriptedEntities) +
                             " entities, the most it may be filled with (" +
                             std::to_string(grelt::kMaxScriptedEntities) +
                             "); the ships' own launches are refused until it holds fewer\n";
    EXPECT_NE(told.find(line), std::string::npos) << told.substr(0, 2000);
    // Equal first and last positions mean one occurrence. Both would also be equal if the line
    // were absent, which the check before this rules out.
    EXPECT_EQ(told.find(line), told.rfind(line)) << "told once";
}

} // namespace
} // namespace zorva
