/*
 * Checks which dialogue waits for the player in the hangar after a mission. NarrativeState hears
 * of a mission's end through the event bus, takes the dialogue from the mission's script data and
 * keeps it in m_hangarNarrative until it is shown. The tests publish the event themselves, then
 * cover saving, showing and the shipped dialogues.
 */
#include "game/state/NarrativeState.h"

#include <gtest/gtest.h>

#include "game/database/GameDatabase.h"
#include "game/database/MissionDescription.h"
#include "game/database/NarrativeTable.h"
#include "game/state/GameState.h"
#include "game/app/Events.h"
#include "StateFixture.h"

namespace zorva::testing {
namespace {

class NarrativeStateTest : public StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        // Mission 0 gets a dialogue plus a function that returns g_pick, and mission 1 an empty
        // narrative table. The global lets a test change the function's answer without loading the
        // data again.
        loadData(R"(
g_pick <- null;
g_missions.ss_flamy[0].narrative <- { hangar_on_complete = "dlg_a",
                                      function hangar_on_complete_evaluate() { return g_pick; } };
g_missions.ss_flamy[1].narrative <- {};
)");
    }
    std::shared_ptr<const MissionDescription> mission(std::size_t index) {
        return (*database().getMissions(grelt::Id("ss_flamy")))[index];
    }
    // The value is pasted in as script source, so a string must bring its own quotes.
    void pick(const char* value) { run(std::string("g_pick <- ") + value + ";"); }
};

TEST_F(NarrativeStateTest, AWonMissionNamesTheNextDialogueAndItsFunctionMayOverrideIt) {
    NarrativeState state;
    struct Case {
        const char* pick;
        bool won;
        std::size_t mission;
        grelt::Id before;
        grelt::Id after;
    };
    // Only a string from the function replaces dlg_a; null and 12 leave it. A lost mission, or one
    // that names no dialogue, keeps what was waiting before.
    const Case cases[] = {
        {"null", true, 0, grelt::Id(), grelt::Id("dlg_a")},
        {"\"dlg_b\"", true, 0, grelt::Id(), grelt::Id("dlg_b")},
        {"12", true, 0, grelt::Id(), grelt::Id("dlg_a")},
        {"\"dlg_b\"", false, 0, grelt::Id("old"), grelt::Id("old")},
        {"null", true, 1, grelt::Id("old"), grelt::Id("old")},
        {"null", true, 2, grelt::Id("old"), grelt::Id("old")},
    };
    for (const Case& c : cases) {
        pick(c.pick);
        state.m_hangarNarrative = c.before;
        // The state is not called directly: it has to pick the event up from the bus.
        bus_.publish(events::MissionComplete{mission(c.mission), c.won});
        EXPECT_EQ(state.m_hangarNarrative, c.after) << c.pick << " mission " << c.mission << " won " << c.won;
    }
}

TEST_F(NarrativeStateTest, NothingPendingIsSavedAsNullAndShownOnce) {
    NarrativeState state;
    EXPECT_TRUE(state.toJson().isNull());
    NarrativeState restored;
    // A null value, as saved when nothing waits, must load as an empty id.
    restored.fromJson(Json::Value());
    EXPECT_TRUE(restored.m_hangarNarrative.empty());

    int shown = 0;
    const auto present = [&](grelt::Id dialogue) {
        ++shown;
        EXPECT_EQ(dialogue, grelt::Id("dlg_a"));
    };
    restored.showPendingNarrative(present);
    EXPECT_EQ(shown, 0);

    state.m_hangarNarrative = grelt::Id("dlg_a");
    const Json::Value saved = state.toJson();
    EXPECT_EQ(saved["m_hangarNarrative"].asString(), grelt::Id("dlg_a").toString());
    restored.fromJson(saved);
    // The first call presents the dialogue and clears it, so the second finds nothing and the
    // counter stays at 1.
    restored.showPendingNarrative(present);
    restored.showPendingNarrative(present);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(restored.m_hangarNarrative.empty());
}

TEST_F(ShippedDataFixture, TheSampleMissionsLeadToDialoguesTheNarrativeFilesHold) {
    NarrativeState state;
    const GameDatabase& database = *services_.database;
    for (const auto& [location, index, dialogue] :
         {std::tuple{"ss_flamy", 0, "ss_flamy_after_mission_1"}, std::tuple{"ss_big_planet", 0, "dlg_big_planet_relay"}}) {
        // Each win overwrites the dialogue left by the one before, so one state serves both
        // missions.
        bus_.publish(events::MissionComplete{(*database.getMissions(grelt::Id(location)))[index], true});
        EXPECT_EQ(state.m_hangarNarrative, grelt::Id(dialogue));
        const auto* lines = database.getNarrative()->find(state.m_hangarNarrative);
        ASSERT_NE(lines, nullptr) << dialogue;
        EXPECT_FALSE(lines->empty());
    }
    // Looked up directly, as neither of the two missions above leads to it.
    EXPECT_NE(database.getNarrative()->find(grelt::Id("dlg_big_planet_all_clear")), nullptr);
}

} // namespace
} // namespace zorva::testing
