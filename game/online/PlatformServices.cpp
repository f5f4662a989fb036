/*
 * Answers the game's platform questions by handing them to the installed PlatformHooks, the os
 * layer or the engine, with a built-in fallback where no hooks are installed. Every link, the
 * review page's included, goes through openUrl and its filter before an opener sees it. The Game
 * Center calls each construct their own os::GameCenter on the default record file, so no such
 * object is shared between them.
 */
#include "game/online/PlatformServices.h"

#include "engine/platform/Platform.h"
#include "game/app/GameServices.h"
#include "game/database/GameDatabase.h"
#include "game/online/PlatformHooks.h"
#include "os/DeviceInfo.h"
#include "os/GameCenter.h"
#include "os/Locale.h"
#include "os/Log.h"

#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#ifndef ZORVA_APP_VERSION
#error "ZORVA_APP_VERSION is set by the build"
#endif

// posix_spawnp takes the environment as an argument; passing this one gives the child the same
// variables as the game.
extern char** environ;

namespace zorva::platform {
namespace {

// xdg-open with the address as its one argument: no shell parses it.
bool openWithDesktop(const std::string& url) {
    // The null ends the argument list. The cast below is needed because posix_spawnp declares its
    // arguments without const.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t child = 0;
    // The result is an error number, zero when the child was started. The child's exit status is
    // not examined, so a true result does not mean that a page was shown.
    if (::posix_spawnp(&child, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        os::log("Could not open a link: xdg-open is not available");
        return false;
    }
    // Reaped in the background so that no zombie is left behind.
    std::thread([child] {
        // The thread has its own copy of the process id, and the wait blocks this thread while the
        // caller carries on.
        int status = 0;
        ::waitpid(child, &status, 0);
    }).detach();
    return true;
}

bool isOpenableLink(const std::string& url) {
    if (url.rfind("https://", 0) != 0 || url.size() == 8) {
        return false;
    }
    // Unsigned, so that bytes of 0x80 and above do not turn negative and count as control
    // characters; spaces, control characters and DEL are refused.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

void present(int viewState) {
    PlatformHooks* hooks = services().platform;
    // Missing hooks and an unset presenter both give an empty function here, so both end in the
    // log line.
    const PlatformHooks::GameCenterPresenter presenter = hooks ? hooks->gameCenterPresenter() : nullptr;
    if (presenter) {
        presenter(viewState);
    } else {
        os::log(viewState == 0 ? "GameCenter: showing leaderboards" : "GameCenter: showing achievements");
    }
}

} // namespace

bool openUrl(const char* url) {
    // A null address becomes an empty text, which the filter then refuses.
    const std::string link = url ? url : "";
    if (!isOpenableLink(link)) {
        os::log("Refused to open a link that is not an https: address");
        return false;
    }
    PlatformHooks* hooks = services().platform;
    const PlatformHooks::UrlOpener opener = hooks ? hooks->urlOpener() : nullptr;
    return opener ? opener(link) : openWithDesktop(link);
}

void openReviewPage() {
    PlatformHooks* hooks = services().platform;
    const std::string link = hooks ? hooks->reviewLink() : std::string();
    if (!link.empty()) {
        openUrl(link.c_str());
    }
}

grelt::Id getPreferredLanguage() {
    const std::vector<std::string> languages = os::preferredLanguages();
    // Only the first preference counts; with no preferences the database is asked with an empty
    // text.
    return GameDatabase::languageForDevice(languages.empty() ? std::string() : languages.front());
}

void installPreferredLanguage(GameDatabase& database) {
    // The source is a function, so the device's languages are read when it is called, not when it
    // is installed.
    database.setPreferredLanguageSource([] {
        const std::vector<std::string> languages = os::preferredLanguages();
        return languages.empty() ? std::string() : languages.front();
    });
}

bool isLowEndDevice() {
    return grelt::platform::isLowEndDevice();
}

std::string getAppVersion() {
    return ZORVA_APP_VERSION;
}

std::string getVendorId() {
    return os::DeviceInfo::vendorId();
}

bool isAndroid() { return false; }

bool isTvDevice() { return false; }

bool isF2P() {
    const PlatformHooks* hooks = services().platform;
    return hooks ? hooks->isFreeToPlay() : PlatformHooks::kBuildIsFreeToPlay;
}

std::string getDeviceModel() {
    const auto read = [] { return grelt::platform::getDeviceModel(); };
    PlatformHooks* hooks = services().platform;
    // Without hooks there is nowhere to keep the model, so it is read at each call.
    return hooks ? hooks->deviceModel(read) : read();
}

void initGameCenter() {
    const os::GameCenter center(os::GameCenter::defaultRecordFile());
    if (center.isAuthenticated()) {
        os::log("GameCenter: player authenticated");
        // Loading the achievements reads the record; what it holds is not
        // needed here.
        center.achievements();
    } else {
        os::log("GameCenter: player IS NOT authenticated");
    }
}

void reportScore(const char* leaderboard, std::int32_t score) {
    if (!leaderboard) {
        return;
    }
    os::GameCenter center(os::GameCenter::defaultRecordFile());
    std::string error;
    if (center.reportScore(leaderboard, score, error)) {
        os::log("GameCenter score reported.");
    } else {
        os::log("Score report error: " + error);
    }
}

void reportAchievement(const char* achievement) {
    if (!achievement) {
        return;
    }
    os::GameCenter center(os::GameCenter::defaultRecordFile());
    std::string error;
    // Reported as 100 percent, so one call completes the achievement. Unlike a score, a success
    // writes no line here.
    if (!center.reportAchievement(achievement, 100.0, error)) {
        os::log("Score report error: " + error);
    }
}

void incrementAchievement(const char*) {}

void showLeaderboards() {
    present(0);
}

std::map<std::string, std::int64_t> recordedScores() {
    // The temporary lives until the returned map is built, so the result does not depend on it.
    return os::GameCenter(os::GameCenter::defaultRecordFile()).scores();
}

std::map<std::string, double> recordedAchievements() {
    return os::GameCenter(os::GameCenter::defaultRecordFile()).achievements();
}

void showAchievements() {
    present(1);
}

void signIn() {}
void signOut() {}
bool isSignedIn() {
    return true;
}

} // namespace zorva::platform
