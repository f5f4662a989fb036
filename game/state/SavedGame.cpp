#include "game/state/SavedGame.h"

#include <cstdint>
#include <vector>

#include "engine/platform/Platform.h"
#include "game/app/GameServices.h"
#include "game/state/CloudSaveWrapper.h"
#include "game/state/GameState.h"
#include "game/state/SaveGameCodec.h"

namespace zorva {
namespace {

// Enough slots for a player whose records keep failing; past them the
// oldest unreadable copies are what is kept.
constexpr int kUnreadableSlots = 16;

// The key the bytes are kept under (empty when every slot holds another).
std::string keepAside(std::string_view key, const std::vector<std::uint8_t>& bytes) {
    for (int slot = 0; slot < kUnreadableSlots; ++slot) {
        const std::string aside = slot == 0 ? unreadableKeyFor(key) : unreadableKeyFor(key) + "." + std::to_string(slot);
        std::vector<std::uint8_t> stored;
        grelt::platform::loadBytes(aside, stored);
        if (stored == bytes) return aside;
        if (stored.empty()) {
            grelt::platform::saveBytes(aside, bytes);
            return aside;
        }
    }
    return std::string();
}

// The stored record; empty (and nothing stored) when it could not be made,
// since an empty record would read as "no saved game".
std::vector<std::uint8_t> encodeAndStore(GameState& state, std::string_view key) {
    std::vector<std::uint8_t> bytes = encodeGameState(state);
    if (!bytes.empty()) grelt::platform::saveBytes(key, bytes);
    return bytes;
}

} // namespace

std::string unreadableKeyFor(std::string_view key) {
    return std::string(key) + ".unreadable";
}

std::unique_ptr<GameState> loadGameState(std::string_view key, std::string* keptAsideKey) {
    if (keptAsideKey != nullptr) keptAsideKey->clear();
    std::vector<std::uint8_t> bytes;
    grelt::platform::loadBytes(key, bytes);
    if (bytes.empty()) return nullptr;
    std::unique_ptr<GameState> state = decodeGameState(bytes);
    if (!state) {
        const std::string aside = keepAside(key, bytes);
        if (keptAsideKey != nullptr) *keptAsideKey = aside;
    }
    return state;
}

void saveGameState(GameState& state, std::string_view key) {
    encodeAndStore(state, key);
}

std::unique_ptr<GameState> loadGame() {
    std::unique_ptr<GameState> state = loadGameState(kSaveGameKey);
    if (!state) {
        state = std::make_unique<GameState>();
        state->initNewGame();
    }
    return state;
}

void saveGame(GameState& state) {
    const std::vector<std::uint8_t> bytes = encodeAndStore(state, kSaveGameKey);
    if (bytes.empty()) return;
    CloudSaveWrapper* cloud = services().cloudSaves;
    if (!cloud) return;
    // Nothing goes to the cloud before the first main mission is completed.
    const std::unique_ptr<SaveMeta> meta = readSaveMeta(bytes);
    if (meta && !meta->lastMissionId.empty()) cloud->save(CloudSaveWrapper::autoSaveKey(), bytes);
}

} // namespace zorva
