#include "engine/world/DescriptionValues.h"

#include <stdexcept>

#include <json/value.h>

namespace grelt::description {

namespace {

const Json::Value& member(const Json::Value& object, const char* key) {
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

} // namespace grelt::description
