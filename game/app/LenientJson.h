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
