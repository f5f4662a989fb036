/*
 * Runs the gamedb program on a private copy of the sample data and checks its exit status, the
 * catalogs it prints and the problems it reports on standard error. The fixture builds a fresh
 * bundle for each test, so a test can move, cut short or edit a config or script there while the
 * repository's data stays as it is. The changes have to be written and closed before gamedb()
 * starts the program, because the program reads the files from disk. Status 0 goes with good data
 * and 1 with a problem.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

using GamedbRun = grelt::test::ProgramRun;

// Runs gamedb on a bundle folder, capturing both streams.
GamedbRun gamedb(const fs::path& bundle, const fs::path& scratch) {
    // The single quotes keep a path with spaces in one argument. The file for standard error lies
    // beside the bundle folder, not in it, so it never becomes part of the data under test.
    return grelt::test::runProgram(std::string("'") + GAMEDB_PATH + "' '" + bundle.string() + "'",
                                   scratch / "stderr.txt");
}

class GamedbTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder's name, so tests of this fixture that run at the
        // same time in separate processes do not share a bundle.
        scratch_ = fs::temp_directory_path() /
                   ("gamedb_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed leaves its folder behind, and the same seed and test name lead to
        // it again. Removing a folder that does not exist is no error.
        fs::remove_all(scratch_);
        fs::create_directories(scratch_ / "bundle/data");
        for (const char* folder : {"configs", "script", "gui/language"}) {
            // fs::copy makes only the last folder of its target, so for "gui/language" the "gui"
            // above it has to exist first.
            fs::create_directories(scratch_ / "bundle/data" / folder);
            fs::copy(fs::path(GRELT_SOURCE_DIR) / "data" / folder, scratch_ / "bundle/data" / folder,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
    }
    void TearDown() override { fs::remove_all(scratch_); }

    fs::path bundle() const { return scratch_ / "bundle"; }
    // Holds the bundle folder, the captured stderr.txt and any config a test has moved out of the
    // way.
    fs::path scratch_;
};

TEST_F(GamedbTest, PrintsTheCatalogsOfTheSampleData) {
    const GamedbRun run = gamedb(bundle(), scratch_);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    // The number in parentheses is a catalog's entry count, so adding goods or player ships to the
    // sample data means changing it here.
    for (const char* expected : {"goods (9)", "Iron ore", "player ships (3)", "missile launcher",
                                 "ss_flamy_battle_1", "FREE_HUNT", "narrative dialogues 9"}) {
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
    }
}

// A system whose missions the galaxy map does not show is listed after the
// map's, said to be off it, with its missions.
TEST_F(GamedbTest, MissionsOfASystemOffTheGalaxyMapAreListedAsSuch) {
    const fs::path map = bundle() / "data/configs/galaxy_map.json";
    // Mode "w" empties the copied map, which leaves ss_flamy as its only system. The missions of
    // ss_cold stay in the script tables and so belong to a system the map lacks.
    std::FILE* file = std::fopen(map.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(R"({"solar_systems": [{"name": "ss_flamy", "texture": "data/textures/ui/galaxy_map/system_flamy.texture"}]})",
               file);
    std::fclose(file);
    const GamedbRun run = gamedb(bundle(), scratch_);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::size_t off = run.out.find("  ss_cold -- not on the galaxy map\n");
    // This has to stop the test: off is the start of one search below and the upper bound of
    // another, and npos would make the bound meaningless.
    ASSERT_NE(off, std::string::npos) << run.out;
    // The search starts at the ss_cold heading, so the mission counts only when it is listed below
    // it. The trailing space rejects a longer name with the same beginning.
    EXPECT_NE(run.out.find("    ss_cold_kongelar ", off), std::string::npos) << run.out;
    // A mission that is not printed fails here too, since find then returns npos, the largest
    // size_t, which is not below off.
    EXPECT_LT(run.out.find("    ss_flamy_battle_1 "), off) << run.out;
    EXPECT_EQ(run.out.find("ss_flamy -- not on the galaxy map"), std::string::npos) << run.out;
}

TEST_F(GamedbTest, ARequiredConfigMissingOrNotJsonEndsWithOneLine) {
    for (const char* config : {"common_gameplay.json", "solar_systems.json", "galaxy_map.json"}) {
        const fs::path path = bundle() / "data/configs" / config;
        const fs::path kept = scratch_ / config;
        // Moved within the scratch folder, so the original can be put back unchanged at the end of
        // the round.
        fs::rename(path, kept);
        GamedbRun run = gamedb(bundle(), scratch_);
        EXPECT_EQ(run.status, 1) << config;
        EXPECT_EQ(run.err, "gamedb: Failed to find settings\n") << config;

        if (FILE* broken = std::fopen(path.c_str(), "w")) {
            std::fputs("{ \"solar_systems\": [", broken);
            std::fclose(broken);
        }
        run = gamedb(bundle(), scratch_);
        EXPECT_EQ(run.status, 1) << config;
        // rfind with position 0 matches only at the start. What follows the column is the JSON
        // parser's own wording and is left open.
        EXPECT_EQ(run.err.rfind(std::string("gamedb: Failed to find settings: data/configs/") + config +
                                    " is not JSON: line 1, column 21: ",
                                0),
                  0u)
            << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // The good config goes back before the next round, so each round has one faulty config and
        // the message can only be about that one.
        fs::remove(path);
        fs::rename(kept, path);
    }
}

TEST_F(GamedbTest, ProblemsInTheScriptTablesAreListedAndFailTheCheck) {
    if (FILE* script = std::fopen((bundle() / "data/script/Boot.nut").c_str(), "a")) {
        // The leading newline keeps the statement off the script's last line. The entry is
        // complete but for its price.
        std::fputs("\ng_goods.append({ id = \"no_price\", icon_path = \"\", type = 2, flags = 0 });\n", script);
        std::fclose(script);
    }
    const GamedbRun run = gamedb(bundle(), scratch_);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("missing \"price\""), std::string::npos) << run.err;
    // The catalogs are still printed when there are problems, and the count stays at 9: the entry
    // without a price is not taken in.
    EXPECT_NE(run.out.find("goods (9)"), std::string::npos) << run.out;
}

TEST_F(GamedbTest, AMissionAtALocationWithoutEntranceFailsTheCheck) {
    const fs::path path = bundle() / "data/script/Boot.nut";
    std::string script;
    if (FILE* in = std::fopen(path.c_str(), "r")) {
        char buffer[4096];
        // fread returns 0 at the end of the file, which ends the loop. The last block is usually
        // shorter than the buffer, so only n bytes are appended.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) script.append(buffer, n);
        std::fclose(in);
    }
    const std::string from = "ss_location = \"flamy_hunting_grounds\"";
    const size_t at = script.find(from);
    // Stops the test when the sample script no longer has this exact text, or could not be opened,
    // as there would be nothing to break.
    ASSERT_NE(at, std::string::npos);
    script.replace(at, from.size(), "ss_location = \"flamy_nowhere\"");
    if (FILE* out = std::fopen(path.c_str(), "w")) {
        std::fputs(script.c_str(), out);
        std::fclose(out);
    }
    const GamedbRun run = gamedb(bundle(), scratch_);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("its ss_location has no entrance"), std::string::npos) << run.err;
}

TEST_F(GamedbTest, AnUnlockWithoutASystemIsListedAndFailsTheCheck) {
    const fs::path path = bundle() / "data/configs/galaxy_map.json";
    std::string config;
    if (FILE* in = std::fopen(path.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) config.append(buffer, n);
        std::fclose(in);
    }
    const std::string from = "\"unlocks\": [\"ss_cold\"]";
    const size_t at = config.find(from);
    ASSERT_NE(at, std::string::npos);
    // ss_cold stays in the list, so the one wrong unlock is ss_far_away.
    config.replace(at, from.size(), "\"unlocks\": [\"ss_cold\", \"ss_far_away\"]");
    if (FILE* out = std::fopen(path.c_str(), "w")) {
        std::fputs(config.c_str(), out);
        std::fclose(out);
    }
    const GamedbRun run = gamedb(bundle(), scratch_);
    EXPECT_EQ(run.status, 1);
    // Compares the whole stream, so a second problem, or the same one reported twice, fails as
    // well.
    EXPECT_EQ(run.err,
              "gamedb: galaxy_map.json: ss_big_planet unlocks \"ss_far_away\", which has no entry; the map draws no "
              "link to it\n");
}

} // namespace

namespace {

TEST_F(GamedbTest, AnUpgradeListShorterThanTheLevelsIsListedAndFailsTheCheck) {
    const fs::path path = bundle() / "data/script/Boot.nut";
    std::string script;
    if (FILE* in = std::fopen(path.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) script.append(buffer, n);
        std::fclose(in);
    }
    const std::string from = "damage_per_sec = [30.0, 36.0, 44.0, 52.0, 61.0, 72.0]";
    const size_t at = script.find(from);
    ASSERT_NE(at, std::string::npos);
    // Levels 0 to 5 need six values. Keeping the first three gives the "has 3 elements" and "need
    // 6" of the message below.
    script.replace(at, from.size(), "damage_per_sec = [30.0, 36.0, 44.0]");
    if (FILE* out = std::fopen(path.c_str(), "w")) {
        std::fputs(script.c_str(), out);
        std::fclose(out);
    }
    const GamedbRun run = gamedb(bundle(), scratch_);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "gamedb: weapon laser_red: upgrade list damage_per_sec has 3 elements, levels 0 to 5 need 6\n");
}

} // namespace
