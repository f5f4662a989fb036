/*
 * Runs HangarUi against a stub host and checks which windows it brings up by itself: the ships
 * view hint, queued bonuses, the review prompt and a waiting story dialogue. Each test prepares
 * the game state first, builds the HangarUi, advances a number of frames and then looks for open
 * windows by type. The tests that loop over cases keep the HangarUi in an inner scope and replace
 * the GUI root after it is destroyed, so that windows left from one case are not found in the
 * next.
 */
#include "game/ui/hangar/HangarUi.h"

#include <filesystem>
#include <memory>

#include "game/online/SocialGamingHelpers.h"
#include "game/state/GameState.h"
#include "game/state/NarrativeState.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/Tutorial.h"
#include "game/ui/common/ReviewPromptPopup.h"
#include "game/ui/hangar/BonusPopup.h"
#include "game/ui/hangar/HangarHost.h"
#include "game/ui/common/GameOutro.h"
#include "game/ui/narrative/NarrativeFullScreenWindow.h"
#include "os/GameCenter.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

// Host whose actions do nothing, so whatever opens in a test comes from the HangarUi. The loot box
// callback is dropped without being called. The host is declared before the HangarUi that points
// to it and so outlives it.
struct NoHangar : HangarHost {
    grelt::World* getWorld() const override { return grelt::svc().world(); }
    void showLootBoxAnimation(const DailyRewardData&, std::function<void()>) override {}
    const std::vector<grelt::Id>& getShips() const override { return ships; }
    int getCurrentShipIndex() const override { return 0; }
    void showCloseUp(HangarCloseUp) override {}
    void leaveForMainMenu() override {}
    void openShipsView() override {}
    void closeShipsView() override {}
    void browseShips(int) override {}
    void showShipPreview() override {}
    void leaveForGalaxyMap() override {}
    std::vector<grelt::Id> ships;
};

using HangarUiTest = MenuTest;

// Opening the ships view queues its hint and shows it at the next update;
// a second press while it is open pushes nothing and queues nothing.
TEST_F(HangarUiTest, TheShipsViewShowsItsHintTheFirstTimeItOpens) {
    std::vector<grelt::Id> shown;
    installed.tutorialStage = [&shown](grelt::Id stage) { shown.push_back(stage); };
    const grelt::Id shipsList("TUTORIAL_STAGE_SHIPS_LIST");
    NoHangar hangar;
    // The host reports ship index 0, so the list needs an entry there.
    hangar.ships = {state->getPlayerShip()};
    HangarUi ui(&hangar);
    frames(2);
    ui.openShipsView(state->getPlayerShip());
    ui.openShipsView(state->getPlayerShip());
    EXPECT_TRUE(shown.empty()) << "it waits for the next update";
    ASSERT_EQ(state->m_tutorial->getQueue().size(), 1u);
    frames(2);
    EXPECT_EQ(shown, std::vector<grelt::Id>{shipsList});
    EXPECT_TRUE(state->m_tutorial->isStageCompleted(shipsList));
    EXPECT_TRUE(state->m_tutorial->getQueue().empty());

    // The stage is completed by now, so a real second opening, after a close and 30 frames, must
    // neither queue the hint nor show it.
    ui.closeShipsView();
    frames(30);
    ui.openShipsView(state->getPlayerShip());
    frames(2);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(state->m_tutorial->getQueue().empty());
}

TEST_F(HangarUiTest, PendingBonusesOpenOneAfterTheOtherHalfASecondIn) {
    // Kinds 2 and 3 have no review prompt of their own.
    state->m_playerProgressState->bonusQueue = {2, 3};
    NoHangar hangar;
    HangarUi ui(&hangar);
    frames(12);
    // Two bonuses are queued but a single popup is up: the second has to wait until the first is
    // collected.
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

// The prompt is due when the counter is a multiple of five: 4 and 6 give none, 5 and 10 do. The
// just-won flag is cleared in all four cases, prompt or not.
TEST_F(HangarUiTest, EveryFifthFreeHuntTriesTheReviewPrompt) {
    struct Case {
        int hunts;
        bool prompt;
    };
    for (const Case c : {Case{4, false}, Case{5, true}, Case{6, false}, Case{10, true}}) {
        state = std::make_unique<GameState>();
        state->initNewGame();
        // The assignment above destroyed the previous GameState, so the installed pointer has to
        // be moved to the new one before a HangarUi is built.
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

// A story dialogue open as the hangar starts holds the pending bonus back
// until it closes. The story's last one ends the game instead: the
// achievement, the outro and no bonus; any other lets the bonus follow.
TEST_F(HangarUiTest, TheStorysLastDialogueFinishesTheGameAndOpensNoBonus) {
    struct Case {
        const char* dialogue;
        bool finishesTheGame;
    };
    const std::string finished = SocialGamingHelpers::getIdentifierPrefix() + ".ach_game_complete";
    for (const Case c : {Case{"dlg_flamy_outpost", false}, Case{"ss_cloudy_after_mission_7", true}}) {
        SCOPED_TRACE(c.dialogue);
        // The achievements live in a file that outlasts a case, so an old record has to go or it
        // would be counted as this case's result.
        std::filesystem::remove(os::GameCenter::defaultRecordFile());
        state->m_playerProgressState->bonusQueue = {2};
        state->m_narrativeState->m_hangarNarrative = grelt::Id(c.dialogue);
        // Installs the real window's opener, so the dialogue can be counted and tapped.
        installed.narrativeWindow = &NarrativeFullScreenWindow::open;
        NoHangar hangar;
        {
            HangarUi ui(&hangar);
            frames(20);
            ASSERT_EQ(all<NarrativeFullScreenWindow>().size(), 1u) << "the pending dialogue opens";
            ASSERT_TRUE(all<BonusPopup>().empty()) << "the bonus waits for the dialogue";
            // Through every line: a tap once each line has typed itself out.
            for (int taps = 0; taps < 20 && !all<NarrativeFullScreenWindow>().empty(); ++taps) {
                tap(kWidth / 2, kHeight / 3);
                frames(25);
            }
            // After 20 taps the loop gives up, so a dialogue that never closes fails here instead
            // of hanging the test.
            ASSERT_TRUE(all<NarrativeFullScreenWindow>().empty());
            frames(12);
            // Read through a new GameCenter on the same file, which shows what was recorded there.
            const auto achievements = os::GameCenter(os::GameCenter::defaultRecordFile()).achievements();
            EXPECT_EQ(achievements.count(finished), c.finishesTheGame ? 1u : 0u);
            EXPECT_EQ(all<GameOutro>().size(), c.finishesTheGame ? 1u : 0u);
            EXPECT_EQ(all<BonusPopup>().size(), c.finishesTheGame ? 0u : 1u);
        }
        grelt::svc().guiManager().replaceRoot();
    }
}

} // namespace
} // namespace zorva::test
