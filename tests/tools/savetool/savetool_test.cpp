/*
 * Drives the savetool program through its commands new, check, write, export and import, and
 * compares its exit status, the JSON it prints and its messages on standard error. Each test puts
 * its input documents into a scratch folder with write(), passes their quoted paths to savetool()
 * and parses what comes back. The output of one command often feeds the next, such as new into
 * check or import into export, so the tests cover round trips as well as single commands. Status 0
 * means done, 1 a refused or failed document, and 2 a wrong command line.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "engine/core/Id.h"
#include "engine/core/JsonUtils.h"
#include "game/state/SaveGameCodec.h"
#include "tests/support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

using ToolRun = grelt::test::ProgramRun;

// Gives each test an empty scratch folder of its own for documents, records, profiles and the
// captured standard error. The bundle is the repository itself and is not copied, so a test must
// not write below it.
class SavetoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = fs::temp_directory_path() /
                   ("savetool_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a killed run with the same seed and test name may have left, such as a
        // profile that already holds a saved game.
        fs::remove_all(scratch_);
        fs::create_directories(scratch_);
    }
    void TearDown() override { fs::remove_all(scratch_); }

    // Runs savetool with the repository's data tree as the bundle.
    ToolRun savetool(const std::string& arguments) {
        // The arguments are appended as they are, so the caller has to quote any path in them.
        return grelt::test::runProgram(std::string("'") + SAVETOOL_PATH + "' " + arguments, scratch_ / "stderr.txt");
    }

    fs::path write(const char* name, const std::string& text) {
        const fs::path path = scratch_ / name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before a program reads it. Binary mode and the string's own length keep zero
        // bytes, which the damaged record needs.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    static std::string bundle() { return std::string("'") + GRELT_SOURCE_DIR + "'"; }

    fs::path scratch_;
};

// Ids stand in the saved document as the text that Id::toString gives, so the comparison is made
// on that text and not on the plain name. An empty or null array contains nothing.
bool contains(const Json::Value& array, grelt::Id id) {
    for (const Json::Value& v : array) {
        if (v.asString() == id.toString()) return true;
    }
    return false;
}

TEST_F(SavetoolTest, PrintsTheNewGameOfTheSampleData) {
    const ToolRun run = savetool("new " + bundle());
    ASSERT_EQ(run.status, 0) << run.err;
    const Json::Value document = grelt::JsonUtils::fromString(run.out);
    ASSERT_TRUE(document.isObject()) << run.out;
    EXPECT_EQ(document["ver"].asInt(), 10);
    EXPECT_TRUE(contains(document["m_playerShips"], grelt::Id("endurance")));
    EXPECT_EQ(document["m_playerShip"].asString(), grelt::Id("endurance").toString());
    EXPECT_TRUE(contains(document["m_unlockedSolarSystems"], grelt::Id("ss_flamy")));
    const Json::Value& inventory = document["m_playerInventory"];
    // Stops the test unless there is exactly one piece of equipment, because the next line reads
    // element 0.
    ASSERT_EQ(inventory["m_equipment"]["m_equipment"].size(), 1u);
    EXPECT_EQ(inventory["m_equipment"]["m_equipment"][0]["m_name"].asString(), grelt::Id("pixel_gun").toString());
    for (const char* ore : {"goods_ore_asteroid_soil", "goods_ore_iron"}) {
        EXPECT_EQ(inventory["m_otherItems"]["m_counts"][grelt::Id(ore).toString()].asInt(), 5) << ore;
    }
    EXPECT_EQ(document["m_softCurrency"].asInt64(), 0);
}

// A new game speaks the user's language, Russian when it comes first, as
// the game's own new game does; the other languages have to be chosen.
TEST_F(SavetoolTest, ANewGameTakesTheUsersLanguage) {
    // Only the first language in the list counts: "uk_UA:ru_RU" names Russian second and gives
    // "en". The space in the last entry makes it two assignments for env.
    const std::pair<const char*, const char*> cases[] = {
        {"LANGUAGE=ru_RU", "ru"}, {"LANGUAGE=uk_UA:ru_RU", "en"}, {"LANGUAGE=ja_JP", "en"}, {"LANGUAGE= LC_ALL=C", "en"}};
    for (const auto& [environment, language] : cases) {
        // The four variables are removed first, so the locale of whoever runs the tests cannot
        // decide the result. savetool() is not used because env has to come before the program's
        // name.
        const ToolRun run = grelt::test::runProgram(std::string("env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG ") +
                                                        environment + " '" + SAVETOOL_PATH + "' new " + bundle(),
                                                    scratch_ / "stderr.txt");
        ASSERT_EQ(run.status, 0) << environment << ": " << run.err;
        const Json::Value document = grelt::JsonUtils::fromString(run.out);
        EXPECT_EQ(document["m_languageId"].asString(), grelt::Id(language).toString()) << environment;
    }
}

TEST_F(SavetoolTest, ChecksASavedDocumentAndPrintsItAsSavedAgain) {
    const ToolRun created = savetool("new " + bundle());
    ASSERT_EQ(created.status, 0) << created.err;
    const fs::path file = write("save.json", created.out);
    const ToolRun checked = savetool("check '" + file.string() + "' " + bundle());
    ASSERT_EQ(checked.status, 0) << checked.err;
    Json::Value before = grelt::JsonUtils::fromString(created.out);
    Json::Value after = grelt::JsonUtils::fromString(checked.out);
    // The time of saving can differ between the two runs, so it is taken out of both documents.
    // All the rest has to come back unchanged.
    before["__meta"].removeMember("saveTimeStr");
    after["__meta"].removeMember("saveTimeStr");
    EXPECT_EQ(after, before);
}

TEST_F(SavetoolTest, ARefusedDocumentEndsWithOneLineAndStatusOne) {
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    // Version 9 is refused while the other tests pass with 10. The 100000 open brackets check that
    // very deep nesting ends in an ordinary message and not in a crash. The damaged record begins
    // with the record header, so it is reported as a record that does not decode and not as bad
    // JSON. Its number bytes are given with their length, 8, because a plain literal would end at
    // the first zero byte.
    const Case cases[] = {
        {"old.json", R"({"ver": 9})", "refused"},
        {"broken.json", R"({"ver": 10,)", "nor JSON"},
        {"deep.json", std::string(100000, '['), "nor JSON"},
        {"damaged.rec",
         std::string("_ZORVA_SAVEGAME_") + std::string(64, '\0') + std::string("\x01\0\0\0\x08\0\0\0", 8) +
             "garbage!",
         "does not decode"},
    };
    for (const Case& c : cases) {
        const ToolRun run = savetool("check '" + write(c.name, c.text).string() + "' " + bundle());
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_TRUE(run.out.empty()) << c.name;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
        // The first newline being the last character means exactly one line. Empty output would
        // pass this line alone, as npos equals 0 - 1 in size_t, but the check above already asks
        // for text.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.name << ": " << run.err;
    }
    const ToolRun missing = savetool("check '" + (scratch_ / "absent.json").string() + "' " + bundle());
    // A file that does not exist ends with the same status as a refused one.
    EXPECT_EQ(missing.status, 1);
    // A value of the wrong type costs only itself, as in the game.
    const ToolRun typed =
        savetool("check '" + write("typed.json", R"({"ver": 10, "m_musicVolume": "max"})").string() + "' " + bundle());
    // Only the one member is reported, on standard error, and the document as a whole still
    // passes.
    EXPECT_EQ(typed.status, 0) << typed.err;
    EXPECT_NE(typed.err.find("m_musicVolume \"max\" is not a number"), std::string::npos) << typed.err;
}

// The record file as the game stores it, both ways: written from a
// document, and read back by the game's decoder and by check.
TEST_F(SavetoolTest, WritesAndChecksTheRecordTheGameStores) {
    const fs::path document = write("money.json", R"({"ver": 10, "m_softCurrency": 31337})");
    const fs::path record = scratch_ / "k6f7277655f61.rec";
    const ToolRun written =
        savetool("write '" + document.string() + "' '" + record.string() + "' " + bundle());
    ASSERT_EQ(written.status, 0) << written.err;
    std::ifstream in(record, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as the
    // declaration of a function.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.rfind("_ZORVA_SAVEGAME_", 0), 0u) << "the record starts with its header";
    // Uses the game's decoder directly, so a mistake that savetool made alike in writing and in
    // reading would still show.
    EXPECT_EQ(zorva::decodeSaveDocument(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))["m_softCurrency"]
                  .asInt64(),
              31337);

    const ToolRun checked = savetool("check '" + record.string() + "' " + bundle());
    ASSERT_EQ(checked.status, 0) << checked.err;
    EXPECT_EQ(grelt::JsonUtils::fromString(checked.out)["m_softCurrency"].asInt64(), 31337);

    const ToolRun refused = savetool("write '" + write("old.json", R"({"ver": 9})").string() + "' '" +
                                     (scratch_ / "old.rec").string() + "' " + bundle());
    EXPECT_EQ(refused.status, 1);
    EXPECT_FALSE(fs::exists(scratch_ / "old.rec")) << "no record of a document the game refuses";
    // The document is good here; what fails is the output path, whose folder does not exist and is
    // not made by the write command.
    const ToolRun unwritable = savetool("write '" + document.string() + "' '" +
                                        (scratch_ / "missing" / "x.rec").string() + "' " + bundle());
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("cannot be written"), std::string::npos) << unwritable.err;
}

// A profile's saved game out and in, as the game keeps it under --profile.
TEST_F(SavetoolTest, ExportsAndImportsTheSavedGameOfAProfileFolder) {
    // Only the path is formed here. The first export therefore finds no saved game, and the import
    // has to make the folders itself.
    const fs::path profile = scratch_ / "profile";
    const ToolRun none = savetool("export '" + profile.string() + "' " + bundle());
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no saved game"), std::string::npos) << none.err;

    const fs::path document = write("money.json", R"({"ver": 10, "m_softCurrency": 4242})");
    const ToolRun imported = savetool("import '" + document.string() + "' '" + profile.string() + "' " + bundle());
    ASSERT_EQ(imported.status, 0) << imported.err;
    // The record lies in the profile's "defaults" folder, under the file name the record test
    // above also uses.
    EXPECT_TRUE(fs::is_regular_file(profile / "defaults" / "k6f7277655f61.rec"));
    const ToolRun exported = savetool("export '" + profile.string() + "' " + bundle());
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(grelt::JsonUtils::fromString(exported.out)["m_softCurrency"].asInt64(), 4242);

    // A refused document leaves the saved game as it was.
    const ToolRun refused = savetool("import '" + write("old.json", R"({"ver": 9})").string() + "' '" +
                                     profile.string() + "' " + bundle());
    EXPECT_EQ(refused.status, 1);
    // 4242 from the first import has to be there still, so the refusal must come before the stored
    // record is touched.
    const ToolRun still = savetool("export '" + profile.string() + "' " + bundle());
    EXPECT_EQ(grelt::JsonUtils::fromString(still.out)["m_softCurrency"].asInt64(), 4242);
}

TEST_F(SavetoolTest, AWrongCommandLineShowsTheUsage) {
    // Covers no command, an unknown one, and known ones with too few or too many arguments. Status
    // 2 sets these apart from a document that fails, which gives 1.
    for (const char* arguments : {"", "load x", "check", "new a b", "write onlyone", "export", "import onlyone"}) {
        const ToolRun run = savetool(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_NE(run.err.find("usage"), std::string::npos) << arguments;
    }
}

} // namespace
