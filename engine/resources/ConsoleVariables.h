#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace grelt {

// Named switches and numbers that tools, tests and the shell can change at
// run time ("obj_indexize", "pref_fps", ...). Readers name their default at
// the call site, so a variable nobody set reads as the reader's default.
// Each variable keeps the type it was first declared or set with: reading
// or setting it as the other type reads the fallback or changes nothing.
// Thread-safe: mesh readers ask from loader threads.
class ConsoleVariables {
public:
    static ConsoleVariables& global();

    // Declares a variable with its default and description; a second
    // declaration keeps the first one's value.
    void declareBool(std::string_view name, bool defaultValue, std::string_view description);
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name, bool fallback) const;
    void declareInt(std::string_view name, std::int32_t defaultValue, std::string_view description);
    void setInt(std::string_view name, std::int32_t value);
    std::int32_t getInt(std::string_view name, std::int32_t fallback) const;
    // Empty for an undeclared variable.
    std::string getDescription(std::string_view name) const;

private:
    struct Variable {
        bool isInt = false;
        bool value = false;
        std::int32_t intValue = 0;
        std::string description;
    };
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Variable> variables_;
};

// The OBJ reader's switch: de-duplicate corners into an indexed part.
inline constexpr const char* kObjIndexizeVariable = "obj_indexize";

} // namespace grelt
