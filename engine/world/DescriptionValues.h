#pragma once

#include <string>

#include <glm/vec3.hpp>

namespace Json {
class Value;
}

// Strict readers for the values of entity and world descriptions. A key that
// is absent (or null) gives the fallback; a value of the wrong type throws
// std::invalid_argument naming the key, so a broken description fails as a
// whole instead of loading with made-up numbers.
namespace grelt::description {

// Three numbers read by position; a missing position reads as 0.
glm::vec3 readVec3(const Json::Value& object, const char* key, const glm::vec3& fallback);
float readFloat(const Json::Value& object, const char* key, float fallback);
std::string readString(const Json::Value& object, const char* key, const std::string& fallback);
// The object itself, or throws when it is not one.
const Json::Value& requireObject(const Json::Value& value, const char* what);

} // namespace grelt::description
