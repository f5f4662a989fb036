#pragma once

#include <cstdio>
#include <string>

#include "engine/core/Id.h"
#include "game/database/GameDatabase.h"
#include "game/database/LanguageText.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBID.h"

namespace zorva {

class PlayerShipDescription;

// What the ship screens share: a key's language text, a printf text from
// our own formats (never from a language file), and a ship's record.
namespace ship_screens {

inline std::string lng(const char* key) { return translate(tb::TBID(key)); }

template <class... Args>
std::string printed(const char* format, Args... args) {
    char buffer[160];
    std::snprintf(buffer, sizeof(buffer), format, args...);
    return buffer;
}

// A span of seconds with its tenths, as the language writes it ("1.5 s",
// "1,5 с", "1.5초").
inline std::string seconds(double value) { return withUnit(formatDecimal(value, 1), tb::TBID("SUFFIX_SEC")); }

// Null without a database or for a ship it lacks.
inline const PlayerShipDescription* describe(grelt::Id ship) {
    const GameDatabase* database = ui::database();
    return database != nullptr ? database->getPlayerShip(ship) : nullptr;
}

} // namespace ship_screens
} // namespace zorva
