#pragma once

#include <cstdint>
#include <vector>

#include <json/value.h>

#include "engine/core/Id.h"

namespace zorva {

// One solar system as the galaxy map shows it.
struct GalaxyMapSolarSystem {
    grelt::Id name;
    std::int32_t position[2] = {0, 0};
    std::int32_t buttonTranslate[2] = {0, 0};
    grelt::Id texture;
    // Systems that completing this one opens.
    std::vector<grelt::Id> unlocks;
};

// The systems of "data/configs/galaxy_map.json" in file order.
struct GalaxyMapDescription {
    std::vector<GalaxyMapSolarSystem> solarSystems;

    // The unlock list of the first system with that name; empty when no
    // system has it.
    std::vector<grelt::Id> getUnlocks(grelt::Id name) const;
};

// Appends one entry per element of the root's "solar_systems" array.
// "position" and "button_translate" are optional. A value of the wrong type
// or out of range throws a ConfigError naming the key
// ("solar_systems[1].position is an integer, not an array").
void readGalaxyMapDescription(GalaxyMapDescription& description, const Json::Value& root);

} // namespace zorva
