/*
 * Fills one system's settings from its JSON object in the constructor; the entrance lookup then
 * only reads them. A ConfigValue labelled with the system's name wraps the object, so that a
 * refused value can be traced to its system. Most optional keys are tested with has first and
 * otherwise leave the member's default.
 */
#include "game/database/SolarSystemSettings.h"

#include "game/database/ConfigValue.h"

namespace zorva {

namespace {

// The second element lands in y, although it is the z of the system plane: [120, -40] gives x 120
// and y -40.
glm::vec2 readPair(const ConfigValue& array) {
    return glm::vec2(array[0].asFloat(), array[1].asFloat());
}

// The "pos"/"position" pair of an object, (0, 0) when it has none.
glm::vec2 readPosition(const ConfigValue& object, const char* key) { return readPair(object[key]); }

} // namespace

SolarSystemSettings::SolarSystemSettings(const Json::Value& json, grelt::Id id, std::string name)
    : m_id(id), m_name(std::move(name)) {
    // Takes m_name because name has already been moved from.
    const ConfigValue system(json, m_name);
    // Looking a key up in anything but an object (or null) is refused, as
    // the JSON library does, but naming the system.
    system["entrances"].forEachMember([this](const std::string& location, const ConfigValue& entrance) {
        m_entrances[grelt::Id(location)] = readPosition(entrance, "position");
    });
    if (system.has("jumpgate")) {
        m_jumpgatePos = readPosition(system["jumpgate"], "pos");
        m_hasJumpgate = true;
    }
    if (system.has("hangar_shield_preview")) m_hangarShieldPreview = system["hangar_shield_preview"].asString();
    if (system.has("skybox")) m_skybox = system["skybox"].asString();
    if (system.has("locked_preview")) m_lockedPreview = system["locked_preview"].asString();
    if (system.has("sun_glow_vfx")) {
        const ConfigValue glow = system["sun_glow_vfx"];
        // Tested on the raw JSON value, since asString would also turn a number into text.
        if (!json["sun_glow_vfx"].isString()) glow.refuse("is not a string");
        m_sunGlowVfx = grelt::Id(glow.asString());
    }
    if (system.has("skybox_orient")) {
        const ConfigValue orient = system["skybox_orient"];
        m_skyboxOrient = glm::vec3(orient[0].asFloat(), orient[1].asFloat(), orient[2].asFloat());
    }
    if (system.has("replay")) m_replayPos = readPosition(system["replay"], "pos");
}

glm::vec2 SolarSystemSettings::getEntrancePosition(grelt::Id location) const {
    auto it = m_entrances.find(location);
    // An entrance at the origin gives the same answer as none; hasEntrance tells them apart.
    return it == m_entrances.end() ? glm::vec2(0.0f) : it->second;
}

} // namespace zorva
