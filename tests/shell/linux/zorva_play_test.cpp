// The sample game played through: one scripted run from a new game through
// every system the galaxy map opens and every mission in them, won, back to
// the hangar, with the project's game server on this machine; the event log
// shows the day's gift and quests, the tutorial's stages, the HUDs' badges,
// the finale's music and the story's ending (its last dialogue, the outro,
// the finished game's achievement), and the saved game holds every mission
// complete. The
// battles are fought by the runner's hunting hand: each is won by the
// player's own kills. The play runs at 30 frames a second, and again at 60:
// the same game at another frame rate. On request it runs at 45 and at 90
// as well (ZORVA_PLAY_FRAME_RATES="45 90", against the Release game like the
// run at 60): the fight keeps time in seconds, so the same input wins at any
// frame rate. Each run prints the seconds each mission took to win.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "engine/core/Id.h"
#include "tests/shell/linux/ChildProcess.h"
#include "tests/shell/linux/ZorvaProgram.h"

namespace {

namespace fs = std::filesystem;
using namespace zorva_test;

// What the game data holds, as gamedb prints it: the galaxy map's systems in
// its order with the systems each opens, the missions of every system (those
// of systems the map does not show included).
struct GameData {
    std::vector<std::string> mapSystems;
    std::map<std::string, std::vector<std::string>> unlocks;
    std::map<std::string, std::vector<std::string>> missions;
    // Each mission's type and kind, as "BATTLE MAIN".
    std::map<std::string, std::string> kinds;
    std::vector<std::string> offMap;

