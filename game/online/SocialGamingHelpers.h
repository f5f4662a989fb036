#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Id.h"

namespace zorva {

// The game's names of Game Center leaderboards and achievements.
inline constexpr grelt::Id LEADERBOARD_FLAMY{"LEADERBOARD_FLAMY"};
inline constexpr grelt::Id LEADERBOARD_BIG_PLANET{"LEADERBOARD_BIG_PLANET"};
inline constexpr grelt::Id LEADERBOARD_FOGGY{"LEADERBOARD_FOGGY"};
inline constexpr grelt::Id LEADERBOARD_COLD{"LEADERBOARD_COLD"};
inline constexpr grelt::Id LEADERBOARD_CLOUDY{"LEADERBOARD_CLOUDY"};

inline constexpr grelt::Id ACHIEVEMENT_CRAFT_VERTEX{"ACHIEVEMENT_CRAFT_VERTEX"};
inline constexpr grelt::Id ACHIEVEMENT_CRAFT_TORNADOX{"ACHIEVEMENT_CRAFT_TORNADOX"};
inline constexpr grelt::Id ACHIEVEMENT_CRAFT_SUPERNOVAX{"ACHIEVEMENT_CRAFT_SUPERNOVAX"};
inline constexpr grelt::Id ACHIEVEMENT_CRAFT_AVALON{"ACHIEVEMENT_CRAFT_AVALON"};
inline constexpr grelt::Id ACHIEVEMENT_FINISH_GAME{"ACHIEVEMENT_FINISH_GAME"};
inline constexpr grelt::Id ACHIEVEMENT_COMPLETE_FLAMY{"ACHIEVEMENT_COMPLETE_FLAMY"};
inline constexpr grelt::Id ACHIEVEMENT_COMPLETE_BIG_PLANET{"ACHIEVEMENT_COMPLETE_BIG_PLANET"};
inline constexpr grelt::Id ACHIEVEMENT_COMPLETE_FOGGY{"ACHIEVEMENT_COMPLETE_FOGGY"};
inline constexpr grelt::Id ACHIEVEMENT_COMPLETE_COLD{"ACHIEVEMENT_COMPLETE_COLD"};
inline constexpr grelt::Id ACHIEVEMENT_COMPLETE_CLOUDY{"ACHIEVEMENT_COMPLETE_CLOUDY"};
inline constexpr grelt::Id ACHIEVEMENT_COMPLETE_DAAR_COLONY{"ACHIEVEMENT_COMPLETE_DAAR_COLONY"};
inline constexpr grelt::Id ACHIEVEMENT_KILLER{"ACHIEVEMENT_KILLER"};
inline constexpr grelt::Id ACHIEVEMENT_CAPITAL_SHIP_KILLER{"ACHIEVEMENT_CAPITAL_SHIP_KILLER"};
inline constexpr grelt::Id ACHIEVEMENT_MILLIONAIRE{"ACHIEVEMENT_MILLIONAIRE"};
inline constexpr grelt::Id ACHIEVEMENT_GEOLOGIST{"ACHIEVEMENT_GEOLOGIST"};
inline constexpr grelt::Id ACHIEVEMENT_MAX_OUT_SHIP{"ACHIEVEMENT_MAX_OUT_SHIP"};
inline constexpr grelt::Id ACHIEVEMENT_PANOPLIED{"ACHIEVEMENT_PANOPLIED"};
inline constexpr grelt::Id ACHIEVEMENT_DESTROY_ALL_ASTEROIDS_ON_MINING_FIELD{
    "ACHIEVEMENT_DESTROY_ALL_ASTEROIDS_ON_MINING_FIELD"};

// Turns the game's leaderboard and achievement names into Game Center
// identifiers ("<prefix>.<suffix>") and hands them to the platform. Only
// the five free-hunt leaderboards and four achievements are registered with
// Game Center; every other name is accepted and reports nothing.
class SocialGamingHelpers {
public:
    static void reportFreehuntScore(grelt::Id leaderboard, std::int32_t score);
    static void unlockAchievement(grelt::Id achievement);
    // The steps are not reported.
    static void incrementAchievement(grelt::Id achievement, std::int32_t steps);

    // Opens the Game Center leaderboards. While free hunt is locked, the
    // first call of a saved game explains in a popup that the leaderboards
    // are those of free hunt, remembers that it did in the game state, and
    // opens them when the popup is closed. The popup is the installed
    // platform hooks' info popup; without one the leaderboards open directly.
    static void openLeaderboards();

    // The identifier the name maps to; empty for an unregistered name.
    static std::string leaderboardIdentifier(grelt::Id leaderboard);
    static std::string achievementIdentifier(grelt::Id achievement);

    // What the local record holds, by the game's names, in the order of the
    // tables above: the best score of each leaderboard, the completion of
    // each achievement in percent. An identifier of no registered name
    // (another application's, an older prefix's) is left out: it has no
    // name to be shown by.
    struct RecordedScore {
        grelt::Id leaderboard;
        std::int64_t score = 0;
    };
    struct RecordedAchievement {
        grelt::Id achievement;
        double percent = 0.0;
    };
    static std::vector<RecordedScore> recordedScores();
    static std::vector<RecordedAchievement> recordedAchievements();

    // The reverse-domain identifier under which the application is
    // registered with Game Center (the installed platform hooks' prefix).
    static std::string getIdentifierPrefix();
};

} // namespace zorva
