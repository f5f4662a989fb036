#pragma once

#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <json/value.h>

#include "engine/core/Id.h"

// Readers for hand-written description data in which every key is optional:
// an absent key, or a value of another type than expected, gives the
// fallback, so a broken entry still builds something from its defaults.
namespace zorva::lenient {

inline float readFloat(const Json::Value& json, const char* key, float fallback) {
    const Json::Value& value = json[key];
    return value.isNumeric() ? value.asFloat() : fallback;
}

inline std::int32_t readInt(const Json::Value& json, const char* key, std::int32_t fallback) {
    const Json::Value& value = json[key];
    return value.isNumeric() ? value.asInt() : fallback;
}

// The first N elements of an array under the key, each over the fallback's
// element in its place: a missing element keeps it, one that is not a
// number reads 0. Anything but an array gives the fallback.
template <glm::length_t N>
glm::vec<N, float> readNumbers(const Json::Value& json, const char* key, glm::vec<N, float> fallback) {
    const Json::Value& value = json[key];
    if (value.isArray()) {
        for (Json::ArrayIndex i = 0; i < static_cast<Json::ArrayIndex>(N) && i < value.size(); ++i) {
            fallback[static_cast<glm::length_t>(i)] = value[i].isNumeric() ? value[i].asFloat() : 0.0f;
        }
    }
    return fallback;
}

// A [minimum, maximum] pair; 0 for what is missing or not a number.
inline glm::vec2 readRange(const Json::Value& json, const char* key) {
    return readNumbers<2>(json, key, glm::vec2(0.0f));
}

// The same for data whose author is told what was ignored: a present value
// that is neither a number nor a boolean (which reads as 0 or 1) calls
// wrongType(key) and gives the fallback. An absent or null value gives the
// fallback quietly.
template <class WrongType>
float readFloat(const Json::Value& json, const char* key, float fallback, WrongType&& wrongType) {
    const Json::Value& value = json[key];
    if (value.isNumeric() || value.isBool()) {
        return value.asFloat();
    }
    if (!value.isNull()) {
        wrongType(key);
    }
    return fallback;
}

// A boolean, or a number (non-zero is true); anything else present calls
// wrongType(key) and gives the fallback.
template <class WrongType>
bool readBool(const Json::Value& json, const char* key, bool fallback, WrongType&& wrongType) {
    const Json::Value& value = json[key];
    if (value.isBool() || value.isNumeric()) {
        return value.asBool();
    }
    if (!value.isNull()) {
        wrongType(key);
    }
    return fallback;
}

// The empty Id for anything but a text.
inline grelt::Id readId(const Json::Value& json, const char* key) {
    const Json::Value& value = json[key];
    return value.isString() ? grelt::Id(value.asString()) : grelt::Id();
}

} // namespace zorva::lenient
