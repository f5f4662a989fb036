/*
 * Checks the platform functions that reach the outside through installed hooks, the environment or
 * the profile folder. The hooks are replaced by lambdas that record what would have been opened or
 * shown, so nothing leaves the test. Locale variables and the profile folder belong to the whole
 * process, so scoped objects change them and restore them afterwards. Such an object must exist
 * before the function under test is called, since that call is what reads the setting.
 */
#include "game/online/PlatformServices.h"

#include "OnlineTestSupport.h"
#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/online/PlatformHooks.h"
#include "game/database/GameDatabase.h"
#include "os/GameCenter.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace zorva {
namespace {

// Sets the locale variables for one test and puts the old ones back.
class PlatformLocale {
public:
    // All four variables are removed first, because the other three take precedence over LANG and
    // could hide the value under test. A null lang leaves none of them set.
    explicit PlatformLocale(const char* lang) {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            // The value is copied before the variable is removed, since the pointer from getenv
            // need not stay valid after that. An unset variable is stored as no value, which keeps
            // it apart from one set to empty text.
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        if (lang) {
            ::setenv("LANG", lang, 1);
        }
    }
    // A variable that was unset before is removed again rather than left empty.
    ~PlatformLocale() {
        for (const auto& [name, value] : m_saved) {
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

// The run's platform hooks, installed as the game's.
class PlatformServicesTest : public ::testing::Test {
protected:
    PlatformServicesTest() { table.platform = &hooks; }

    // Declared before table and installed, so the hooks are destroyed after the scope that makes
    // them reachable.
    platform::PlatformHooks hooks;
    GameServices table;
    ScopedGameServices installed{table};
};

TEST_F(PlatformServicesTest, OnlyHttpsLinksAreOpened) {
    std::vector<std::string> opened;
    hooks.setUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    const std::pair<const char*, bool> cases[] = {
        {"https://promo.example.com/ios?from=menu", true},
        {"http://promo.example.com/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://promo.example.com/$(touch /tmp/x) y", false},
        {"https://promo.example.com/\nline", false},
        {"--help", false},
        {"https://", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& [url, expected] : cases) {
        EXPECT_EQ(platform::openUrl(url), expected) << (url ? url : "null");
    }
    // Proves that refused links never reached the opener, which the return values alone would not
    // show.
    EXPECT_EQ(opened, std::vector<std::string>{"https://promo.example.com/ios?from=menu"});
}

TEST_F(PlatformServicesTest, ReviewPageOpensOnlyWithAStoreIdentifier) {
    std::vector<std::string> opened;
    hooks.setUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // No link and identifier are set yet, so this call must open nothing; the single entry
    // expected below comes from the second call, with {id} replaced by the identifier.
    platform::openReviewPage();
    hooks.setReviewLink("https://apps.example.com/app/id{id}?action=write-review", "123456789");
    platform::openReviewPage();
    EXPECT_EQ(opened, std::vector<std::string>{"https://apps.example.com/app/id123456789?action=write-review"});
}

// The language part alone decides, so "ru" works without a country or encoding. Other languages,
// the C locale and no locale at all fall back to English.
TEST(PlatformServices, PreferredLanguageIsRussianOrEnglish) {
    const std::pair<const char*, grelt::Id> cases[] = {
        {"ru_RU.UTF-8", LANG_RU}, {"ru", LANG_RU}, {"uk_UA.UTF-8", LANG_EN},
        {"ja_JP", LANG_EN},       {"C", LANG_EN},  {nullptr, LANG_EN},
    };
    for (const auto& [lang, expected] : cases) {
        PlatformLocale locale(lang);
        EXPECT_EQ(platform::getPreferredLanguage(), expected) << (lang ? lang : "none");
        // A new database per case, so the default language found in it was set in this round.
        GameDatabase database;
        platform::installPreferredLanguage(database);
        EXPECT_EQ(database.getDefaultLanguage(), expected) << (lang ? lang : "none");
    }
}

// Null identifiers are skipped without leaving an entry. A reported achievement is stored as 100
// percent, while the increment of ach.steps adds no achievement to the record.
TEST_F(PlatformServicesTest, GameCenterReportsGoToTheProfilesRecord) {
    test::ScopedProfileFolder profile;
    platform::initGameCenter();
    platform::reportScore(nullptr, 10);
    platform::reportAchievement(nullptr);
    platform::reportScore("lb.cold", 42);
    platform::reportAchievement("ach.done");
    platform::incrementAchievement("ach.steps");
    // Opened from the file after the reports, so it shows what was written to disk and not what is
    // held in memory.
    const os::GameCenter record(profile.folder() / "gamecenter.json");
    EXPECT_EQ(record.scores(), (std::map<std::string, std::int64_t>{{"lb.cold", 42}}));
    EXPECT_EQ(record.achievements(), (std::map<std::string, double>{{"ach.done", 100.0}}));

    std::vector<int> shown;
    hooks.setGameCenterPresenter([&](int viewState) { shown.push_back(viewState); });
    platform::showLeaderboards();
    platform::showAchievements();
    // The presenter receives 0 for the leaderboards and 1 for the achievements.
    EXPECT_EQ(shown, (std::vector<int>{0, 1}));
    EXPECT_TRUE(platform::isSignedIn());
}

// 36 characters is the length of a UUID in text form, 32 digits and four dashes. The second call
// must return the stored identifier instead of making a new one.
TEST(PlatformServices, VendorIdIsKeptInTheProfile) {
    test::ScopedProfileFolder profile;
    const std::string id = platform::getVendorId();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(platform::getVendorId(), id);
}

} // namespace
} // namespace zorva

namespace zorva {
namespace {

// The edition follows the installed hooks' switch, whose default is the
// build's; without hooks the build's setting answers.
TEST(PlatformServicesEdition, FreeToPlayFollowsTheSwitch) {
    EXPECT_EQ(platform::isF2P(), platform::PlatformHooks::kBuildIsFreeToPlay);
    platform::PlatformHooks hooks;
    GameServices table;
    table.platform = &hooks;
    ScopedGameServices installed{table};
    EXPECT_EQ(platform::isF2P(), platform::PlatformHooks::kBuildIsFreeToPlay);
    // Both settings are tried, so one of them differs from the build's default whichever that is,
    // and the switch is seen to have an effect.
    hooks.setFreeToPlay(true);
    EXPECT_TRUE(platform::isF2P());
    hooks.setFreeToPlay(false);
    EXPECT_FALSE(platform::isF2P());
}

} // namespace
} // namespace zorva
