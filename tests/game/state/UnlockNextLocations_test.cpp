/*
 * Runs unlockNextLocations() against a small galaxy map and compares its return value, the
 * unlocked systems in the game state and the events sent on the bus. The function takes no
 * argument and works from the current state, so a case first opens systems, completes missions and
 * travels to the location, and only then makes the call. A last test makes the call with no game
 * started.
 */
#include "game/state/UnlockNextLocations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StateFixture.h"
#include "game/app/Events.h"
#include "game/app/GlobalIds.h"
#include "game/database/GameDatabase.h"
#include "game/database/MissionDescription.h"

namespace zorva::testing {
namespace {

// "ss_quiet" has no main mission, so it is always complete; "ss_flamy" is
// complete once both of its main missions are.
constexpr const char* kGalaxyMap = R"({"solar_systems": [
    {"name": "ss_flamy", "texture": "t", "unlocks": ["ss_big_planet"]},
    {"name": "ss_quiet", "texture": "t", "unlocks": ["a", "b"]},
    {"name": "ss_quiet", "texture": "t", "unlocks": ["c"]},
    {"name": "ss_empty", "texture": "t", "unlocks": []}
]})";

class UnlockNextLocationsTest : public StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        // The map has to be written before loadData() runs, or the cases would not see these
        // systems.
        files_.write("data/configs/galaxy_map.json", kGalaxyMap);
        loadData();
    }
};

struct Case {
    const char* name;
    const char* location;
    bool flamyDone;
    std::vector<const char*> unlockedBefore;
    const char* expected;
    std::vector<const char*> unlockedNow;
};

// The returned id is the first system newly opened, while the events name all of them in map
// order: with both locked, "a" is returned and "a", "b" are announced. "ss_quiet" is listed twice
// and "c" is never expected, so its first entry is the one that counts.
TEST_F(UnlockNextLocationsTest, OpensTheLockedSystemsOfACompletedLocation) {
    const Case cases[] = {
        {"one of two still locked", "ss_quiet", false, {"b"}, "a", {"a"}},
        {"both locked", "ss_quiet", false, {}, "a", {"a", "b"}},
        {"all open already", "ss_quiet", false, {"a", "b"}, "", {}},
        {"incomplete location", "ss_flamy", false, {}, "", {}},
        {"flamy completed", "ss_flamy", true, {}, "ss_big_planet", {"ss_big_planet"}},
        {"flamy completed, next open", "ss_flamy", true, {"ss_big_planet"}, "", {}},
        {"empty unlock list", "ss_empty", false, {}, "", {}},
        {"no galaxy-map entry", "ss_unknown", false, {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameState& state = newGame();
        for (const char* open : c.unlockedBefore) state.unlockSolarSystem(grelt::Id(open));
        if (c.flamyDone) {
            for (const char* id : {"flamy_1", "flamy_2"})
                state.markMissionComplete(*database().getMission(SS_FLAMY, grelt::Id(id)));
        }
        state.travelToSolarSystem(grelt::Id(c.location));
        const std::size_t openBefore = state.m_unlockedSolarSystems.size();

        // The logs are created after the preparation, so they hold only what the call itself
        // sends.
        EventLog<events::LocationUnlocked> unlocked(bus_);
        EventLog<events::LocationCompleted> completed(bus_);
        EventLog<events::SimpleEvent> simple(bus_);
        const grelt::Id announced = unlockNextLocations();

        EXPECT_EQ(announced, grelt::Id(c.expected));
        std::vector<grelt::Id> heard;
        for (const auto& e : unlocked.events) heard.push_back(e.location);
        std::vector<grelt::Id> expectedUnlocks;
        for (const char* id : c.unlockedNow) expectedUnlocks.push_back(grelt::Id(id));
        EXPECT_EQ(heard, expectedUnlocks);
        // The size check also catches a system opened without an event.
        EXPECT_EQ(state.m_unlockedSolarSystems.size(), openBefore + expectedUnlocks.size());

        const bool opened = !expectedUnlocks.empty();
        // One completion event goes out however many systems open, and none when nothing new
        // opens, even if the location is complete.
        ASSERT_EQ(completed.events.size(), opened ? 1u : 0u);
        if (opened) {
            EXPECT_EQ(completed.events[0].location, grelt::Id(c.location));
        }
        // Completing "ss_flamy" is not enough for the free hunt: with "ss_big_planet" already open
        // the flag stays false and event 38 is not sent.
        const bool freeHunt = opened && std::string(c.location) == "ss_flamy";
        EXPECT_EQ(state.m_freehuntUnlocked, freeHunt);
        std::vector<std::int32_t> ids;
        for (const auto& e : simple.events) ids.push_back(e.id);
        EXPECT_EQ(ids, freeHunt ? std::vector<std::int32_t>{38} : std::vector<std::int32_t>{});
    }
}

// No newGame() comes first here, so the call must return a default id and send no completion
// event.
TEST_F(UnlockNextLocationsTest, WithoutAGameStateNothingOpens) {
    EventLog<events::LocationCompleted> completed(bus_);
    EXPECT_EQ(unlockNextLocations(), grelt::Id());
    EXPECT_TRUE(completed.events.empty());
}

} // namespace
} // namespace zorva::testing
