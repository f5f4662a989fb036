// The game as the program starts it: headless runs on the sample tree and on
// broken copies of it, with what they leave in the profile folder.

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "engine/core/Id.h"
#include "engine/core/JsonUtils.h"
#include "game/online/LoginToken.h"
#include "game/online/ServerAccessor.h"
#include "game/state/SaveGameCodec.h"
#include "game/state/GameState.h"
#include "game/state/DailyBonus.h"
#include "game/state/PlayerInventory.h"
#include "game/state/SavedGame.h"
#include "game/state/ShipUpgradeState.h"
#include "os/UserDefaults.h"
#include "tools/gameserver/LoopbackGameServer.h"
#include "tests/shell/linux/ZorvaProgram.h"

namespace {

namespace fs = std::filesystem;
using namespace zorva_test;

// A record the game reads: a tiny document with a currency to recognise.
std::vector<std::uint8_t> goodRecord() {
    return zorva::encodeSaveDocument(grelt::JsonUtils::fromString(R"({"ver": 10, "m_softCurrency": 4242})"));
}

class ZorvaGame : public ZorvaProgramTest {
protected:
    // A copy of the sample tree, broken by `breakIt`, with the archive the
    // game reads its texts from packed from the copy's own.
    fs::path brokenTree(const std::string& name, const std::function<void(const fs::path&)>& breakIt) {
        const fs::path bundle = dir / name;
        fs::create_directories(bundle);
        fs::copy(fs::path(GRELT_SOURCE_DIR) / "data", bundle / "data", fs::copy_options::recursive);
        breakIt(bundle);
        const std::string pack = std::string("'") + TEXTPACK_PROGRAM + "' '" + (bundle / "data/app01").string() + "' '" +
                                 bundle.string() + "' data/script data/configs data/gui/language >/dev/null";
        EXPECT_EQ(std::system(pack.c_str()), 0) << name;
        return bundle;
    }
    // The saved game's record in the profile's user defaults, as bytes.
    std::vector<std::uint8_t> savedRecord() const {
        const auto bytes = os::UserDefaults(dir / "profile" / "defaults").dataForKey(zorva::kSaveGameKey);
        return bytes.value_or(std::vector<std::uint8_t>{});
    }
    void storeRecord(const std::vector<std::uint8_t>& bytes) const {
        ASSERT_TRUE(os::UserDefaults(dir / "profile" / "defaults").setData(zorva::kSaveGameKey, bytes));
    }
    Json::Value savedDocument() const { return zorva::decodeSaveDocument(savedRecord()); }
};

// What the launch screens draw is the windows test's goldens.
TEST_F(ZorvaGame, AHeadlessRunLeavesTheSavedGame) {
    const ProgramRun result = run("--headless --frames 300 --size 320x180");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(gameLines(result.err).empty()) << result.err;

    const Json::Value save = savedDocument();
    ASSERT_TRUE(save.isObject()) << "no saved game after the run";
    EXPECT_TRUE(save.isMember("m_playerShip"));
}

// A new game speaks the player's language: on a Russian system the first
// run starts in Russian, and the saved game says so.
TEST_F(ZorvaGame, AFirstRunOnARussianSystemStartsANewGameInRussian) {
    const char* previous = std::getenv("LANGUAGE");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("LANGUAGE", "ru_RU", 1);
    const ProgramRun result = run("--headless --frames 5 --size 32x18");
    if (previous != nullptr) {
        setenv("LANGUAGE", saved.c_str(), 1);
    } else {
        unsetenv("LANGUAGE");
    }
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(gameLines(result.err).empty()) << result.err;
    const Json::Value save = savedDocument();
    ASSERT_TRUE(save.isObject()) << "no saved game after the run";
    EXPECT_EQ(save["m_languageId"].asString(), grelt::Id("ru").toString());
}

TEST_F(ZorvaGame, ASecondRunLoadsTheSavedGameInsteadOfMakingANewOne) {
    ASSERT_EQ(run("--headless --frames 5 --size 32x18").status, 0);
    Json::Value save = savedDocument();
    ASSERT_TRUE(save.isObject());
    save["m_softCurrency"] = Json::Value(Json::Int64(987654));
    storeRecord(zorva::encodeSaveDocument(save));

    ASSERT_EQ(run("--headless --frames 5 --size 32x18").status, 0);
    const Json::Value again = savedDocument();
    EXPECT_EQ(again["m_softCurrency"].asInt64(), 987654);
}

TEST_F(ZorvaGame, BrokenDataGivesOneLineAndNeverTouchesTheSavedGame) {
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> breakIt;
        bool goesOn;      // the game runs on without it
        std::string says;
    };
    const std::vector<Case> cases = {
        {"common", [](const fs::path& b) { fs::remove(b / "data/packages/common.package"); }, true,
         "data/packages/common.package"},
        {"font", [](const fs::path& b) { fs::remove(b / "data/gui/fonts/Jura-DemiBold.ttf"); }, true,
         "Jura-DemiBold.ttf"},
        {"skin", [](const fs::path& b) { fs::remove(b / "data/gui/skins/default/skin.tb.txt"); }, true,
         "skin.tb.txt"},
        {"settings", [](const fs::path& b) { fs::remove(b / "data/configs/galaxy_map.json"); }, false,
         "Failed to find settings"},
        {"galaxy map",
         [](const fs::path& b) {
             Json::Value map = grelt::JsonUtils::fromString(readFile(b / "data/configs/galaxy_map.json"));
             map["solar_systems"][0]["position"] = 5;
             std::ofstream(b / "data/configs/galaxy_map.json") << grelt::JsonUtils::toString(map);
         },
         false, "data/configs/galaxy_map.json: solar_systems[0].position is an integer, not an array"},
        {"solar systems", [](const fs::path& b) { std::ofstream(b / "data/configs/solar_systems.json") << "[{}]"; },
         false, "data/configs/solar_systems.json: the top value is an array, not an object"},
        {"narrative",
         [](const fs::path& b) {
             const std::string whole = readFile(b / "data/configs/narrative_common.json");
             std::ofstream(b / "data/configs/narrative_common.json") << whole.substr(0, whole.size() / 2);
         },
         true, "data/configs/narrative_common.json is not JSON"},
        {"language",
         [](const fs::path& b) {
             std::string noise(4096, '\0');
             std::uint32_t x = 2463534242u;  // xorshift: the same bytes every run
             for (char& c : noise) {
                 x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                 c = static_cast<char>(x);
             }
             std::ofstream(b / "data/gui/language/lng_en.txt", std::ios::binary) << noise;
         },
         true, "data/gui/language/lng_en.txt"},
        {"empty language", [](const fs::path& b) { std::ofstream(b / "data/gui/language/lng_en.txt", std::ios::trunc); },
         true, "data/gui/language/lng_en.txt: holds no texts"},
        {"package size",
         [](const fs::path& b) {
             std::ofstream(b / "data/packages/common.package") << std::string((std::size_t{32} << 20) + 1, ' ');
         },
         true, "data/packages/common.package is 33554433 bytes, above the 33554432 a JSON file may have"},
    };
    for (const Case& c : cases) {
        const fs::path bundle = brokenTree(c.name, c.breakIt);
        const std::vector<std::uint8_t> kept = goodRecord();
        storeRecord(kept);
        const ProgramRun result = run("--bundle '" + bundle.string() + "' --headless --frames 20 --size 32x18");
        EXPECT_EQ(result.status == 0, c.goesOn) << c.name << ": " << result.err;
        const std::vector<std::string> said = gameLines(result.err);
        ASSERT_EQ(said.size(), 1u) << c.name << ":\n" << result.err;
        EXPECT_NE(said[0].find(c.says), std::string::npos) << c.name << ": " << said[0];
        if (!c.goesOn) {
            EXPECT_EQ(savedRecord(), kept) << c.name;
        }
        fs::remove_all(bundle);
    }
}

