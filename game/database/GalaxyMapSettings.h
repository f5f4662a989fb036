#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <json/value.h>

#include "engine/core/Id.h"

namespace zorva {

// The systems of "data/configs/galaxy_map.json" in file order: where each
// marker sits (fractions of the map's width and height), the offset of its
// selection ring in pixels, its picture and the systems completing it opens.
// "position", "button_translate" and "unlocks" are optional (null reads as
// absent, a missing component as 0). A value of the wrong type throws a
// ConfigError naming the key ("solar_systems[1].position is an integer, not
// an array"), which fails the game-data load.
class GalaxyMapSettings {
public:
    struct Entry {
        grelt::Id name;
        glm::vec2 position{0.0f};
        glm::vec2 buttonTranslate{0.0f};
        grelt::Id texture;
        std::vector<grelt::Id> unlocks;
    };

    GalaxyMapSettings() = default;
    // warn hears, once each, the "unlocks" names no entry has: the map draws
    // no link to them.
    explicit GalaxyMapSettings(const Json::Value& root,
                               const std::function<void(const std::string&)>& warn = {});

    // The unlocks of the first entry with this name; empty when none has it.
    std::vector<grelt::Id> getUnlocks(grelt::Id name) const;

    const std::vector<Entry>& entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

} // namespace zorva
