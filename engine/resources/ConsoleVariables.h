#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace grelt {

// Named boolean switches that tools, tests and the shell can flip at run
// time ("obj_indexize", ...). Readers name their default at the call site,
// so a variable nobody set reads as the reader's default. Thread-safe: mesh
// readers ask from loader threads.
class ConsoleVariables {
public:
    static ConsoleVariables& global();

    // Declares a variable with its default and description; a second
    // declaration keeps the first one's value.
    void declareBool(std::string_view name, bool defaultValue, std::string_view description);
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name, bool fallback) const;
    // Empty for an undeclared variable.
    std::string getDescription(std::string_view name) const;

private:
    struct Variable {
        bool value = false;
        std::string description;
    };
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Variable> variables_;
};

// The OBJ reader's switch: de-duplicate corners into an indexed part.
inline constexpr const char* kObjIndexizeVariable = "obj_indexize";

} // namespace grelt
