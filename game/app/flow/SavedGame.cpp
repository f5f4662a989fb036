/*
 * Moves the game state between memory and a JSON file in the profile folder. Loading checks the
 * file's size, parses the text and lets the state accept or refuse it; storing writes a
 * neighbouring file and renames it over the real one.
 */
#include "game/app/flow/SavedGame.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <json/value.h>

#include "engine/core/JsonUtils.h"
#include "game/state/GameState.h"
#include "os/Profile.h"

namespace zorva {

namespace {

// A larger file is no saved game; refusing it keeps memory bounded.
constexpr std::uintmax_t kMaxSaveBytes = 64u * 1024u * 1024u;

std::filesystem::path savePath(const std::string& key) { return os::profileFolder() / (key + ".json"); }

} // namespace

bool loadSavedGame(const std::string& key, GameState& state) {
    const std::filesystem::path path = savePath(key);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // A missing file sets ec, so it ends here too.
    if (ec || size > kMaxSaveBytes) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Json::Value document = grelt::JsonUtils::fromString(text);
    return !document.isNull() && state.fromJson(document);
}

bool storeSavedGame(const std::string& key, GameState& state) {
    const std::filesystem::path path = savePath(key);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << grelt::JsonUtils::toString(state.toJson());
        // Pushes the buffered text out, so a write error shows in the stream's state before the
        // test.
        out.flush();
        if (!out) {
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    // Sets ec afresh, so an earlier error does not count.
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}

} // namespace zorva