    // The systems a new player can reach: Flamy and all it opens, and so on.
    std::set<std::string> reachable() const {
        std::set<std::string> seen{"ss_flamy"};
        std::deque<std::string> next{"ss_flamy"};
        while (!next.empty()) {
            const std::string system = next.front();
            next.pop_front();
            const auto opened = unlocks.find(system);
            if (opened == unlocks.end()) continue;
            for (const std::string& other : opened->second) {
                if (seen.insert(other).second) next.push_back(other);
            }
        }
        return seen;
    }
};

GameData readGameData(const std::string& printed) {
    GameData data;
    std::string system;
    bool inMissions = false;
    for (const std::string& line : lines(printed)) {
        if (line == "solar systems and missions") {
            inMissions = true;
            continue;
        }
        if (!inMissions || line.rfind("  ", 0) != 0) {
            inMissions = inMissions && line.rfind("  ", 0) == 0;
            continue;
        }
        if (line.rfind("    ", 0) == 0) {
            std::istringstream words(line);
            std::string mission;
            std::string type;
            std::string kind;
            words >> mission >> type >> kind;
            data.missions[system].push_back(mission);
            data.kinds[mission] = type + " " + kind;
            continue;
        }
        std::istringstream words(line);
        words >> system;
        if (line.find(" -- not on the galaxy map") != std::string::npos) {
            data.offMap.push_back(system);
            continue;
        }
        data.mapSystems.push_back(system);
        const std::size_t open = line.find("unlocks [");
        const std::size_t close = line.find(']', open);
        std::string list = open != std::string::npos ? line.substr(open + 9, close - open - 9) : std::string();
        std::replace(list.begin(), list.end(), ',', ' ');
        std::istringstream opened(list);
        for (std::string other; opened >> other;) data.unlocks[system].push_back(other);
    }
    return data;
}

// The play's input for a run at `fps` frames a second: every frame it
// names (a frame number, SCENE+N or log+N) comes as many seconds in as at
// 30 frames a second.
std::string atFrameRate(const std::string& input, int fps) {
    std::string out;
    for (const std::string& line : lines(input)) {
        std::istringstream words(line);
        std::string when;
        words >> when;
        const std::size_t plus = when.find('+');
        const std::string digits = plus == std::string::npos ? when : when.substr(plus + 1);
        if (line.empty() || line[0] == '#' || digits.empty() ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            out += line + "\n";
            continue;
        }
        const std::string frames = std::to_string(std::stol(digits) * fps / 30);
        out += (plus == std::string::npos ? frames : when.substr(0, plus + 1) + frames) +
               line.substr(line.find(when) + when.size()) + "\n";
    }
    return out;
}

// The frame time given to --dt for a run at `fps`: 1/fps to four places
// (the runs at 30 and 60 keep the figures they were recorded with).
std::string frameTime(int fps) {
    if (fps == 30) return "0.0333";
    if (fps == 60) return "0.01666";
    char text[16];
    std::snprintf(text, sizeof text, "%.5f", 1.0 / fps);
    return text;
}

class ZorvaPlay : public ZorvaProgramTest {
protected:
    void playTheGame(int fps);
};

TEST_F(ZorvaPlay, ANewGameWinsEveryMissionOfEverySystemTheMapOpensAndComesBackToTheHangar) { playTheGame(30); }

// A second suite, so that a test run can give it a process of its own.
class ZorvaPlayAtSixtyFramesASecond : public ZorvaPlay {};

TEST_F(ZorvaPlayAtSixtyFramesASecond, ANewGameWinsEveryMissionAsAtThirty) {
    // The sanitizers' build would take twice the run at 30 frames a second
    // over the same code for nothing that run does not already check: the
    // frame rate is played against the Release game (ZORVA_TEST_PROGRAM),
    // as the test run's last pass does.
    if (!testingAnotherProgram()) GTEST_SKIP() << "played against the Release game only (ZORVA_TEST_PROGRAM)";
    playTheGame(60);
}

// The frame rates the test run leaves out, played when ZORVA_PLAY_FRAME_RATES
// names them (numbers apart by spaces or commas): each plays the whole game
// once more, which at 90 frames a second takes three times the frames of the
// run at 30.
bool frameRateRequested(int fps) {
    const char* named = std::getenv("ZORVA_PLAY_FRAME_RATES");
    std::string list = named != nullptr ? named : "";
    std::replace(list.begin(), list.end(), ',', ' ');
    std::istringstream words(list);
    for (std::string word; words >> word;) {
        if (word == std::to_string(fps)) return true;
    }
    return false;
}

class ZorvaPlayAtRequestedFrameRates : public ZorvaPlay, public ::testing::WithParamInterface<int> {};

TEST_P(ZorvaPlayAtRequestedFrameRates, ANewGameWinsEveryMissionAsAtThirty) {
    if (!frameRateRequested(GetParam())) {
        GTEST_SKIP() << "played only when ZORVA_PLAY_FRAME_RATES names " << GetParam();
    }
    playTheGame(GetParam());
}

INSTANTIATE_TEST_SUITE_P(OnRequest, ZorvaPlayAtRequestedFrameRates, ::testing::Values(45, 90),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "fps"; });