// A language file that lacks texts (here all of them) is stood in for by
// the default language's, with one line: the screens show English rather
// than placeholders too long for their buttons.
TEST_F(ZorvaGame, AnEmptyLanguageFileFallsBackToTheDefaultLanguageWithOneLine) {
    const fs::path bundle =
        brokenTree("empty russian", [](const fs::path& b) { std::ofstream(b / "data/gui/language/lng_ru.txt", std::ios::trunc); });
    const char* previous = std::getenv("LANGUAGE");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("LANGUAGE", "ru_RU", 1);
    const ProgramRun result = run("--bundle '" + bundle.string() + "' --headless --frames 5 --size 32x18");
    if (previous != nullptr) {
        setenv("LANGUAGE", saved.c_str(), 1);
    } else {
        unsetenv("LANGUAGE");
    }
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> said = gameLines(result.err);
    ASSERT_EQ(said.size(), 1u) << result.err;
    // Every English text is missing: one a line, blank lines and "#"
    // comments aside.
    std::size_t texts = 0;
    std::istringstream english(readFile(fs::path(GRELT_SOURCE_DIR) / "data/gui/language/lng_en.txt"));
    for (std::string line; std::getline(english, line);) {
        if (line.find_first_not_of(" \t\r") != std::string::npos && line[0] != '#') ++texts;
    }
    ASSERT_GT(texts, 400u);
    const std::string count = std::to_string(texts);
    EXPECT_NE(said[0].find("data/gui/language/lng_ru.txt: lacks " + count + " of the " + count +
                           " texts of data/gui/language/lng_en.txt"),
              std::string::npos)
        << said[0];
    fs::remove_all(bundle);
}

