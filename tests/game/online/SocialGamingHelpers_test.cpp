/*
 * Tests the way from the game's achievement and leaderboard names to the Game Center record and
 * back, and the rule for opening the leaderboards. The record tests work on a real record file:
 * one reports through the helpers and reads the file, the other fills the file and reads it
 * through the helpers. The leaderboard tests replace the platform's presenters with ones that take
 * notes, so the order of popup and screen can be checked.
 */
#include "game/online/SocialGamingHelpers.h"

#include "game/online/PlatformHooks.h"

#include "OnlineTestSupport.h"
#include "game/app/GameServices.h"
#include "game/online/PlatformServices.h"
#include "game/state/GameState.h"
#include "game/state/PlayerProgressState.h"
#include "os/GameCenter.h"

#include <gtest/gtest.h>

namespace zorva {
namespace {

TEST(SocialGamingHelpers, OnlyTheRegisteredNamesReachTheGameCenterRecord) {
    // Gives the test a record of its own: the next test starts with an empty one although this
    // test writes several entries.
    test::ScopedProfileFolder profile;
    const grelt::Id allAchievements[] = {
        ACHIEVEMENT_CRAFT_VERTEX,          ACHIEVEMENT_CRAFT_TORNADOX,      ACHIEVEMENT_CRAFT_SUPERNOVAX,
        ACHIEVEMENT_CRAFT_AVALON,          ACHIEVEMENT_FINISH_GAME,         ACHIEVEMENT_COMPLETE_FLAMY,
        ACHIEVEMENT_COMPLETE_BIG_PLANET,   ACHIEVEMENT_COMPLETE_FOGGY,      ACHIEVEMENT_COMPLETE_COLD,
        ACHIEVEMENT_COMPLETE_CLOUDY,       ACHIEVEMENT_COMPLETE_DAAR_COLONY, ACHIEVEMENT_KILLER,
        ACHIEVEMENT_CAPITAL_SHIP_KILLER,   ACHIEVEMENT_MILLIONAIRE,         ACHIEVEMENT_GEOLOGIST,
        ACHIEVEMENT_MAX_OUT_SHIP,          ACHIEVEMENT_PANOPLIED,           ACHIEVEMENT_DESTROY_ALL_ASTEROIDS_ON_MINING_FIELD,
        LEADERBOARD_FLAMY,
    };
    // Each name is both unlocked and incremented, a leaderboard's name among them. Four of the
    // names are in the record afterwards, still at 100.0 after the increment.
    for (const grelt::Id name : allAchievements) {
        SocialGamingHelpers::unlockAchievement(name);
        SocialGamingHelpers::incrementAchievement(name, 1);
    }
    // The last two rows, an empty name and an achievement's name, are no leaderboards, so the
    // scores 600 and 700 must leave no entry.
    const std::pair<grelt::Id, std::int32_t> scores[] = {
        {LEADERBOARD_FLAMY, 100}, {LEADERBOARD_BIG_PLANET, 200}, {LEADERBOARD_FOGGY, 300},
        {LEADERBOARD_COLD, 400},  {LEADERBOARD_CLOUDY, 500},     {grelt::Id(), 600},
        {ACHIEVEMENT_FINISH_GAME, 700},
    };
    for (const auto& [name, score] : scores) {
        SocialGamingHelpers::reportFreehuntScore(name, score);
    }

    const std::string prefix = SocialGamingHelpers::getIdentifierPrefix() + ".";
    // Opened after the reports, so it shows what reached the file and not what a helper holds in
    // memory.
    const os::GameCenter record(os::GameCenter::defaultRecordFile());
    EXPECT_EQ(record.achievements(), (std::map<std::string, double>{
                                         {prefix + "ach_craft_ss_vertex", 100.0},
                                         {prefix + "ach_craft_supernova_x", 100.0},
                                         {prefix + "ach_craft_tornado_x", 100.0},
                                         {prefix + "ach_game_complete", 100.0},
                                     }));
    EXPECT_EQ(record.scores(), (std::map<std::string, std::int64_t>{
                                   {prefix + "freehunt_bigplanet", 200},
                                   {prefix + "freehunt_cloudy", 500},
                                   {prefix + "freehunt_cold", 400},
                                   {prefix + "freehunt_flamy", 100},
                                   {prefix + "freehunt_foggy", 300},
                               }));
}

// The record read back by the game's names, in the tables' order rather
// than the identifiers', with what another application (or an older prefix)
// left there passed over: it has no name to be shown by.
TEST(SocialGamingHelpers, TheRecordReadsBackByNameInTheTablesOrder) {
    test::ScopedProfileFolder profile;
    EXPECT_TRUE(SocialGamingHelpers::recordedScores().empty());
    EXPECT_TRUE(SocialGamingHelpers::recordedAchievements().empty());
    os::GameCenter record(os::GameCenter::defaultRecordFile());
    std::string error;
    const std::string prefix = SocialGamingHelpers::getIdentifierPrefix() + ".";
    // Cold is reported before Flamy on purpose: the helpers must return Flamy first, so the order
    // of reporting plays no part.
    ASSERT_TRUE(record.reportScore(prefix + "freehunt_cold", 40, error)) << error;
    // Ends like a known board but has a foreign prefix. If only the ending were compared, this 7
    // would appear beside or instead of the 1200.
    ASSERT_TRUE(record.reportScore("com.another.game.freehunt_flamy", 7, error)) << error;
    ASSERT_TRUE(record.reportScore(prefix + "freehunt_flamy", 1200, error)) << error;
    ASSERT_TRUE(record.reportAchievement(prefix + "ach_game_complete", 100.0, error)) << error;
    ASSERT_TRUE(record.reportAchievement(prefix + "ach_craft_tornado_x", 44.5, error)) << error;
    // Has the right prefix but a name the game does not know, so it is passed over as well.
    ASSERT_TRUE(record.reportAchievement(prefix + "ach_unknown", 50.0, error)) << error;

    // Holds percentages and scores alike; a score such as 1200 is exact as a double.
    std::vector<std::pair<grelt::Id, double>> read;
    for (const auto& [board, score] : SocialGamingHelpers::recordedScores()) read.emplace_back(board, score);
    EXPECT_EQ(read, (std::vector<std::pair<grelt::Id, double>>{{LEADERBOARD_FLAMY, 1200}, {LEADERBOARD_COLD, 40}}));
    read.clear();
    for (const auto& [achievement, percent] : SocialGamingHelpers::recordedAchievements()) {
        read.emplace_back(achievement, percent);
    }
    EXPECT_EQ(read, (std::vector<std::pair<grelt::Id, double>>{{ACHIEVEMENT_CRAFT_TORNADOX, 44.5},
                                                               {ACHIEVEMENT_FINISH_GAME, 100.0}}));
}

// Counts what opening the leaderboards showed: Game Center screens and
// popups, with the popups' close actions kept for the test to run.
class OpenLeaderboardsTest : public ::testing::Test {
protected:
    // The presenters only take notes, so a test can see that something was asked for and decide
    // itself when the popup closes.
    OpenLeaderboardsTest() {
        installed.gameState = &state;
        installed.platform = &hooks;
        hooks.setGameCenterPresenter([this](int viewState) { screens.push_back(viewState); });
        hooks.setInfoPopupPresenter([this](const std::string& key, std::function<void()> onClose) {
            popups.push_back(key);
            closePopup = std::move(onClose);
        });
    }
    // Kept in the player's progress; once it is set, the popup does not come again.
    bool popupFlag() const { return state.m_playerProgressState->freehuntInfoPopupShown; }