void ZorvaPlay::playTheGame(int fps) {
    const fs::path printed = dir / "gamedb.txt";
    ASSERT_EQ(std::system((std::string("'") + GAMEDB_PROGRAM + "' '" + GRELT_SOURCE_DIR + "' >'" + printed.string() +
                           "' 2>/dev/null")
                              .c_str()),
              0);
    const GameData data = readGameData(readFile(printed));
    const std::set<std::string> reachable = data.reachable();
    ASSERT_TRUE(reachable.count("ss_big_planet")) << readFile(printed);
    std::vector<std::string> expected;
    for (const std::string& system : data.mapSystems) {
        const auto missions = data.missions.find(system);
        if (!reachable.count(system) || missions == data.missions.end()) continue;
        expected.insert(expected.end(), missions->second.begin(), missions->second.end());
    }

    // The project's game server on this machine, at a port it picks and
    // names on its first line, its clock started at the same time every
    // run: the same gift and quests whatever day the play is played on.
    ChildProcess server({GAMESERVER_PROGRAM, "--port", "0", "--now", "2024-03-05T12:00:00Z"}, {},
                        dir / "server.txt");
    const std::optional<std::string> serving = server.line(ChildProcess::Clock::now() + std::chrono::minutes(5));
    ASSERT_TRUE(serving && serving->rfind("gameserver: serving http://127.0.0.1:", 0) == 0)
        << readFile(dir / "server.txt");
    const std::string url = serving->substr(serving->rfind(' ') + 1);

    const fs::path play = fs::path(GRELT_SOURCE_DIR) / "tests/shell/linux/play";
    const fs::path input = dir / "new_game.input";
    std::ofstream(input) << atFrameRate(readFile(play / "new_game.input"), fps);
    const fs::path log = dir / "play.log";
    const ProgramRun result =
        run("--headless --size 320x180 --dt " + frameTime(fps) + " --frames " +
            std::to_string(90000 * fps / 30) + " --auto-continue --input '" + input.string() + "' --event-log '" +
            log.string() + "' --server " + url);
    const std::string text = readFile(log);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> entries = lines(text);
    const auto has = [&entries](const std::string& part) {
        return std::any_of(entries.begin(), entries.end(),
                           [&part](const std::string& line) { return line.find(part) != std::string::npos; });
    };

    // Every mission of every system the map opens was won, each once.
    for (const std::string& mission : expected) {
        const auto won = std::count_if(entries.begin(), entries.end(), [&mission](const std::string& line) {
            return line.find(" event MissionComplete " + mission + " won=1 ") != std::string::npos;
        });
        EXPECT_EQ(won, 1) << mission;
    }
    EXPECT_FALSE(has(" won=0 ")) << "no mission lost";

    // The seconds each mission took, from its level showing to its win, by
    // the frame clock: alike at every frame rate when the fight keeps time.
    {
        std::string started;
        for (const std::string& line : entries) {
            std::istringstream words(line);
            std::string frame;
            double seconds = 0.0;
            std::string kind;
            words >> frame >> seconds >> kind;
            std::string what;
            words >> what;
            if (kind == "event" && what == "MissionStarted") {
                words >> started;
            } else if (kind == "event" && what == "MissionComplete" && !started.empty()) {
                std::printf("zorva play at %d fps: %s won in %.1f s\n", fps, started.c_str(), seconds);
                started.clear();
            }
        }
    }

    // Every battle was won by fighting: the player's own kills between its
    // start and its end (the free hunt's too, though its clock ends it).
    std::string playing;
    std::map<std::string, int> kills;
    for (const std::string& line : entries) {
        if (const std::size_t at = line.find(" event MissionStarted "); at != std::string::npos) {
            playing = line.substr(at + 22);
        } else if (line.find(" event MissionComplete ") != std::string::npos) {
            playing.clear();
        } else if (!playing.empty() && line.find(" event NpcShipWillBeDestroyed ") != std::string::npos &&
                   line.find(" byPlayer=1") != std::string::npos) {
            ++kills[playing];
        }
    }
    for (const std::string& mission : expected) {
        const std::string kind = data.kinds.at(mission);
        if (kind != "BATTLE MAIN" && kind != "BATTLE FREE_HUNT") continue;
        EXPECT_GE(kills[mission], 1) << mission << " was won without the player's kills";
    }
    // Every system it opens was travelled to, from the galaxy map.
    for (const std::string& system : reachable) {
        if (system == "ss_flamy") continue;
        EXPECT_TRUE(has(" event TraveledToLocation " + grelt::Id(system.c_str()).toString())) << system;
    }

    // The tutorial's stages, each where a new player meets it (the galaxy
    // map's own hint is done when Big Planet opens; the pad's radar is a
    // pad player's).
    for (const char* stage :
         {"TUTORIAL_STAGE_FIRST_ACTION", "TUTORIAL_STAGE_SHOP", "TUTORIAL_STAGE_INVENTORY", "TUTORIAL_STAGE_SHIPS_LIST",
          "TUTORIAL_STAGE_SOLAR_SYSTEM", "TUTORIAL_STAGE_SPEED_CONTROL", "TUTORIAL_STAGE_GALAXY_MAP_MINING",
          "TUTORIAL_STAGE_MAP_ENTER_MINING", "TUTORIAL_STAGE_FIRST_MINING", "TUTORIAL_STAGE_MAP_ENTER_FREEHUNT",
          "TUTORIAL_STAGE_FIRST_LOCATION_UNLOCKED", "TUTORIAL_STAGE_MAP_ENTER_EXPLORATION", "TUTORIAL_STAGE_AIM"}) {
        const auto shown = std::count_if(entries.begin(), entries.end(), [stage](const std::string& line) {
            return line.ends_with(std::string(" tutorial ") + stage);
        });
        EXPECT_EQ(shown, 1) << stage;
    }

    // With the server: the day's gift claimed (its badge lit, then gone),
    // its loot box opened with its animation (the mechanism's sound before
    // the reward window), then the quests screen, where the input waited for
    // a daily quest to show.
    const auto firstLine = [&entries](const std::string& part, std::vector<std::string>::const_iterator from) {
        return std::find_if(from, entries.cend(),
                            [&part](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    const auto badge = firstLine(" badge btn_gift on", entries.cbegin());
    const auto claimed = firstLine(" badge btn_gift off", badge);
    const auto mechanism = firstLine(" sound event:/Hangar/lootbox/mechanical_001", claimed);
    const auto reward = firstLine(" window open LootBoxRewardWindow", mechanism);
    const auto quests = firstLine(" event UiFullScreenWindowShown", reward);
    EXPECT_NE(quests, entries.cend()) << "the gift, its box, its reward and the quests, in that order";

    // Both badges: the hangar's ships badge once an upgrade is affordable,
    // and the quests badge of the galaxy map's own HUD.
    EXPECT_TRUE(has(" badge btn_ships on")) << text;
    bool mapQuestsBadge = false;
    std::string scene;
    for (const std::string& line : entries) {
        if (line.find(" scene ") != std::string::npos) scene = line.substr(line.find(" scene ") + 7);
        mapQuestsBadge = mapQuestsBadge || (scene == "galaxy_map" && line.ends_with(" badge btn_quests on"));
    }
    EXPECT_TRUE(mapQuestsBadge) << text;

    // The story's last mission ends on the finale's music as the hangar
    // comes.
    const auto finale = std::find_if(entries.begin(), entries.end(), [](const std::string& line) {
        return line.find(" event MissionComplete ss_daar_battle_14 won=1 ") != std::string::npos;
    });
    ASSERT_NE(finale, entries.end());
    EXPECT_TRUE(std::any_of(finale, entries.end(), [](const std::string& line) {
        return line.ends_with(" music event:/Music/electric_dream");
    })) << text;

    // The story ends there: its last dialogue, then the game's outro, read to
    // its end (its prompt to go on taken), and the game counts as finished.
    const auto dialogue = std::find_if(finale, entries.end(), [](const std::string& line) {
        return line.find(" window open NarrativeFullScreenWindow ") != std::string::npos;
    });
    ASSERT_NE(dialogue, entries.end()) << "the story's last dialogue\n" << text;
    const auto dialogueRead = std::find_if(dialogue, entries.end(), [](const std::string& line) {
        return line.find(" window close NarrativeFullScreenWindow ") != std::string::npos;
    });
    ASSERT_NE(dialogueRead, entries.end()) << text;
    EXPECT_TRUE(std::any_of(dialogueRead, entries.end(), [](const std::string& line) {
        return line.ends_with(" auto-continue tap_to_continue");
    })) << "the outro's lines read to their end\n" << text;
    const fs::path record = dir / "profile" / "gamecenter.json";
    const std::string achievements = readFile(record);
    EXPECT_NE(achievements.find(".ach_game_complete\""), std::string::npos) << record << ":\n" << achievements;

    // The run ends in the hangar, and the saved game holds every mission.
    std::string last;
    for (const std::string& line : entries) {
        if (line.find(" scene ") != std::string::npos) last = line.substr(line.find(" scene ") + 7);
    }
    EXPECT_EQ(last, "hangar");
    Json::Value saved;
    ASSERT_TRUE(exportSavedGame(saved));
    std::set<std::string> complete;
    for (const Json::Value& mission : saved["m_completeMissions"]) complete.insert(mission.asString());
    for (const std::string& mission : expected) {
        EXPECT_TRUE(complete.count(grelt::Id(mission.c_str()).toString())) << mission;
    }
}

} // namespace