// A boot script that fails in any way leaves a game without (some of) its
// definitions: the game goes on, but a state loaded without them must never
// be saved over the player's record.
TEST_F(ZorvaGame, ABootScriptThatFailsNeverChangesThePlayersSavedRecord) {
    // The player's record: a game the program saved, plus a key it does not
    // write, so that any save over it shows.
    ASSERT_EQ(run("--headless --frames 5 --size 32x18").status, 0);
    Json::Value document = savedDocument();
    ASSERT_TRUE(document.isObject());
    document["zz_not_written_back"] = true;
    const std::vector<std::uint8_t> record = zorva::encodeSaveDocument(document);

    const auto append = [](const char* text) {
        return [text](const fs::path& b) { std::ofstream(b / "data/script/Boot.nut", std::ios::app) << text; };
    };
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> breakIt;
        std::string says;  // empty: the script is sound and the game saves
    };
    const std::vector<Case> cases = {
        {"sound", [](const fs::path&) {}, ""},
        {"compile", append("\nfunction ScriptsMain( {\n"), "does not compile"},
        {"runtime",
         [](const fs::path& b) {
             const std::string script = readFile(b / "data/script/Boot.nut");
             std::ofstream(b / "data/script/Boot.nut") << "throw \"boot failed\";\n" << script;
         },
         "data/script/Boot.nut: boot failed"},
        {"main", append("\nfunction ScriptsMain() { throw \"main failed\"; }\n"), "ScriptsMain() failed: main failed"},
        {"endless", append("\nwhile (true) {}\n"), "ran past its time budget"},
        {"tables", append("\ndelete ::g_missions;\ndelete ::g_goods;\n"), "left no g_missions, g_goods"},
    };
    for (const Case& c : cases) {
        const fs::path bundle = brokenTree(c.name, c.breakIt);
        storeRecord(record);
        const ProgramRun result = run("--bundle '" + bundle.string() + "' --headless --frames 20 --size 32x18");
        EXPECT_EQ(result.status, 0) << c.name << ": " << result.err;
        // Without the script's quests, a loaded game's quests are repairs
        // of its own, said on "saved game:" lines; the record stays as it is.
        std::vector<std::string> said = gameLines(result.err, false);
        if (!c.says.empty()) {
            std::erase_if(said, [](const std::string& line) { return line.starts_with("zorva: saved game: "); });
        }
        if (c.says.empty()) {
            EXPECT_TRUE(said.empty()) << c.name << ":\n" << result.err;
            EXPECT_NE(savedRecord(), record) << c.name << ": the sound game did not save";
        } else {
            ASSERT_EQ(said.size(), 1u) << c.name << ":\n" << result.err;
            EXPECT_NE(said[0].find(c.says), std::string::npos) << c.name << ": " << said[0];
            EXPECT_NE(said[0].find("does not save"), std::string::npos) << c.name << ": " << said[0];
            EXPECT_EQ(savedRecord(), record) << c.name;
        }
        fs::remove_all(bundle);
    }
}

