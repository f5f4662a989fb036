#pragma once

#include <stdexcept>
#include <string>

#include <json/value.h>

namespace zorva {

// A record of the player's saved game. Each record writes itself as one JSON
// value and reads its content back from one; every key is optional on
// reading (a missing key leaves the field as it was).
//
// A record that cannot be read as a whole throws (JsonFormatError for a
// wrong container, the JSON library's own error for a value it cannot
// convert); the game state then reads that record as new, with one line, and
// keeps the rest of the save. Plain values of the wrong type cost only
// themselves (see game/state/SerializationUtils.h).
class ISerializable {
public:
    virtual ~ISerializable() = default;
    virtual Json::Value toJson() const = 0;
    virtual void fromJson(const Json::Value& value) = 0;
};

// A saved value whose JSON type is not the one its record expects.
class JsonFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace utils {

// The JSON library walks a number or a text as an empty container, so a
// record checks the kind of a container before it walks it.
inline const Json::Value& expectObject(const Json::Value& value, const char* key) {
    if (!value.isObject()) throw JsonFormatError(std::string("\"") + key + "\" is not an object");
    return value;
}

inline const Json::Value& expectArray(const Json::Value& value, const char* key) {
    if (!value.isArray()) throw JsonFormatError(std::string("\"") + key + "\" is not an array");
    return value;
}

} // namespace utils

} // namespace zorva
