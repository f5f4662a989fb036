#include "game/database/SolarSystemSettings.h"

namespace zorva {

namespace {

glm::vec2 readPair(const Json::Value& array) {
    return glm::vec2(array[0].asFloat(), array[1].asFloat());
}

// The "pos"/"position" pair of an object, (0, 0) when it has none.
glm::vec2 readPosition(const Json::Value& object, const char* key) {
    return object.isMember(key) ? readPair(object[key]) : glm::vec2(0.0f);
}

} // namespace

SolarSystemSettings::SolarSystemSettings(const Json::Value& system, grelt::Id id, std::string name)
    : m_id(id), m_name(std::move(name)) {
    if (system.isMember("entrances")) {
        const Json::Value& entrances = system["entrances"];
        for (auto it = entrances.begin(); it != entrances.end(); ++it) {
            m_entrances[grelt::Id(it.name())] = readPosition(*it, "position");
        }
    }
    if (system.isMember("jumpgate")) {
        m_jumpgatePos = readPosition(system["jumpgate"], "pos");
        m_hasJumpgate = true;
    }
    if (system.isMember("hangar_shield_preview")) m_hangarShieldPreview = system["hangar_shield_preview"].asString();
    if (system.isMember("skybox")) m_skybox = system["skybox"].asString();
    if (system.isMember("locked_preview")) m_lockedPreview = system["locked_preview"].asString();
    if (system.isMember("sun_glow_vfx")) {
        const Json::Value& glow = system["sun_glow_vfx"];
        if (!glow.isString()) throw Json::LogicError("\"sun_glow_vfx\" is not a string");
        m_sunGlowVfx = grelt::Id(glow.asString());
    }
    if (system.isMember("skybox_orient")) {
        const Json::Value& orient = system["skybox_orient"];
        m_skyboxOrient = glm::vec3(orient[0].asFloat(), orient[1].asFloat(), orient[2].asFloat());
    }
    if (system.isMember("replay")) m_replayPos = readPosition(system["replay"], "pos");
}

glm::vec2 SolarSystemSettings::getEntrancePosition(grelt::Id location) const {
    auto it = m_entrances.find(location);
    return it == m_entrances.end() ? glm::vec2(0.0f) : it->second;
}

} // namespace zorva
