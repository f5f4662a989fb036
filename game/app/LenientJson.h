#pragma once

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

// The empty Id for anything but a text.
inline grelt::Id readId(const Json::Value& json, const char* key) {
    const Json::Value& value = json[key];
    return value.isString() ? grelt::Id(value.asString()) : grelt::Id();
}

} // namespace zorva::lenient
