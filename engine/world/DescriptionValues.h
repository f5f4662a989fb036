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

// Puts `fallback` on each of the first `axes` axes of `value` that `bad`
// refuses. When any was, says so for a line: "(read) <why>; (kept) kept";
// empty otherwise.
std::string correctAxes(glm::vec3& value, int axes, float fallback, bool (*bad)(float), const char* why);
// Not a finite number: what a JSON number past the float range reads as.
bool notFinite(float value);

} // namespace grelt::description
