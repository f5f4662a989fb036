/*
 * Turns loosely typed JSON tuning values into plain numbers, pairs and strings, falling back to a
 * default where the data has none. The lookups follow one path: a non-object or a null member
 * gives the default quietly, while a wrong kind goes through reportWrongType first. Two free
 * helpers stand apart from the reader: one estimates a flight time, the other fills a boss's
 * launcher.
 */
#include "game/ai/AiParamReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <json/value.h>

#include "engine/world/World.h"
#include "game/gameplay/LoaderReports.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"

namespace zorva {

// Both branches are references, so nothing is copied: the caller's JSON must outlive the reader.
AiParamReader::AiParamReader(const Json::Value& data)
    : m_data(data.isObject() ? data : Json::Value::nullSingleton()) {}

void AiParamReader::reportWrongType(const char* key) {
    reportLoaderProblem("ai", std::string("\"") + key + "\" is of the wrong type; its default stays");
}

float AiParamReader::number(const char* key, float fallback) const {
    if (!m_data.isObject()) {
        return fallback;
    }
    const Json::Value& value = m_data[key];
    if (value.isNull()) {
        return fallback;
    }
    if (!value.isNumeric()) {
        reportWrongType(key);
        return fallback;
    }
    return value.asFloat();
}

std::int32_t AiParamReader::integer(const char* key, std::int32_t fallback) const {
    const float value = number(key, static_cast<float>(fallback));
    // NaN would pass through the clamp, and casting it to an integer is undefined.
    if (!std::isfinite(value)) {
        return fallback;
    }
    // Clamped inside the 32-bit limits before the cast, which drops the fraction: 2.7 gives 2, 3e9
    // gives 2000000000.
    constexpr float kLimit = 2.0e9f;
    return static_cast<std::int32_t>(std::clamp(value, -kLimit, kLimit));
}

glm::vec2 AiParamReader::range(const char* key, const glm::vec2& fallback) const {
    if (!m_data.isObject()) {
        return fallback;
    }
    const Json::Value& value = m_data[key];
    if (value.isNull()) {
        return fallback;
    }
    if (!value.isArray() || value.size() != 2 || !value[0].isNumeric() || !value[1].isNumeric()) {
        reportWrongType(key);
        return fallback;
    }
    return {value[0].asFloat(), value[1].asFloat()};
}

std::string AiParamReader::text(const char* key) const {
    if (!m_data.isObject()) {
        return {};
    }
    const Json::Value& value = m_data[key];
    if (value.isNull()) {
        return {};
    }
    if (!value.isString()) {
        reportWrongType(key);
        return {};
    }
    return value.asString();
}

float flightTime(float distance, const glm::vec3& velocity, float longest, float atRest) {
    const float speed = glm::length(velocity);
    if (speed < std::numeric_limits<float>::epsilon()) {
        return atRest;
    }
    // 100 units at speed 20 take 5 seconds; with longest 3 the result is 3.
    return std::min(distance / speed, longest);
}

void loadBossMissiles(grelt::World* world, grelt::Entity boss, std::int32_t shots, const char* bossName) {
    auto* launchers = world != nullptr ? world->findProcessor<MissileLauncherComponentProcessor>() : nullptr;
    if (launchers != nullptr && launchers->has(boss)) {
        launchers->setMissilesLeft(boss, shots);
    } else {
        reportLoaderProblem("ai", std::string("the ") + bossName +
                                      " boss has no missile launcher; it fights without volleys");
    }
}

} // namespace zorva
