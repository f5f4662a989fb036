#pragma once

#include "engine/core/Id.h"

namespace zorva {

// After a mission result was applied: when the last visited location is
// complete, opens every still locked system of its galaxy-map unlock list
// (each publishing LocationUnlocked), then publishes LocationCompleted once.
// Opening anything from "ss_flamy" also opens free hunt (SimpleEvent
// FREE_HUNT_UNLOCKED). Returns the first system of the list, opened now or
// before, as the one to announce; the empty Id when nothing was opened, and
// then nothing is published. Reads the installed game state and database;
// without either it opens nothing.
grelt::Id unlockNextLocations();

} // namespace zorva
