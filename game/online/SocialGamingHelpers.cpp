#include "game/online/SocialGamingHelpers.h"

#include "game/app/GameServices.h"
#include "game/online/PlatformServices.h"
#include "game/state/GameState.h"
#include "game/state/PlayerProgressState.h"

#include <unordered_map>

namespace zorva {
namespace {

std::string g_prefix = "com.zorva.spacecombat";
SocialGamingHelpers::InfoPopupPresenter g_infoPopup;

using IdentifierTable = std::unordered_map<grelt::Id, std::string>;

IdentifierTable makeTable(std::initializer_list<std::pair<grelt::Id, const char*>> suffixes) {
    IdentifierTable table;
    for (const auto& [name, suffix] : suffixes) {
        table[name] = g_prefix + "." + suffix;
    }
    return table;
}

// Built on first use, after the prefix is set, and kept for the process.
const IdentifierTable& leaderboards() {
    static const IdentifierTable table = makeTable({
        {LEADERBOARD_FLAMY, "freehunt_flamy"},
        {LEADERBOARD_BIG_PLANET, "freehunt_bigplanet"},
        {LEADERBOARD_FOGGY, "freehunt_foggy"},
        {LEADERBOARD_COLD, "freehunt_cold"},
        {LEADERBOARD_CLOUDY, "freehunt_cloudy"},
    });
    return table;
}

const IdentifierTable& achievements() {
    static const IdentifierTable table = makeTable({
        {ACHIEVEMENT_CRAFT_VERTEX, "ach_craft_ss_vertex"},
        {ACHIEVEMENT_CRAFT_TORNADOX, "ach_craft_tornado_x"},
        {ACHIEVEMENT_CRAFT_SUPERNOVAX, "ach_craft_supernova_x"},
        {ACHIEVEMENT_FINISH_GAME, "ach_game_complete"},
    });
    return table;
}

std::string lookUp(const IdentifierTable& table, grelt::Id name) {
    const auto found = table.find(name);
    return found == table.end() ? std::string() : found->second;
}

} // namespace

std::string SocialGamingHelpers::leaderboardIdentifier(grelt::Id leaderboard) {
    return lookUp(leaderboards(), leaderboard);
}

std::string SocialGamingHelpers::achievementIdentifier(grelt::Id achievement) {
    return lookUp(achievements(), achievement);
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

void SocialGamingHelpers::incrementAchievement(grelt::Id achievement, std::int32_t) {
    const std::string identifier = achievementIdentifier(achievement);
    if (!identifier.empty()) {
        platform::incrementAchievement(identifier.c_str());
    }
}

void SocialGamingHelpers::openLeaderboards() {
    GameState* state = services().gameState;
    PlayerProgressState* progress = state ? state->m_playerProgressState.get() : nullptr;
    if (!progress || !g_infoPopup || state->m_freehuntUnlocked || progress->freehuntInfoPopupShown) {
        platform::showLeaderboards();
        return;
    }
    progress->freehuntInfoPopupShown = true;
    g_infoPopup("LEADERBOARD_UNLOCK_FREEHUNT_FIRST", [] { platform::showLeaderboards(); });
}

void SocialGamingHelpers::setInfoPopupPresenter(InfoPopupPresenter presenter) {
    g_infoPopup = std::move(presenter);
}

void SocialGamingHelpers::setIdentifierPrefix(std::string prefix) {
    g_prefix = std::move(prefix);
}

const std::string& SocialGamingHelpers::getIdentifierPrefix() {
    return g_prefix;
}

} // namespace zorva
