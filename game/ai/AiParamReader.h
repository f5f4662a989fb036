#pragma once

#include <cstdint>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Entity.h"

namespace grelt {
class World;
}

namespace Json {
class Value;
}

namespace zorva {

// Reads the tuning keys of an "ai" component object. A missing key keeps
// the caller's default quietly; a value of the wrong kind keeps it too and
// is reported once to the loader reports, so a broken entry still fights.
// A range is [minimum, maximum]; text, one number or an array of another
// length is the wrong kind.
class AiParamReader {
public:
    // Anything but an object reads as an empty one.
    explicit AiParamReader(const Json::Value& data);

    float number(const char* key, float fallback = 0.0f) const;
    std::int32_t integer(const char* key, std::int32_t fallback = 0) const;
    glm::vec2 range(const char* key, const glm::vec2& fallback = glm::vec2(0.0f)) const;
    std::string text(const char* key) const;

    static void reportWrongType(const char* key);

private:
    const Json::Value& m_data;
};

// Seconds to fly `distance` at the present speed, at most `longest`; a ship
// at rest waits `atRest`.
float flightTime(float distance, const glm::vec3& velocity, float longest, float atRest);

// Loads the boss's own missile launcher with its shots; a boss without one
// is reported once by its name and fights without volleys.
void loadBossMissiles(grelt::World* world, grelt::Entity boss, std::int32_t shots, const char* bossName);

} // namespace zorva