// A boot script's GlobalUpdate that fails, however it fails, is told once
// (one error report, a bounded one, and one line) and not called again; the
// game plays on to its last frame.
TEST_F(ZorvaGame, AFailingGlobalUpdateIsToldOnceAndTheGamePlaysOn) {
    struct Case {
        const char* name;
        const char* body;
        const char* error;
    };
    const Case cases[] = {
        {"throws", "throw \"broken\";", "[broken]"},
        {"loops", "while (true) {}", "ran past its time budget of 250 ms"},
        // One request past the ceiling: reaching it by filling memory costs
        // page faults a slow machine may take longer than the budget for.
        {"asks_past_the_ceiling", "local kept = blob(100 << 20);",
         "[out of memory: the scripts' memory ceiling of 64 MiB is reached]"},
        {"recurses", "GlobalUpdate(dt);", "[stack overflow]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path script = dir / (std::string(c.name) + ".nut");
        std::ofstream(script) << "function GlobalUpdate(dt) { " << c.body << " }\n";
        const ProgramRun result = run("--headless --frames 30 --size 32x18 --extra-script '" + script.string() + "'");
        ASSERT_EQ(result.status, 0) << result.err;
        const std::vector<std::string> said = lines(result.err);
        EXPECT_EQ(countContaining(said, "script: AN ERROR HAS OCCURRED ["), 1) << result.err;
        EXPECT_EQ(countContaining(said, c.error), 1) << result.err;
        EXPECT_EQ(std::count(said.begin(), said.end(), "script: \"GlobalUpdate\" failed; it is not called again"), 1)
            << result.err;
        EXPECT_LT(said.size(), 80u) << result.err;
    }
}

// A mod that links 150,000 tables with setdelegate, from the head so that
// no single link is refused, and reads a slot none of them has: a lookup
// follows a chain of at most 1,000 (a script's chains are a few tables
// long), so the read is a script error at its line, not the end of the C
// stack. The game plays on and keeps the player's saved game.
TEST_F(ZorvaGame, AScriptsEndlessDelegateChainIsAnErrorAndTheGamePlaysOn) {
    storeRecord(goodRecord());
    const fs::path script = dir / "chain.nut";
    // A few thousand links a frame: well within a call's time budget.
    std::ofstream(script) << "::head <- {};\n"
                             "::tail <- ::head;\n"
                             "::links <- 0;\n"
                             "function GlobalUpdate(dt) {\n"
                             "    for (local i = 0; i < 2000 && ::links < 150000; i++, ::links++) {\n"
                             "        local next = {}; ::tail.setdelegate(next); ::tail = next;\n"
                             "    }\n"
                             "    if (::links == 150000) return ::head.missing;\n"
                             "}\n";
    const ProgramRun result = run("--headless --frames 120 --size 32x18 --extra-script '" + script.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> said = lines(result.err);
    EXPECT_EQ(std::count(said.begin(), said.end(), "script: AN ERROR HAS OCCURRED [delegate chain too deep]"), 1)
        << result.err;
    EXPECT_EQ(countContaining(said, "*FUNCTION [GlobalUpdate()] " + script.string() + " line [8]"), 1) << result.err;
    EXPECT_EQ(std::count(said.begin(), said.end(), "script: \"GlobalUpdate\" failed; it is not called again"), 1)
        << result.err;
    EXPECT_EQ(savedDocument()["m_softCurrency"].asInt(), 4242);
}

} // namespace

namespace {

// A profile broken in one way. `prepare` breaks the folder and returns the
// --profile to pass; the original is a file whose bytes begin with `marker`
// (empty: nothing to keep). After a start and a termination those bytes are
// still somewhere in the profile, and one line said what went wrong.
struct ProfileFault {
    const char* name;
    bool needsPermissions;  // root would read or write it anyway
    std::function<fs::path(const fs::path& profile, const std::string& marker)> prepare;
    int status;        // the run's exit status
    const char* says;  // a piece of what it printed
};

const fs::path kRecord = fs::path("defaults") / "k6f7277655f61.rec";

void writeMarker(const fs::path& file, const std::string& marker) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << marker;
}

const ProfileFault kProfileFaults[] = {
    {"NoPermission", true,
     [](const fs::path& p, const std::string& marker) {
         writeMarker(p / kRecord, marker);
         fs::permissions(p / kRecord, fs::perms::none);
         return p;
     },
     0, "Permission denied"},
    {"OverSize", false,
     [](const fs::path& p, const std::string& marker) {
         writeMarker(p / kRecord, marker);
         fs::resize_file(p / kRecord, (std::uintmax_t{16} << 20) + 1);
         return p;
     },
     0, "larger than"},
    {"FolderInPlaceOfTheRecord", false,
     [](const fs::path& p, const std::string& marker) {
         writeMarker(p / kRecord / "inside", marker);
         return p;
     },
     0, "folder"},
    {"ReadOnlyFolder", true,
     [](const fs::path& p, const std::string&) {
         const std::vector<std::uint8_t> good = goodRecord();
         fs::create_directories(p / "defaults");
         std::ofstream(p / kRecord, std::ios::binary).write(reinterpret_cast<const char*>(good.data()),
                                                             static_cast<std::streamsize>(good.size()));
         fs::permissions(p / "defaults", fs::perms::owner_read | fs::perms::owner_exec);
         return p;
     },
     1, "Could not save"},
    {"UnreadableRecordInAReadOnlyFolder", true,
     [](const fs::path& p, const std::string& marker) {
         writeMarker(p / kRecord, marker);
         fs::permissions(p / kRecord, fs::perms::none);
         fs::permissions(p / "defaults", fs::perms::owner_read | fs::perms::owner_exec);
         return p;
     },
     1, "left as it is"},
    {"RecordPathIsAFilesChild", false,
     [](const fs::path& p, const std::string& marker) {
         writeMarker(p / "defaults", marker);
         return p;
     },
     1, "Could not save"},
    {"FolderUnderAnUnwritableParent", true,
     [](const fs::path& p, const std::string&) {
         fs::create_directories(p);
         fs::permissions(p, fs::perms::owner_read | fs::perms::owner_exec);
         return p / "profile";
     },
     1, "Could not save"},
};

// Whether a regular file under `folder` begins with the marker (its other
// bytes, if any, unread: the over-size record is sparse).
bool somewhereIn(const fs::path& folder, const std::string& marker) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::ifstream file(it->path(), std::ios::binary);
        std::string start(marker.size(), '\0');
        if (file.read(start.data(), static_cast<std::streamsize>(start.size())) && start == marker) return true;
    }
    return false;
}

void makeWritableAgain(const fs::path& folder) {
    std::error_code ec;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
}

class ZorvaProfileFault : public ZorvaGame, public ::testing::WithParamInterface<ProfileFault> {};