    GameState state;
    platform::PlatformHooks hooks;
    GameServices installed;
    ScopedGameServices scope{installed};
    std::vector<int> screens;
    std::vector<std::string> popups;
    std::function<void()> closePopup;
};

TEST_F(OpenLeaderboardsTest, WhileFreeHuntIsLockedThePopupComesOnceAndOpensThemWhenClosed) {
    // Free hunt is locked in a new GameState, so the popup comes first and the screen has to wait
    // for its close action.
    SocialGamingHelpers::openLeaderboards();
    EXPECT_EQ(popups, std::vector<std::string>{"LEADERBOARD_UNLOCK_FREEHUNT_FIRST"});
    EXPECT_TRUE(popupFlag());
    EXPECT_TRUE(screens.empty()) << "not before the popup is closed";
    ASSERT_TRUE(closePopup);
    // Plays the player closing the popup, which opens the leaderboards with view state 0.
    closePopup();
    EXPECT_EQ(screens, std::vector<int>{0});

    // The flag is set by now, so this call opens the screen directly although free hunt is still
    // locked: one popup, two screens.
    SocialGamingHelpers::openLeaderboards();
    EXPECT_EQ(popups.size(), 1u);
    EXPECT_EQ(screens, (std::vector<int>{0, 0}));
}

TEST_F(OpenLeaderboardsTest, WithFreeHuntUnlockedOrNoPopupToShowTheyOpenDirectly) {
    state.m_freehuntUnlocked = true;
    SocialGamingHelpers::openLeaderboards();
    // The direct way leaves the flag alone, so the popup is not used up without having been seen.
    EXPECT_FALSE(popupFlag());

    state.m_freehuntUnlocked = false;
    // An empty function stands for a platform that has no popup to show. The screen opens all the
    // same.
    hooks.setInfoPopupPresenter({});
    SocialGamingHelpers::openLeaderboards();
    EXPECT_FALSE(popupFlag()) << "the popup is still owed";

    // Without a game state there is no flag to consult, and the leaderboards must still open.
    installed.gameState = nullptr;
    SocialGamingHelpers::openLeaderboards();
    EXPECT_TRUE(popups.empty());
    // One screen for each of the three calls: unlocked, no popup presenter, no game state.
    EXPECT_EQ(screens, (std::vector<int>{0, 0, 0}));
}

} // namespace
} // namespace zorva
