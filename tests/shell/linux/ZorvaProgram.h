// Runs the game on the repository's data tree, each test in a folder of its
// own, and keeps what it printed. The game is the one this build tree made,
// or the one the environment's ZORVA_TEST_PROGRAM names: scripts/test runs
// these tests a second time against the Release game (build/bin/zorva, as
// scripts/run builds it), the program a player runs.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include <json/reader.h>
#include <json/value.h>

#include "engine/core/Id.h"
#include "engine/render/PixelData.h"
#include "engine/resources/ImageDecoders.h"
#include "engine/resources/MemoryDataSource.h"

#include "tests/support/Unprivileged.h"

namespace zorva_test {

namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Whether the tests run against another build's game than their own
// (ZORVA_TEST_PROGRAM).
inline bool testingAnotherProgram() {
    const char* other = std::getenv("ZORVA_TEST_PROGRAM");
    return other != nullptr && *other != '\0';
}

inline std::string zorvaProgram() {
    return testingAnotherProgram() ? std::string(std::getenv("ZORVA_TEST_PROGRAM")) : std::string(ZORVA_PROGRAM);
}

inline std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Lines of a battle's triggers' onUpdate that put an enemy fighter, its AI
// off, 100 m ahead of the camera, under the resting crosshair, into the
// triggers' `fighter`.
inline constexpr const char* kFighterAheadLines =
    "        local camera = grelt.worldCamera();\n"
    "        local p = camera.getPosition();\n"
    "        local d = camera.getDir();\n"
    "        local at = grelt.vec3(p.x + d.x * 100, p.y + d.y * 100, p.z + d.z * 100);\n"
    "        fighter = zorva.LevelEntitiesFactory.newNpcShip(\"data/entities/enemy_fighter.entity\",\n"
    "            at, grelt.vec3(0, 0, 0));\n"
    "        zorva.getAIComponentProcessor().setActive(fighter, false);\n";

// A screenshot the program wrote, as pixels; null when it is missing or bad.
inline std::unique_ptr<grelt::PixelData> decodePng(const fs::path& path) {
    const std::string bytes = readFile(path);
    grelt::MemoryDataSource source(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return grelt::decodeStbImage(source, true);
}

// Compares a screenshot with its golden under tests/shell/linux/golden, one
// level in 255 per channel allowed; GRELT_UPDATE_GOLDENS=1 writes the golden
// instead. A mismatch keeps what was drawn in the test folder for a look.
// The goldens are what this build tree's game draws: another build's game
// (another compiler's floating point, a few levels here and there) is held
// only to a picture of the golden's size.
inline void expectMatchesGolden(const fs::path& shot, const std::string& golden) {
    const fs::path goldenPath = fs::path(GRELT_SOURCE_DIR) / "tests/shell/linux/golden" / golden;
    if (const char* update = std::getenv("GRELT_UPDATE_GOLDENS"); update != nullptr && std::string(update) == "1") {
        fs::copy_file(shot, goldenPath, fs::copy_options::overwrite_existing);
        return;
    }
    auto image = decodePng(shot);
    auto expected = decodePng(goldenPath);
    ASSERT_TRUE(image);
    ASSERT_TRUE(expected) << "missing golden " << goldenPath << " (GRELT_UPDATE_GOLDENS=1 writes it)";
    ASSERT_EQ(image->levels[0].bytes.size(), expected->levels[0].bytes.size());
    if (testingAnotherProgram()) return;
    int worst = 0;
    for (std::size_t i = 0; i < image->levels[0].bytes.size(); ++i) {
        worst = std::max(worst, std::abs(int(image->levels[0].bytes[i]) - int(expected->levels[0].bytes[i])));
    }
    EXPECT_LE(worst, 1) << golden;
    if (worst > 1) {
        fs::copy_file(shot, fs::path(::testing::TempDir()) / ("drawn_" + golden), fs::copy_options::overwrite_existing);
    }
}

// Input-script lines of a new player's first mining, at 320 x 180: past the
// intro and the mining hint the ship stops short of the field's first rock
// and mines it until the first ore is in the hold, then pitches round, flies
// back into the portal and chooses to leave. The lines steer by what the
// event log says, so every build flies them alike.
inline constexpr const char* kFirstMiningFlight = "level+1 mouse move 160 90\n"
                                                  "level+1 until auto-continue hud_global_notification\n"
                                                  "log+4 mouse wheel 10\n"
                                                  "log+14 key down Space\n"
                                                  "log+14 until event PlayerGetsOreBunch\n"
                                                  "log+0 key up Space\n"
                                                  "log+0 key down Up\n"
                                                  "log+35 key up Up\n"
                                                  "log+60 mouse wheel -10\n"
                                                  "log+61 click btn_complete\n";

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// The id text of the last scene an event log's lines show; empty for none.
inline std::string lastScene(const std::vector<std::string>& log) {
    std::string last;
    for (const std::string& line : log) {
        std::istringstream fields(line);
        std::string frame, seconds, kind, scene;
        fields >> frame >> seconds >> kind >> scene;
        if (kind == "scene") last = scene;
    }
    return last;
}

// How many of the lines contain `text`.
inline long countContaining(const std::vector<std::string>& lines, const std::string& text) {
    return std::count_if(lines.begin(), lines.end(),
                         [&text](const std::string& line) { return line.find(text) != std::string::npos; });
}

// How many of the lines begin with `text`.
inline long countStarting(const std::vector<std::string>& lines, const std::string& text) {
    return std::count_if(lines.begin(), lines.end(),
                         [&text](const std::string& line) { return line.rfind(text, 0) == 0; });
}

// stderr without the audio kit's notes about sounds not generated yet,
// without the platform layer's report of the Game Center sign-in every
// start makes and, unless asked for, without the script machine's error
// reports: what the program said to the player.
inline std::vector<std::string> gameLines(const std::string& err, bool withScriptReports = true) {
    static const std::string signIn = " zorva: GameCenter: player authenticated";
    std::vector<std::string> kept;
    for (const std::string& line : lines(err)) {
        const bool signedIn = line.size() > signIn.size() && line.ends_with(signIn);
        if (line.rfind("fmod: ", 0) != 0 && !signedIn && (withScriptReports || line.rfind("script: ", 0) != 0)) {
            kept.push_back(line);
        }
    }
    return kept;
}

class ZorvaProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps runs from several checkouts at once apart.
        dir = fs::path(::testing::TempDir()) /
              ("zorva_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The program with the sample tree as its bundle, a fresh profile and
    // `args` (a later --profile in them wins), as this process's user or as
    // `user` (who must be able to write the test's folder). The suites run
    // side by side, so each run draws on two threads rather than one per
    // processor, which only crowd each other: a frame is the same picture
    // on any number.
    ProgramRun run(const std::string& args, const grelt::test::Unprivileged* user = nullptr) {
        const fs::path out = dir / "stdout.txt";
        const fs::path err = dir / "stderr.txt";
        const std::string command = "'" + zorvaProgram() + "' --render-threads 2 --bundle '" + GRELT_SOURCE_DIR +
                                    "' --profile '" + (dir / "profile").string() + "' " + args + " >'" +
                                    out.string() + "' 2>'" + err.string() + "'";
        const auto statusOf = [&command] {
            const int raw = std::system(command.c_str());
            return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        };
        ProgramRun result;
        result.status = user != nullptr ? user->run(statusOf) : statusOf();
        result.out = readFile(out);
        result.err = readFile(err);
        return result;
    }

    static void mergeInto(Json::Value& into, const Json::Value& from) {
        if (!from.isObject() || !into.isObject()) {
            into = from;
            return;
        }
        for (const std::string& name : from.getMemberNames()) mergeInto(into[name], from[name]);
    }

    // Makes the test's profile that of a player who has seen the story's
    // introduction (a battle then starts at once) and had the lesson on
    // aiming (it would hold a battle at its first target), and has won the
    // missions named, with `fields` laid over the new game: an object member
    // by member, anything else in place of the new game's (the tutorial's
    // stages of `fields` are all the player has had); false when savetool
    // could not write it.
    bool seedProfile(const std::vector<std::string>& wonMissions, const Json::Value& fields = Json::Value()) {
        const fs::path fresh = dir / "new_game.json";
        const fs::path seeded = dir / "seeded_game.json";
        const std::string bundle = std::string("'") + GRELT_SOURCE_DIR + "'";
        if (std::system((std::string("'") + SAVETOOL_PROGRAM + "' new " + bundle + " >'" + fresh.string() + "'")
                            .c_str()) != 0) {
            return false;
        }
        Json::Value game;
        std::istringstream text(readFile(fresh));
        std::string errors;
        if (!Json::parseFromStream(Json::CharReaderBuilder(), text, &game, &errors)) return false;
        game["m_playerProgressState"]["introShown"] = true;
        game["m_tutorial"]["m_stages"].append(grelt::Id("TUTORIAL_STAGE_AIM").toString());
        for (const std::string& mission : wonMissions) {
            game["m_completeMissions"].append(grelt::Id(mission).toString());
        }
        if (fields.isObject()) mergeInto(game, fields);
        std::ofstream(seeded) << game.toStyledString();
        return std::system((std::string("'") + SAVETOOL_PROGRAM + "' import '" + seeded.string() + "' '" +
                            (dir / "profile").string() + "' " + bundle + " >/dev/null")
                               .c_str()) == 0;
    }

    // Saved-game fields of a player who has been shown the tutorial stages
    // named (by their texts), none queued; for seedProfile.
    static Json::Value tutorialShown(const std::vector<std::string>& stages) {
        Json::Value fields(Json::objectValue);
        Json::Value& shown = fields["m_tutorial"]["m_stages"] = Json::Value(Json::arrayValue);
        for (const std::string& stage : stages) shown.append(grelt::Id(stage.c_str()).toString());
        fields["m_tutorial"]["m_stageQueue"] = Json::Value(Json::arrayValue);
        return fields;
    }
    // Every stage: a player past the whole tutorial.
    static Json::Value wholeTutorialShown() {
        return tutorialShown({"TUTORIAL_STAGE_INVENTORY", "TUTORIAL_STAGE_SHOP", "TUTORIAL_STAGE_GALAXY_MAP",
                              "TUTORIAL_STAGE_SOLAR_SYSTEM", "TUTORIAL_STAGE_FIRST_LOCATION_UNLOCKED",
                              "TUTORIAL_STAGE_FIRST_MINING", "TUTORIAL_STAGE_SHIPS_LIST",
                              "TUTORIAL_STAGE_MAP_ENTER_MINING", "TUTORIAL_STAGE_MAP_ENTER_FREEHUNT",
                              "TUTORIAL_STAGE_MAP_ENTER_EXPLORATION", "TUTORIAL_STAGE_GALAXY_MAP_MINING",
                              "TUTORIAL_STAGE_FIRST_ACTION", "TUTORIAL_STAGE_GAMEPAD_RADAR",
                              "TUTORIAL_STAGE_SPEED_CONTROL", "TUTORIAL_STAGE_AIM"});
    }

    // The saved game of the test's profile (or of another profile folder)
    // as JSON (savetool export); false when it cannot be read.
    bool exportSavedGame(Json::Value& saved) { return exportSavedGame(saved, dir / "profile"); }
    bool exportSavedGame(Json::Value& saved, const fs::path& profile) {
        const fs::path exported = profile.parent_path() / (profile.filename().string() + "_exported.json");
        if (std::system((std::string("'") + SAVETOOL_PROGRAM + "' export '" + profile.string() + "' '" +
                         GRELT_SOURCE_DIR + "' >'" + exported.string() + "'")
                            .c_str()) != 0) {
            return false;
        }
        std::istringstream text(readFile(exported));
        std::string errors;
        return Json::parseFromStream(Json::CharReaderBuilder(), text, &saved, &errors);
    }

    static void expectMatchesGolden(const fs::path& shot, const std::string& golden) {
        zorva_test::expectMatchesGolden(shot, golden);
    }

    fs::path dir;
};

} // namespace zorva_test
