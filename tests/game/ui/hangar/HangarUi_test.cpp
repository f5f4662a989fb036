#include "game/ui/hangar/HangarUi.h"

#include <memory>

#include "game/state/GameState.h"
#include "game/state/PlayerProgressState.h"
#include "game/ui/common/ReviewPromptPopup.h"
#include "game/ui/hangar/BonusPopup.h"
#include "game/ui/hangar/HangarHost.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

struct NoHangar : HangarHost {
    void showLootBoxAnimation(const DailyRewardData&) override {}
    const std::vector<grelt::Id>& getShips() const override { return ships; }
    int getCurrentShipIndex() const override { return 0; }
    std::vector<grelt::Id> ships;
};

using HangarUiTest = MenuTest;

TEST_F(HangarUiTest, PendingBonusesOpenOneAfterTheOtherHalfASecondIn) {
    // Kinds 2 and 3 have no review prompt of their own.
    state->m_playerProgressState->bonusQueue = {2, 3};
    NoHangar hangar;
    HangarUi ui(&hangar);
    frames(12);
    ASSERT_EQ(all<BonusPopup>().size(), 1u);
    frames(10);
    tapOn(byId(all<BonusPopup>()[0], "btn_collect"));
    frames(3);
    ASSERT_EQ(all<BonusPopup>().size(), 1u) << "the second one follows";
    frames(10);  // it has slid in
    tapOn(byId(all<BonusPopup>()[0], "btn_collect"));
    frames(20);
    EXPECT_TRUE(all<BonusPopup>().empty()) << "nothing more is pending";
    EXPECT_TRUE(state->m_playerProgressState->bonusQueue.empty());
}

TEST_F(HangarUiTest, EveryFifthFreeHuntTriesTheReviewPrompt) {
    struct Case {
        int hunts;
        bool prompt;
    };
    for (const Case c : {Case{4, false}, Case{5, true}, Case{6, false}, Case{10, true}}) {
        state = std::make_unique<GameState>();
        state->initNewGame();
        installed.gameState = state.get();
        state->m_freeHuntCounter = c.hunts;
        state->m_freeHuntJustWon = true;
        NoHangar hangar;
        {
            HangarUi ui(&hangar);
            frames(12);
            EXPECT_EQ(!all<ReviewPromptPopup>().empty(), c.prompt) << c.hunts;
            EXPECT_FALSE(state->m_freeHuntJustWon) << c.hunts;
        }
        grelt::svc().guiManager().replaceRoot();
    }
}

} // namespace
} // namespace zorva::test
