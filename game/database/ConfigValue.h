#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include <json/value.h>

namespace zorva {

// A value of a configuration file refused for its type or range. The text
// names the key ("solar_systems[2].position: ..."); the reader of the file
// puts the file's path in front.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value of one of the game's JSON configuration files together with the
// key it sits under, read with the JSON library's conversions: numbers of
// either kind and bools read as numbers, null reads as 0 or "", and a
// missing member or element is null. What the library would refuse with
// its own text (a member of a number, a number where a string belongs),
// and numbers that do not fit their type, are refused with a ConfigError
// naming the key instead. Holds a reference: the JSON value must outlive it.
class ConfigValue {
public:
    ConfigValue(const Json::Value& value, std::string key) : m_value(&value), m_key(std::move(key)) {}

    const std::string& key() const { return m_key; }
    bool isNull() const { return m_value->isNull(); }
    bool isString() const { return m_value->isString(); }
    // An object holding that member.
    bool has(const char* name) const { return m_value->isObject() && m_value->isMember(name); }

    // The member or element; null when absent or when this value is null.
    // A ConfigError when this value is neither an object (an array) nor
    // null.
    ConfigValue operator[](const char* name) const;
    ConfigValue operator[](Json::ArrayIndex index) const;
    ConfigValue operator[](int index) const { return (*this)[static_cast<Json::ArrayIndex>(index)]; }

    float asFloat() const;
    std::int32_t asInt32() const;
    std::string asString() const;

    // The members of an object, or the elements of an array, in file order;
    // nothing for null. A ConfigError for any other value.
    void forEachMember(const std::function<void(const std::string& name, const ConfigValue& value)>& visit) const;
    void forEachElement(const std::function<void(const ConfigValue& value)>& visit) const;

    [[noreturn]] void refuse(const std::string& what) const;

private:
    const Json::Value* m_value;
    std::string m_key;
};

} // namespace zorva
