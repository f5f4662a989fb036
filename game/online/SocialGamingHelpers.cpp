/*
 * Two fixed tables pair the game's names with identifier suffixes, and traffic in both directions
 * goes through them. Reports turn a name into a full identifier and pass it to the platform, or
 * stop quietly when the table lacks the name. The record readers walk the same tables and look up
 * each row's identifier in the platform's record. The prefix is fetched anew for each identifier
 * built, so a score recorded under one prefix is not found under another.
 */
#include "game/online/SocialGamingHelpers.h"

#include "game/app/GameServices.h"
#include "game/online/PlatformHooks.h"
#include "game/online/PlatformServices.h"
#include "game/state/GameState.h"
#include "game/state/PlayerProgressState.h"

#include <map>

namespace zorva {
namespace {

struct Suffix {
    grelt::Id name;
    const char* suffix;
};

constexpr Suffix kLeaderboards[] = {
    {LEADERBOARD_FLAMY, "freehunt_flamy"},   {LEADERBOARD_BIG_PLANET, "freehunt_bigplanet"},
    {LEADERBOARD_FOGGY, "freehunt_foggy"},   {LEADERBOARD_COLD, "freehunt_cold"},
    {LEADERBOARD_CLOUDY, "freehunt_cloudy"},
};

// A name without a row here, such as ACHIEVEMENT_KILLER, resolves to the empty text and is never
// reported.
constexpr Suffix kAchievements[] = {
    {ACHIEVEMENT_CRAFT_VERTEX, "ach_craft_ss_vertex"},
    {ACHIEVEMENT_CRAFT_TORNADOX, "ach_craft_tornado_x"},
    {ACHIEVEMENT_CRAFT_SUPERNOVAX, "ach_craft_supernova_x"},
    {ACHIEVEMENT_FINISH_GAME, "ach_game_complete"},
};

// Scans the rows in order and builds the identifier on a match: with the prefix "a.b",
// LEADERBOARD_COLD gives "a.b.freehunt_cold". The empty result is the callers' sign to report
// nothing.
template <std::size_t N>
std::string lookUp(const Suffix (&table)[N], grelt::Id name) {
    for (const Suffix& entry : table) {
        if (entry.name == name) {
            return SocialGamingHelpers::getIdentifierPrefix() + "." + entry.suffix;
        }
    }
    return std::string();
}

} // namespace

std::string SocialGamingHelpers::leaderboardIdentifier(grelt::Id leaderboard) {
    return lookUp(kLeaderboards, leaderboard);
}

std::string SocialGamingHelpers::achievementIdentifier(grelt::Id achievement) {
    return lookUp(kAchievements, achievement);
}

std::vector<SocialGamingHelpers::RecordedScore> SocialGamingHelpers::recordedScores() {
    const std::map<std::string, std::int64_t> record = platform::recordedScores();
    std::vector<RecordedScore> scores;
    // Walking the table, not the record, fixes the order of the result; a row with no recorded
    // score is skipped, so the list may be shorter than the table.
    for (const Suffix& entry : kLeaderboards) {
        const auto found = record.find(leaderboardIdentifier(entry.name));
        if (found != record.end()) scores.push_back({entry.name, found->second});
    }
    return scores;
}

std::vector<SocialGamingHelpers::RecordedAchievement> SocialGamingHelpers::recordedAchievements() {
    const std::map<std::string, double> record = platform::recordedAchievements();
    std::vector<RecordedAchievement> achievements;
    for (const Suffix& entry : kAchievements) {
        const auto found = record.find(achievementIdentifier(entry.name));
        if (found != record.end()) achievements.push_back({entry.name, found->second});
    }
    return achievements;
}

void SocialGamingHelpers::reportFreehuntScore(grelt::Id leaderboard, std::int32_t score) {
    const std::string identifier = leaderboardIdentifier(leaderboard);
    if (!identifier.empty()) {
        platform::reportScore(identifier.c_str(), score);
    }
}

void SocialGamingHelpers::unlockAchievement(grelt::Id achievement) {
    const std::string identifier = achievementIdentifier(achievement);
    if (!identifier.empty()) {
        platform::reportAchievement(identifier.c_str());
    }
}

// The step count is dropped: a call with 5 steps makes the same single platform call as one with
// 1.
void SocialGamingHelpers::incrementAchievement(grelt::Id achievement, std::int32_t) {
    const std::string identifier = achievementIdentifier(achievement);
    if (!identifier.empty()) {
        platform::incrementAchievement(identifier.c_str());
    }
}

void SocialGamingHelpers::openLeaderboards() {
    GameState* state = services().gameState;
    PlayerProgressState* progress = state ? state->m_playerProgressState.get() : nullptr;
    platform::PlatformHooks* hooks = services().platform;
    const platform::PlatformHooks::InfoPopupPresenter popup = hooks ? hooks->infoPopupPresenter() : nullptr;
    // The order of the tests matters: a non-null progress implies a non-null state, so state is
    // read only after that check.
    if (!progress || !popup || state->m_freehuntUnlocked || progress->freehuntInfoPopupShown) {
        platform::showLeaderboards();
        return;
    }
    // Set before the popup opens, so another call while it is still showing goes straight to the
    // leaderboards.
    progress->freehuntInfoPopupShown = true;
    popup("LEADERBOARD_UNLOCK_FREEHUNT_FIRST", [] { platform::showLeaderboards(); });
}

std::string SocialGamingHelpers::getIdentifierPrefix() {
    const platform::PlatformHooks* hooks = services().platform;
    return hooks ? hooks->identifierPrefix() : platform::PlatformHooks::kDefaultIdentifierPrefix;
}

} // namespace zorva
