#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/core/Id.h"

namespace zorva {
class GameDatabase;
}

// The game's thin layer over the platform's device, link and Game Center
// services; what it keeps for the run (hooks, links, the device model) lives
// in the installed PlatformHooks (services().platform). The platform layer
// is the one place of the online services that writes diagnostic lines.
namespace zorva::platform {

// Links. Only an "https:" address is opened, and never through a shell: a
// link from the server or from data cannot run a command. False when it was
// refused or could not be handed over. The installed hooks' opener opens it;
// without one the desktop's opener does.
bool openUrl(const char* url);
// The store's review page (PlatformHooks::reviewLink). Nothing is opened
// while the store identifier is empty, as it is by default.
void openReviewPage();

// Device facts.
// The Id of "ru" when the user's first preferred language begins with "ru",
// else the Id of "en".
grelt::Id getPreferredLanguage();
// Makes the database take its default language from the device.
void installPreferredLanguage(GameDatabase& database);
bool isLowEndDevice();
// The application's version (a build setting), e.g. "1.0".
std::string getAppVersion();
// The vendor identifier kept in the profile; empty when none can be kept.
std::string getVendorId();
// The hardware model, read once per run and kept while it is not empty.
std::string getDeviceModel();
// Platform and edition facts the screens ask: this build runs on neither
// Android nor a TV; it is the free-to-play edition while the installed
// hooks' switch is on (the build's setting when none are installed).
bool isAndroid();
bool isTvDevice();
bool isF2P();

// Game Center. Scores and achievements go to the local record in the
// profile; identifiers may be null, which reports nothing.
void initGameCenter();
void reportScore(const char* leaderboard, std::int32_t score);
void reportAchievement(const char* achievement);
// Steps are not reported: this does nothing.
void incrementAchievement(const char* achievement);
// The Game Center screen on its leaderboards (view state 0) or achievements
// (view state 1) page, through the installed hooks' presenter; without one
// a line is written.
void showLeaderboards();
// The local record: the best score of each leaderboard, the completion (in
// percent) of each achievement, by identifier.
std::map<std::string, std::int64_t> recordedScores();
std::map<std::string, double> recordedAchievements();
void showAchievements();
// The local player is always signed in; these do nothing.
void signIn();
void signOut();
bool isSignedIn();

} // namespace zorva::platform
