/*
 * Reads typed values out of JSON objects and repairs the axes of vectors already read. The three
 * readers take the same path: member() fetches the value, null yields the fallback, and a mismatch
 * ends in wrongType(), which throws. correctAxes() never rejects a value that way; it changes the
 * vector in place and returns text for the caller to report.
 */
#include "engine/world/DescriptionValues.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <json/value.h>

namespace grelt::description {

namespace {

const Json::Value& member(const Json::Value& object, const char* key) {
    // JsonCpp's const operator[] accepts only an object or null, so other kinds are answered here
    // as if the key were absent.
    return object.isObject() ? object[key] : Json::Value::nullSingleton();
}

[[noreturn]] void wrongType(const char* key, const char* expected) {
    throw std::invalid_argument(std::string("\"") + key + "\" must be " + expected);
}

} // namespace

glm::vec3 readVec3(const Json::Value& object, const char* key, const glm::vec3& fallback) {
    const Json::Value& value = member(object, key);
    if (value.isNull()) {
        return fallback;
    }
    if (!value.isArray()) {
        wrongType(key, "an array of numbers");
    }
    glm::vec3 result(0.0f);
    // Elements past the third are ignored, and a short array does not draw on the fallback: [2, 5]
    // gives (2, 5, 0) even with a fallback of (1, 1, 1).
    for (Json::ArrayIndex i = 0; i < 3 && i < value.size(); ++i) {
        if (!value[i].isNumeric()) {
            wrongType(key, "an array of numbers");
        }
        result[static_cast<int>(i)] = value[i].asFloat();
    }
    return result;
}

float readFloat(const Json::Value& object, const char* key, float fallback) {
    const Json::Value& value = member(object, key);
    if (value.isNull()) {
        return fallback;
    }
    if (!value.isNumeric()) {
        wrongType(key, "a number");
    }
    return value.asFloat();
}

std::string readString(const Json::Value& object, const char* key, const std::string& fallback) {
    const Json::Value& value = member(object, key);
    if (value.isNull()) {
        return fallback;
    }
    if (!value.isString()) {
        wrongType(key, "a text");
    }
    return value.asString();
}

const Json::Value& requireObject(const Json::Value& value, const char* what) {
    if (!value.isObject()) {
        wrongType(what, "an object");
    }
    return value;
}

std::string correctAxes(glm::vec3& value, int axes, float fallback, bool (*bad)(float), const char* why) {
    const auto text = [](const glm::vec3& v) {
        char out[96];
        std::snprintf(out, sizeof out, "(%g, %g, %g)", v.x, v.y, v.z);
        return std::string(out);
    };
    const glm::vec3 read = value;
    bool corrected = false;
    for (int axis = 0; axis < axes && axis < 3; ++axis) {
        if (bad(value[axis])) {
            value[axis] = fallback;
            corrected = true;
        }
    }
    // With fallback 1 and a test refusing 0, (2, 0, 3) becomes (2, 1, 3) and the text begins "(2,
    // 0, 3)" and ends "(2, 1, 3) kept".
    return corrected ? text(read) + " " + why + "; " + text(value) + " kept" : std::string();
}

bool notFinite(float value) { return !std::isfinite(value); }

} // namespace grelt::description
