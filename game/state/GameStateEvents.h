#pragma once

#include <cstdint>

#include "engine/core/Id.h"
#include "game/database/GameCurrency.h"

// Events the player's game state publishes, besides SimpleEvent 0 (held
// currency changed) and the inventory's SimpleEvent 32 and 33.
namespace zorva::events {

// After SimpleEvent 0, when currency was added: the amount added.
struct EarnedCurrency {
    std::int64_t amount = 0;
    CurrencyKind kind = CurrencyKind::SOFT;
};

// After SimpleEvent 0, when currency was spent: the amount asked for, which
// may be more than was taken.
struct SpentCurrency {
    std::int64_t amount = 0;
    CurrencyKind kind = CurrencyKind::SOFT;
};

struct TraveledToLocation {
    grelt::Id location;
};

// Only for a location that was locked before.
struct LocationUnlocked {
    grelt::Id location;
};

} // namespace zorva::events