TEST_P(ZorvaProfileFault, TheSavedGameSurvivesAndTheFailureIsSaid) {
    const ProfileFault& fault = GetParam();
    const grelt::test::Unprivileged user;
    if (fault.needsPermissions && !user.unavailable().empty()) GTEST_SKIP() << user.unavailable();
    const bool asUser = user.unavailable().empty();
    const fs::path folder = dir / "broken";
    const std::string marker = std::string("the player's saved game: ") + fault.name;
    const fs::path profile = fault.prepare(folder, marker);
    const std::vector<std::uint8_t> before = os::UserDefaults(profile / "defaults").dataForKey("orwe_a").value_or(
        std::vector<std::uint8_t>{});
    if (asUser) user.giveOver(dir);
    const ProgramRun result =
        run("--headless --frames 2 --size 32x18 --profile '" + profile.string() + "'", asUser ? &user : nullptr);
    makeWritableAgain(dir);

    EXPECT_EQ(result.status, fault.status) << result.err;
    const std::vector<std::string> said = gameLines(result.err);
    ASSERT_FALSE(said.empty()) << "the failure was not said";
    bool named = false;
    for (const std::string& line : said) {
        named = named || (line.find(fault.says) != std::string::npos &&
                          line.find((profile / kRecord).string()) != std::string::npos);
    }
    EXPECT_TRUE(named) << "no line names " << (profile / kRecord) << " and says \"" << fault.says << "\":\n"
                       << result.err;
    if (std::string(fault.name) == "ReadOnlyFolder") {
        EXPECT_EQ(os::UserDefaults(profile / "defaults").dataForKey("orwe_a"), before) << "never touched";
        EXPECT_EQ(before, goodRecord());
    } else if (std::string(fault.name) != "FolderUnderAnUnwritableParent") {
        EXPECT_TRUE(somewhereIn(folder, marker)) << "the original bytes are gone";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ZorvaProfileFault, ::testing::ValuesIn(kProfileFaults),
                         [](const ::testing::TestParamInfo<ProfileFault>& info) { return info.param.name; });

// Every save of a run fails, here because the profile's records folder is
// read-only to the player: the player is told in the game, by a notice over
// the scene once the first save failed (not again while the same failure
// repeats), the event log says "save failed" at each save, the failure is
// said once on standard error, and the headless run exits 1.
TEST_F(ZorvaGame, ASaveThatFailsIsShownToThePlayerAndAHeadlessRunExitsOne) {
    const grelt::test::Unprivileged user;
    if (!user.unavailable().empty()) GTEST_SKIP() << user.unavailable();
    ASSERT_TRUE(seedProfile({}));
    const fs::path log = dir / "fail.log";
    // Two saves while playing (as the game loses the focus), one at the end.
    std::ofstream(dir / "fail.input") << "main_menu+10 minimise\n"
                                         "main_menu+12 restore\n"
                                         "main_menu+13 until window open InformationPopup\n"
                                         "log+30 minimise\n"
                                         "log+32 restore\n"
                                         "log+60 mouse move 1 1\n";
    fs::permissions(dir / "profile" / "defaults", fs::perms::owner_read | fs::perms::owner_exec);
    user.giveOver(dir);
    const ProgramRun result = run("--headless --scene main_menu --size 320x180 --input '" +
                                      (dir / "fail.input").string() + "' --event-log '" + log.string() + "'",
                                  &user);
    makeWritableAgain(dir);

    EXPECT_EQ(result.status, 1) << result.err;
    const std::vector<std::string> entries = lines(readFile(log));
    EXPECT_EQ(countContaining(entries, " save failed"), 3) << readFile(log);
    EXPECT_EQ(countContaining(entries, " save orwe_a"), 0) << readFile(log);
    EXPECT_EQ(countContaining(entries, " window open InformationPopup "), 1) << readFile(log);
    const auto failed = std::find_if(entries.begin(), entries.end(),
                                     [](const std::string& line) { return line.ends_with(" save failed"); });
    const auto told = std::find_if(entries.begin(), entries.end(), [](const std::string& line) {
        return line.find(" window open InformationPopup ") != std::string::npos;
    });
    EXPECT_LT(failed, told) << "the notice follows the failure";
    const std::vector<std::string> said = gameLines(result.err);
    EXPECT_EQ(countContaining(said, "Could not save " + (dir / "profile" / kRecord).string()), 1) << result.err;
    EXPECT_EQ(countContaining(said, "Permission denied"), 1) << result.err;
}

} // namespace

