#include "game/state/MissionOutcome.h"

#include <gtest/gtest.h>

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
        Inventory loot;
        loot.addItem(kWonOre, 3);
        return MissionOutcome(database().findMission(kWonMission), won, loot, 40, 250, {});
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
