// Feeds arbitrary bytes to the saved-game decoder as a stored record: any
// input must be refused or read without a crash and with bounded memory,
// and a record that was read must read again from what the state writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/app/EventBus.h"
#include "game/app/GameServices.h"
#include "game/state/GameState.h"
#include "game/state/SaveGameCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zorva::EventBus bus;
    zorva::GameServices installed;
    installed.eventBus = &bus;
    zorva::ScopedGameServices scope(installed);

    const std::vector<std::uint8_t> record(data, data + size);
    (void)zorva::readSaveMeta(record);
    if (std::unique_ptr<zorva::GameState> state = zorva::decodeGameState(record)) {
        installed.gameState = state.get();
        if (!zorva::decodeGameState(zorva::encodeGameState(*state))) std::abort();
    }
    return 0;
}
