#include "game/state/MissionOutcome.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "StateFixture.h"
#include "game/app/Events.h"
#include "game/database/GameDatabase.h"
#include "game/database/MissionDescription.h"
#include "game/state/PlayerInventory.h"
#include "game/state/PlayerLevel.h"
#include "tests/support/RecordingGameFlow.h"

namespace zorva::testing {
namespace {

const grelt::Id kWonOre("ore");
const grelt::Id kWonMission("flamy_1");

class MissionOutcomeTest : public StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        loadData();
        services_.flow = &flow_;
        newGame();
    }

    MissionOutcome outcome(bool won) {
        MissionResult result;
        result.won = won;
        result.loot.addItem(kWonOre, 3);
        result.xp = 40;
        result.soft = 250;
        return MissionOutcome(database().findMission(kWonMission), result);
    }

    test::RecordingGameFlow flow_;
};

// However often it is asked for (the level left, the run ended, the
// mission-complete scene), a won mission is paid once and saved once.
TEST_F(MissionOutcomeTest, AWonMissionIsWrittenAndSavedOnceHoweverOftenItIsApplied) {
    GameState& state = *state_;
    const std::int32_t xp = state.m_level->getExperience();
    MissionOutcome won = outcome(true);
    EXPECT_FALSE(won.isApplied());
    EXPECT_TRUE(won.apply(state));
    EXPECT_TRUE(won.isApplied());
    for (int again = 0; again < 2; ++again) EXPECT_FALSE(won.apply(state));
    EXPECT_TRUE(state.isMissionComplete(kWonMission));
    EXPECT_EQ(state.getCurrency(CurrencyKind::SOFT).getAmount(), 250);
    EXPECT_EQ(state.m_level->getExperience(), xp + 40);
    EXPECT_EQ(state.m_playerInventory->m_otherItems.getItemCount(kWonOre), 3);
    EXPECT_EQ(flow_.saves, 1);
    EXPECT_EQ(flow_.toldSaves, 1) << "a failed save of a win is told";
}

// A win whose record cannot be written stays won: it is not taken back, and
// goes with the next save that can be written.
TEST_F(MissionOutcomeTest, AWinWhoseRecordCannotBeWrittenStaysInTheState) {
    GameState& state = *state_;
    flow_.writes = false;
    MissionOutcome won = outcome(true);
    EXPECT_TRUE(won.apply(state));
    EXPECT_TRUE(state.isMissionComplete(kWonMission));
    EXPECT_EQ(state.getCurrency(CurrencyKind::SOFT).getAmount(), 250);
    EXPECT_EQ(flow_.toldSaves, 1);
    EXPECT_FALSE(won.apply(state)) << "and is not written twice";
    EXPECT_EQ(flow_.saves, 1);
}

// Memory running out while the win is written (here in a handler of the
// currency's gain) leaves the state as it was; applied again, the win is
// paid once. A save cut short is made again by the next apply.
TEST_F(MissionOutcomeTest, AWinCutShortIsPaidOnceWhenAppliedAgain) {
    GameState& state = *state_;
    const Json::Value before = savedDocument(state);
    int throws = 1;
    EventBus::Subscription failing = bus_.subscribe<events::EarnedCurrency>([&](const events::EarnedCurrency&) {
        if (throws-- > 0) throw std::bad_alloc();
    });
    MissionOutcome won = outcome(true);
    EXPECT_THROW(won.apply(state), std::bad_alloc);
    EXPECT_FALSE(won.isApplied());
    EXPECT_EQ(savedDocument(state), before) << "nothing of it stays";
    EXPECT_EQ(flow_.saves, 0);

    flow_.onSave = [&] { throw std::bad_alloc(); };
    EXPECT_THROW(won.apply(state), std::bad_alloc);
    EXPECT_TRUE(won.isApplied());
    flow_.onSave = nullptr;
    EXPECT_FALSE(won.apply(state)) << "applied already: only saved again";
    EXPECT_EQ(flow_.saves, 2);
    EXPECT_FALSE(won.apply(state));
    EXPECT_EQ(flow_.saves, 2);
    EXPECT_EQ(state.getCurrency(CurrencyKind::SOFT).getAmount(), 250);
    EXPECT_EQ(state.m_playerInventory->m_otherItems.getItemCount(kWonOre), 3);
}

TEST_F(MissionOutcomeTest, ALostMissionChangesAndSavesNothing) {
    GameState& state = *state_;
    const Json::Value before = savedDocument(state);
    MissionOutcome lost = outcome(false);
    EXPECT_TRUE(lost.apply(state));
    EXPECT_FALSE(lost.apply(state));
    EXPECT_EQ(savedDocument(state), before);
    EXPECT_FALSE(state.isMissionComplete(kWonMission));
    EXPECT_EQ(flow_.saves, 0);
}

} // namespace
} // namespace zorva::testing
