#pragma once

#include <string>
#include <unordered_map>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <json/value.h>

#include "engine/core/Id.h"

namespace zorva {

// How one solar system of "data/configs/solar_systems.json" is presented:
// its location entrances on the system plane (x, z), the jumpgate and
// replay entrances, the skybox and sun glow, and the preview pictures.
// Every key is optional. Values convert with the JSON library's rules; a
// string where a number belongs, a number out of a float's range or a key
// looked up in something that is not an object throws a ConfigError naming
// the system and the key, which fails the game-data load.
struct SolarSystemSettings {
    SolarSystemSettings(const Json::Value& system, grelt::Id id, std::string name);

    // (0, 0) for a location without an entrance.
    glm::vec2 getEntrancePosition(grelt::Id location) const;
    bool hasEntrance(grelt::Id location) const { return m_entrances.count(location) != 0; }
    glm::vec2 getJumpgatePosition() const { return m_jumpgatePos; }

    grelt::Id m_id;
    std::string m_skybox;
    std::string m_hangarShieldPreview;
    std::string m_lockedPreview;
    grelt::Id m_sunGlowVfx;
    std::unordered_map<grelt::Id, glm::vec2> m_entrances;
    glm::vec2 m_jumpgatePos{0.0f};
    glm::vec2 m_replayPos{0.0f};
    // Euler angles in degrees.
    glm::vec3 m_skyboxOrient{0.0f};
    bool m_hasJumpgate = false;
    std::string m_name;
};

} // namespace zorva