namespace {

// The hangar's ships screens in the running game: a player at level 6 with
// 35,000 credits browses to the Tornado X, buys it, and then upgrades its
// armor once; each step is in the saved game. The confirmations are pressed
// once their popups have opened.
TEST_F(ZorvaGame, BuyingAShipAndUpgradingItInTheHangarIsSaved) {
    ASSERT_EQ(run("--headless --frames 5 --size 32x18").status, 0);
    Json::Value save = savedDocument();
    ASSERT_TRUE(save.isObject());
    save["m_softCurrency"] = Json::Value(Json::Int64(35000));
    save["m_level"]["m_experience"] = 1500;
    // Past the ships view's hint, which would take the first tap.
    save["m_tutorial"] = wholeTutorialShown()["m_tutorial"];
    storeRecord(zorva::encodeSaveDocument(save));

    const fs::path input = dir / "buy.input";
    std::ofstream(input) << "hangar+20 click btn_ships\n"
                            "hangar+21 click btn_next_ship\n"
                            "hangar+22 click btn_next_ship\n"
                            "hangar+23 click btn_buy_ship\n"
                            "hangar+80 click btn_buy_confirm\n";
    ProgramRun result = run("--headless --size 320x180 --dt 0.05 --frames 900 --scene hangar --input '" +
                            input.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    zorva::GameState bought;
    ASSERT_TRUE(bought.fromJson(savedDocument()));
    EXPECT_EQ(bought.getPlayerShip(), grelt::Id("tornado_x"));
    EXPECT_EQ(bought.getCurrency(zorva::CurrencyKind::SOFT).amount, 5000);

    std::ofstream(input) << "hangar+20 click btn_ships\n"
                            "hangar+21 click btn_buy_ship\n"
                            "hangar+80 click btn_upgrade\n"
                            "hangar+140 click btn_ok\n";
    result = run("--headless --size 320x180 --dt 0.05 --frames 600 --scene hangar --input '" + input.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    zorva::GameState upgraded;
    ASSERT_TRUE(upgraded.fromJson(savedDocument()));
    const zorva::ShipUpgradeState* tornado = upgraded.getShipUpgradeState(grelt::Id("tornado_x"));
    ASSERT_NE(tornado, nullptr);
    EXPECT_EQ(tornado->getUpgradeLevel(zorva::ShipUpgrade::ARMOR), 2);
    EXPECT_EQ(upgraded.getCurrency(zorva::CurrencyKind::SOFT).amount, 3800);
}

// The daily gift with the game server's time, from the menu's continue: the
// badge shows once the time came, the tap grants and saves the gift before
// the loot box plays, the reward window's collect and the hangar's play lead
// on to the galaxy map, and the saved game holds the boxes and the credits.
TEST_F(ZorvaGame, TheDailyGiftWithTheServersTimeIsSavedThenShownAndPlayGoesOn) {
    zorva::gameserver::LoopbackGameServer server(zorva::ServerAccessor::defaultSettings().signingKey,
                                           zorva::kLoginTokenIssuer);
    ASSERT_GT(server.port(), 0);
    ASSERT_TRUE(seedProfile({"ss_flamy_battle_1"}));
    zorva::GameState before;
    ASSERT_TRUE(before.fromJson(savedDocument()));
    const grelt::Id box("loot_box_1");
    const std::int64_t creditsBefore = before.getCurrency(zorva::CurrencyKind::SOFT).amount;
    const int boxesBefore = before.m_playerInventory->m_otherItems.getItemCount(box);

    const fs::path input = dir / "gift.input";
    std::ofstream(input) << "main_menu+0 click btn_resume\n"
                            "hangar+0 wait btn_gift/notif_icon\n"
                            "hangar+1 click btn_gift\n"
                            "hangar+2 click btn_collect\n"
                            "hangar+3 click btn_play\n";
    const fs::path log = dir / "gift.log";
    const ProgramRun result = run("--headless --size 320x180 --dt 0.05 --scene main_menu --frames 3000 "
                                  "--exit-on-scene galaxy_map --server " + server.url() + " --input '" +
                                  input.string() + "' --event-log '" + log.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err << readFile(log);

    const std::vector<std::string> entries = lines(readFile(log));
    const auto firstFrame = [&entries](const std::string& text) {
        for (const std::string& line : entries) {
            if (line.find(text) != std::string::npos) return std::stoll(line.substr(0, line.find(' ')));
        }
        return -1LL;
    };
    const long long hangar = firstFrame(" scene hangar");
    const long long mechanism = firstFrame(" sound event:/Hangar/lootbox/mechanical_001");
    const long long impact = firstFrame(" sound event:/Hangar/lootbox/impact_projectile_metal_005");
    const long long window = firstFrame(" window open LootBoxRewardWindow");
    const long long map = firstFrame(" scene galaxy_map");
    ASSERT_GT(hangar, 0) << readFile(log);
    ASSERT_GT(mechanism, hangar) << readFile(log);
    ASSERT_GT(impact, hangar) << readFile(log);
    EXPECT_LE(std::max(mechanism, impact), window) << readFile(log);
    EXPECT_LT(window, map);
    bool savedBeforeTheShow = false;
    for (const std::string& line : entries) {
        const long long frame = std::stoll(line.substr(0, line.find(' ')));
        if (line.find(" save orwe_a") != std::string::npos && frame > hangar && frame <= std::min(mechanism, impact)) {
            savedBeforeTheShow = true;
        }
    }
    EXPECT_TRUE(savedBeforeTheShow) << readFile(log);

    // Credits of one band, boxes of the same: 2,000 to 3,000 with 10 to 20
    // boxes, or 4,000 to 5,000 with 20 to 30.
    zorva::GameState after;
    ASSERT_TRUE(after.fromJson(savedDocument()));
    const std::int64_t credits = after.getCurrency(zorva::CurrencyKind::SOFT).amount - creditsBefore;
    const int boxes = after.m_playerInventory->m_otherItems.getItemCount(box) - boxesBefore;
    const bool rich = credits >= 4000;
    EXPECT_TRUE(rich ? credits <= 5000 : credits >= 2000 && credits <= 3000) << credits;
    EXPECT_TRUE(rich ? boxes >= 20 && boxes <= 30 : boxes >= 10 && boxes <= 20) << boxes;
    EXPECT_TRUE(after.m_dailyBonus != nullptr && !after.m_dailyBonus->toJson().empty()) << "the claim's time is kept";
}

// The daily gift is given once a calendar date of the zone the game runs
// in: three days claimed with the game in UTC, then the game in Tokyo, its
// server at 13:00 UTC of each of those days (22:00 in Tokyo, on the same
// dates as the claims) and of the day after. Four gifts in all; each run
// the gift was refused in showed the wait.
TEST_F(ZorvaGame, TheDailyGiftIsGivenOnceADateWhateverTheTimeZone) {
    zorva::gameserver::LoopbackGameServer server(zorva::ServerAccessor::defaultSettings().signingKey,
                                           zorva::kLoginTokenIssuer);
    ASSERT_GT(server.port(), 0);
    ASSERT_TRUE(seedProfile({"ss_flamy_battle_1"}));
    const fs::path input = dir / "gift.input";
    std::ofstream(input) << "0 until server time\n"
                            "log+1 click btn_gift\n"
                            "log+40 close\n";
    const grelt::Id box("loot_box_1");
    const auto boxes = [&] {
        zorva::GameState saved;
        return saved.fromJson(savedDocument()) ? saved.m_playerInventory->m_otherItems.getItemCount(box) : -1;
    };
    struct Run {
        const char* zone;
        const char* now;
        bool granted;
    };
    // POSIX rules, which need no zone database on the machine.
    const Run runs[] = {
        {"UTC0", "2027-03-05T12:00:00Z", true},  {"UTC0", "2027-03-06T12:00:00Z", true},
        {"UTC0", "2027-03-07T12:00:00Z", true},  {"JST-9", "2027-03-05T13:00:00Z", false},
        {"JST-9", "2027-03-06T13:00:00Z", false}, {"JST-9", "2027-03-07T13:00:00Z", false},
        {"JST-9", "2027-03-08T13:00:00Z", true},
    };
    const char* zoneBefore = std::getenv("TZ");
    const std::string zoneKept = zoneBefore != nullptr ? zoneBefore : "";
    int gifts = 0;
    for (const Run& r : runs) {
        SCOPED_TRACE(std::string(r.zone) + " " + r.now);
        server.setNow(r.now);
        setenv("TZ", r.zone, 1);
        const int before = boxes();
        const fs::path log = dir / "gift.log";
        const ProgramRun result = run("--headless --size 320x180 --dt 0.05 --scene hangar --frames 20000 --server " +
                                      server.url() + " --input '" + input.string() + "' --event-log '" +
                                      log.string() + "'");
        if (zoneBefore != nullptr) {
            setenv("TZ", zoneKept.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        ASSERT_EQ(result.status, 0) << result.err << readFile(log);
        const int after = boxes();
        const bool waited = readFile(log).find(" window open WaitForDailyGiftPopup ") != std::string::npos;
        EXPECT_EQ(after > before, r.granted) << readFile(log);
        EXPECT_EQ(waited, !r.granted) << readFile(log);
        gifts += after > before ? 1 : 0;
    }
    EXPECT_EQ(gifts, 4);
}

TEST_F(ZorvaGame, SellingOreInTheInventoryIsSaved) {
    // A new game's save: the pixel gun fitted, five iron ore (12 each) and
    // five soil.
    ASSERT_EQ(run("--headless --frames 5 --size 32x18").status, 0);
    Json::Value save = savedDocument();
    ASSERT_TRUE(save.isObject());
    save["m_softCurrency"] = Json::Value(Json::Int64(100));
    storeRecord(zorva::encodeSaveDocument(save));

    const fs::path input = dir / "sell.input";
    // The first opening shows the goods and the tutorial's banner, which a
    // tap closes.
    std::ofstream(input) << "hangar+20 click btn_inventory\n"
                            "hangar+21 click hud_global_notification\n"
                            "hangar+22 click goods_ore_iron\n"
                            "hangar+23 click btn_unequip\n"
                            "hangar+24 click btn_sell\n";
    const ProgramRun result = run("--headless --size 320x180 --dt 0.05 --frames 400 --scene hangar --input '" +
                                  input.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    zorva::GameState sold;
    ASSERT_TRUE(sold.fromJson(savedDocument()));
    const zorva::Inventory& goods = sold.m_playerInventory->m_otherItems;
    EXPECT_EQ(goods.getItemCount(grelt::Id("goods_ore_iron")), 0);
    EXPECT_EQ(goods.getItemCount(grelt::Id("goods_ore_asteroid_soil")), 5);
    EXPECT_EQ(sold.getCurrency(zorva::CurrencyKind::SOFT).amount, 160);
    ASSERT_EQ(sold.m_playerInventory->getEquipment().getItems().size(), 1u);
}

// The sample game from its splash to a second mission and back, in one run:
// a new game; the first battle (its raiders give way to one fighter in the
// line of fire, which the player shoots down); the hangar's shop, where two
// loot boxes are bought; the galaxy map's ore belt and the mining mission;
// the inventory, where the ore is sold. The last save holds both missions,
// the boxes, no ore, and a balance that adds up to what the run earned and
// spent.
TEST_F(ZorvaGame, FromTheSplashThroughTwoMissionsTheShopAndTheInventory) {
    const fs::path script = dir / "battle.nut";
    std::ofstream(script) << "class OneFighter extends StoryBattleTriggers {\n"
                             "    fighter = null;\n"
                             "    function onUpdate(dt) {\n"
                             "        base.onUpdate(dt);\n"
                             // The fighter comes once the first lesson, shown
                             // when the new objective has been announced, is
                             // put away.
                             "        if (fighter != null || time < announced + 0.3) return;\n"
                             "        foreach (name in [\"raider_1\", \"raider_2\"])\n"
                             "            grelt.world().destroyWithChildren(zorva.getEntityByName(name));\n"
                             << kFighterAheadLines
                             << "    }\n"
                             "}\n"
                             "g_missions.ss_flamy[0].triggers = function() {\n"
                             "    return OneFighter(\"OBJ_FLAMY_OUTPOST\", { soft = 250, loot = [\"goods_ore_iron\"], xp = 20 });\n"
                             "};\n";
    const fs::path input = dir / "items.txt";
    std::ofstream(input) << "120 touch began 1 160 90\n"
                            "121 touch ended 1 160 90\n"
                            "122 click btn_new_game\n"
                            // The story's introduction is tapped through
                            // first; the battle's first lesson is put away
                            // by its own button, and the fighter ahead is
                            // shot until it goes. The run steers by what
                            // its log says, so every build flies it alike.
                            "level+1 until tutorial TUTORIAL_STAGE_FIRST_ACTION\n"
                            "log+1 click btn_ok\n"
                            "log+2 mouse move 160 90\n"  // the click moved the pointer, which steers
                            "log+20 mouse wheel 10\n"
                            "log+40 key down Space\n"
                            "log+40 until event NpcShipWillBeDestroyed\n"
                            "log+1 key up Space\n"
                            "hangar+60 click btn_shop\n"
                            // The shop's hint banner goes first (the run taps it).
                            "hangar+100 click loot_box_1\n"
                            "hangar+101 click btn_buy\n"
                            "hangar+102 click btn_plus\n"
                            "hangar+103 click btn_buy_confirm\n"
                            "hangar+104 click btn_ok\n"
                            "hangar+130 key down Escape\n"
                            "hangar+131 key up Escape\n"
                            "hangar+150 click btn_play\n"
                            "galaxy_map+20 click flamy_ore_belt\n"
                            // A first mining location tells its story over
                            // its details first (the run taps it through).
                            "galaxy_map+21 until window close NarrativeFullScreenWindow\n"
                            "log+5 click btn_start_mission\n"
                         << kFirstMiningFlight <<
                            "hangar+60 click btn_inventory\n"
                            // And the inventory's.
                            "hangar+100 click goods_ore_iron\n"
                            "hangar+101 click btn_unequip\n"
                            "hangar+102 click btn_sell\n"
                            "hangar+130 click goods_ore_asteroid_soil\n"
                            "hangar+131 click btn_unequip\n"
                            "hangar+132 click btn_sell\n"
                            "hangar+160 mouse move 10 10\n";
    const fs::path logFile = dir / "items.log";
    const ProgramRun result = run("--headless --size 320x180 --dt 0.0333 --auto-continue --input '" +
                                  input.string() + "' --extra-script '" + script.string() + "' --event-log '" +
                                  logFile.string() + "'");
    const std::string log = readFile(logFile);
    ASSERT_EQ(result.status, 0) << result.err << log;
    const std::vector<std::string> entries = lines(log);

    // In this order, each after the one before it.
    auto at = entries.begin();
    for (const char* step : {"event MissionComplete ss_flamy_battle_1 won=1", " scene hangar",
                             "event UiFullScreenWindowShown", "window open BuyItemDialog", "event ItemBought ",
                             "event UiFullScreenWindowPopped", " scene galaxy_map", "event MissionStarted ss_flamy_mining",
                             "event MissionComplete ss_flamy_mining won=1", " scene hangar",
                             "event UiFullScreenWindowShown"}) {
        at = std::find_if(at, entries.end(), [step](const std::string& line) { return line.find(step) != std::string::npos; });
        ASSERT_NE(at, entries.end()) << "no \"" << step << "\" where expected\n" << log;
    }

    // What the run earned and spent, by the log.
    std::int64_t earned = 0;
    std::vector<std::int64_t> spent;
    for (const std::string& line : entries) {
        for (const std::string kind : {"EarnedCurrency ", "SpentCurrency "}) {
            const std::size_t found = line.find(" event " + kind);
            if (found == std::string::npos || line.find(" kind=0") == std::string::npos) continue;
            const std::int64_t amount = std::stoll(line.substr(found + 7 + kind.size()));
            if (kind == "EarnedCurrency ") earned += amount;
            else spent.push_back(amount);
        }
    }
    EXPECT_EQ(spent, std::vector<std::int64_t>{600}) << "two loot boxes at 300, nothing else\n" << log;

    ASSERT_EQ(std::system((std::string("'") + SAVETOOL_PROGRAM + "' new '" + GRELT_SOURCE_DIR + "' >'" +
                           (dir / "new_game.json").string() + "'")
                              .c_str()),
              0);
    const Json::Value fresh = grelt::JsonUtils::fromString(readFile(dir / "new_game.json"));
    zorva::GameState last;
    ASSERT_TRUE(last.fromJson(savedDocument()));
    EXPECT_TRUE(last.isMissionComplete(grelt::Id("ss_flamy_battle_1")));
    EXPECT_TRUE(last.isMissionComplete(grelt::Id("ss_flamy_mining")));
    const zorva::Inventory& goods = last.m_playerInventory->m_otherItems;
    EXPECT_EQ(goods.getItemCount(grelt::Id("loot_box_1")), 2);
    for (const char* ore : {"goods_ore_iron", "goods_ore_asteroid_soil", "goods_ore_crystal"}) {
        EXPECT_EQ(goods.getItemCount(grelt::Id(ore)), 0) << ore;
    }
    EXPECT_EQ(last.getCurrency(zorva::CurrencyKind::SOFT).amount, fresh["m_softCurrency"].asInt64() + earned - 600)
        << log;
}

} // namespace
