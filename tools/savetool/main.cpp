// savetool: the player's saved-game document, for people working on saves.
//   savetool new [BUNDLE]          prints the document of a new game
//   savetool check FILE [BUNDLE]   reads FILE as a saved document and prints
//                                  it as the game would save it again
// BUNDLE is the folder that holds data/ (default: here); the boot script and
// the game data are loaded from it first, as the game does before it reads
// a save. "check" exits with 1 and one line saying why when the document is
// refused (not JSON, not version 10, or a value of the wrong type), and with
// 2 when the game data cannot load.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "engine/core/JsonUtils.h"
#include "engine/platform/Platform.h"
#include "engine/resources/DefaultFileSystem.h"
#include "game/app/EventBus.h"
#include "game/app/GameServices.h"
#include "game/database/StandaloneGameData.h"
#include "game/state/GameState.h"

namespace zorva {
namespace {

// Larger files are no saved game; refusing them keeps memory bounded.
constexpr std::streamoff kMaxDocumentBytes = 64 * 1024 * 1024;

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxDocumentBytes) return std::nullopt;
    in.seekg(0, std::ios::beg);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int run(const std::string& command, const std::string& file, const std::string& bundle) {
    grelt::platform::setBundleRoot(bundle);
    grelt::DefaultFileSystem files;
    StandaloneGameData data(files);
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
    } else {
        const std::optional<std::string> text = readFile(file);
        if (!text) {
            std::fprintf(stderr, "savetool: %s: cannot be read (missing, or larger than 64 MiB)\n", file.c_str());
            return 1;
        }
        const Json::Value document = grelt::JsonUtils::fromString(*text);
        if (document.isNull()) {
            std::fprintf(stderr, "savetool: %s: not JSON\n", file.c_str());
            return 1;
        }
        if (!state.fromJson(document)) {
            std::fprintf(stderr, "savetool: %s: refused: not a version %d game-state document, or a value of "
                                 "the wrong type\n",
                         file.c_str(), GameState::kSaveVersion);
            return 1;
        }
    }
    std::printf("%s\n", grelt::JsonUtils::toString(state.toJson()).c_str());
    return 0;
}

} // namespace
} // namespace zorva

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "new" && argc <= 3) return zorva::run(command, "", argc == 3 ? argv[2] : ".");
    if (command == "check" && (argc == 3 || argc == 4)) return zorva::run(command, argv[2], argc == 4 ? argv[3] : ".");
    std::fprintf(stderr, "usage: savetool new [BUNDLE]\n       savetool check FILE [BUNDLE]\n");
    return 2;
}
