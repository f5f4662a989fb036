// Feeds arbitrary bytes to the game-state reader as a saved document: any
// input must be refused or read without a crash, and a document that was
// read must read again from what the state writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/JsonUtils.h"
#include "game/app/EventBus.h"
#include "game/app/GameServices.h"
#include "game/state/GameState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zorva::EventBus bus;
    zorva::GameServices installed;
    installed.eventBus = &bus;
    zorva::ScopedGameServices scope(installed);

    const Json::Value document =
        grelt::JsonUtils::fromString(std::string_view(reinterpret_cast<const char*>(data), size));
    zorva::GameState state;
    installed.gameState = &state;
    if (state.fromJson(document)) {
        zorva::GameState again;
        installed.gameState = &again;
        if (!again.fromJson(state.toJson())) std::abort();
    }
    return 0;
}
