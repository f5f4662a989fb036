// savetool: the player's saved game, for people working on saves.
//   savetool new [BUNDLE]                 prints the document of a new game
//   savetool check FILE [BUNDLE]          reads FILE, a saved-game record as
//                                         the game stores it or its JSON
//                                         document, and prints the document
//                                         as the game would save it again
//   savetool write DOCUMENT RECORD [BUNDLE]
//                                         writes the record the game would
//                                         store for the JSON document
//   savetool export PROFILE [BUNDLE]      prints the saved game of a profile
//                                         folder (the game's --profile) as
//                                         the game would save it again
//   savetool import DOCUMENT PROFILE [BUNDLE]
//                                         makes the document (JSON or a
//                                         record) the profile's saved game
// The game keeps its record in the profile folder as
// defaults/k6f7277655f61.rec (the key "orwe_a", hex-encoded). BUNDLE is the
// folder that holds data/ (default: here); the boot script and the game data
// are loaded from it first, as the game does before it reads a save, and a
// new game speaks the user's language as the game's would (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG).
// "check", "write", "export" and "import" exit with 1 and one line saying
// why when the file is refused (not a record or JSON, not version 10, or a
// state too large to be saved again), missing, or cannot be written (a value
// the game corrects on reading is named in a line of its own), and with 2 when
// the game data cannot load. "import" replaces the profile's record the way
// the game saves: whole or not at all.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/JsonUtils.h"
#include "engine/platform/Platform.h"
#include "engine/resources/DefaultFileSystem.h"
#include "game/app/EventBus.h"
#include "game/app/GameServices.h"
#include "game/database/StandaloneGameData.h"
#include "game/online/PlatformServices.h"
#include "game/state/GameState.h"
#include "game/state/SaveGameCodec.h"
#include "os/Profile.h"

namespace zorva {
namespace {

// Larger files are no saved game; refusing them keeps memory bounded.
constexpr std::streamoff kMaxFileBytes = 64 * 1024 * 1024;

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxFileBytes) return std::nullopt;
    in.seekg(0, std::ios::beg);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool startsWithMagic(const std::string& bytes) {
    return bytes.size() >= savegame::kMagicBytes && bytes.compare(0, savegame::kMagicBytes, savegame::kMagic) == 0;
}

// The document FILE holds: the record's, or the text's when it is no record.
// Null with one line said when it is neither.
Json::Value readDocument(const std::string& file) {
    const std::optional<std::string> bytes = readFile(file);
    if (!bytes) {
        std::fprintf(stderr, "savetool: %s: cannot be read (missing, or larger than 64 MiB)\n", file.c_str());
        return Json::Value();
    }
    const Json::Value recorded = decodeSaveDocument(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
    if (!recorded.isNull()) return recorded;
    if (startsWithMagic(*bytes)) {
        std::fprintf(stderr, "savetool: %s: a saved-game record that does not decode (damaged, or another key)\n",
                     file.c_str());
        return Json::Value();
    }
    const Json::Value text = grelt::JsonUtils::fromString(*bytes);
    if (text.isNull()) {
        std::fprintf(stderr, "savetool: %s: neither a saved-game record nor JSON\n", file.c_str());
    }
    return text;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// The key of the game's own saved game.
constexpr const char* kSaveKey = "orwe_a";

int run(const std::string& command, std::string file, const std::string& output, const std::string& bundle) {
    grelt::platform::setBundleRoot(bundle);
    grelt::DefaultFileSystem files;
    StandaloneGameData data(files);
    platform::installPreferredLanguage(data.database());
    data.database().setLogSink([](const std::string& line) { std::fprintf(stderr, "savetool: %s\n", line.c_str()); });
    std::string error;
    if (!data.runBootScript(error)) {
        std::fprintf(stderr, "savetool: data/script/Boot.nut: %s\n", error.c_str());
        return 2;
    }
    try {
        data.loadDatabase();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "savetool: %s\n", e.what());
        return 2;
    }

    EventBus bus;
    GameServices installed;
    installed.eventBus = &bus;
    installed.database = &data.database();
    ScopedGameServices scope(installed);
    GameState state;
    installed.gameState = &state;

    if (command == "new") {
        state.initNewGame();
        std::printf("%s\n", grelt::JsonUtils::toString(state.toJson()).c_str());
        return 0;
    }
    if (command == "export") {
        os::setProfileFolder(file);
        file = grelt::platform::recordFile(kSaveKey).string();
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) {
            std::fprintf(stderr, "savetool: %s: no saved game in this profile\n", file.c_str());
            return 1;
        }
    }
    const Json::Value document = readDocument(file);
    if (document.isNull()) return 1;
    if (!state.fromJson(document)) {
        std::fprintf(stderr, "savetool: %s: refused: not a version %d game-state document, or one too large "
                             "to be saved again\n",
                     file.c_str(), GameState::kSaveVersion);
        return 1;
    }
    if (command == "import") {
        os::setProfileFolder(output);
        const std::vector<std::uint8_t> record = encodeSaveDocument(document);
        if (record.empty()) {
            std::fprintf(stderr, "savetool: %s: cannot be encoded\n", file.c_str());
            return 1;
        }
        // A failed save says why in one line of its own.
        return grelt::platform::saveBytes(kSaveKey, record) ? 0 : 1;
    }
    if (command == "write") {
        // The document as given, not as re-saved: a record for a test or for
        // a player holds exactly what was asked for.
        const std::vector<std::uint8_t> record = encodeSaveDocument(document);
        if (record.empty() || !writeFile(output, record)) {
            std::fprintf(stderr, "savetool: %s: cannot be written\n", output.c_str());
            return 1;
        }
        return 0;
    }
    std::printf("%s\n", grelt::JsonUtils::toString(state.toJson()).c_str());
    return 0;
}

} // namespace
} // namespace zorva

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "new" && argc <= 3) return zorva::run(command, "", "", argc == 3 ? argv[2] : ".");
    if (command == "check" && (argc == 3 || argc == 4)) {
        return zorva::run(command, argv[2], "", argc == 4 ? argv[3] : ".");
    }
    if ((command == "write" || command == "import") && (argc == 4 || argc == 5)) {
        return zorva::run(command, argv[2], argv[3], argc == 5 ? argv[4] : ".");
    }
    if (command == "export" && (argc == 3 || argc == 4)) {
        return zorva::run(command, argv[2], "", argc == 4 ? argv[3] : ".");
    }
    std::fprintf(stderr, "usage: savetool new [BUNDLE]\n"
                         "       savetool check FILE [BUNDLE]\n"
                         "       savetool write DOCUMENT RECORD [BUNDLE]\n"
                         "       savetool export PROFILE [BUNDLE]\n"
                         "       savetool import DOCUMENT PROFILE [BUNDLE]\n");
    return 2;
}
