/*
 * Opens the systems that follow a completed location and tells the rest of the game about it. The
 * last visited system picks the unlock list, and finding nothing left to open ends the call before
 * the completion event, so repeating it for the same location stays silent.
 */
#include "game/state/UnlockNextLocations.h"

#include <vector>

#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/database/GalaxyMapDescription.h"
#include "game/database/GameDatabase.h"
#include "game/state/GameState.h"

namespace zorva {

grelt::Id unlockNextLocations() {
    GameState* state = services().gameState;
    const GameDatabase* database = services().database;
    const GalaxyMapDescription* galaxyMap = database ? database->getGalaxyMapDescription() : nullptr;
    if (state == nullptr || galaxyMap == nullptr) return {};

    const grelt::Id location = state->getLastVisitedSolarSystem();
    if (!state->isLocationComplete(location)) return {};
    const std::vector<grelt::Id> unlocks = galaxyMap->getUnlocks(location);

    bool unlockedAny = false;
    for (grelt::Id next : unlocks) {
        // Systems already open are skipped and do not count as progress.
        if (!state->isSolarSystemLocked(next)) continue;
        state->unlockSolarSystem(next);
        unlockedAny = true;
    }
    if (!unlockedAny) return {};

    publish(events::LocationCompleted{location});
    if (location == SS_FLAMY) {
        state->m_freehuntUnlocked = true;
        publish(events::SimpleEvent{events::simple_event::FREE_HUNT_UNLOCKED});
    }
    // The list cannot be empty here, since unlockedAny was set from one of its elements.
    return unlocks.front();
}

} // namespace zorva
