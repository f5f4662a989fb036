/*
 * Keeps named bool and int variables in one map, with each access made under the same mutex. An
 * entry's type is fixed by whichever declare or set call creates it, and the getters and setters
 * check that type before touching the value. Results are returned by value, so nothing refers into
 * the map once the lock is released.
 */
#include "engine/resources/ConsoleVariables.h"

namespace grelt {

ConsoleVariables& ConsoleVariables::global() {
    // A function-local static is initialised once even when several threads arrive together, so
    // the built-in variable is declared before a caller gets the reference.
    static ConsoleVariables* variables = [] {
        auto* v = new ConsoleVariables();  // never freed: loader threads may read it during exit
        v->declareBool(kObjIndexizeVariable, true, "Indexize obj meshes");
        return v;
    }();
    return *variables;
}

void ConsoleVariables::declareBool(std::string_view name, bool defaultValue, std::string_view description) {
    std::lock_guard<std::mutex> lock(mutex_);
    // try_emplace leaves an existing entry whole, so a value set before the declaration survives,
    // as do its type and its empty description.
    variables_.try_emplace(std::string(name), Variable{false, defaultValue, 0, std::string(description)});
}

void ConsoleVariables::setBool(std::string_view name, bool value) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto [it, made] = variables_.try_emplace(std::string(name), Variable{false, value, 0, {}});
    // An entry just made passes this test; one that holds an int is left unchanged.
    if (!it->second.isInt) {
        it->second.value = value;
    }
}

bool ConsoleVariables::getBool(std::string_view name, bool fallback) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = variables_.find(std::string(name));
    // The condition groups as (missing or int) ? fallback : value.
    return it == variables_.end() || it->second.isInt ? fallback : it->second.value;
}

void ConsoleVariables::declareInt(std::string_view name, std::int32_t defaultValue, std::string_view description) {
    std::lock_guard<std::mutex> lock(mutex_);
    variables_.try_emplace(std::string(name), Variable{true, false, defaultValue, std::string(description)});
}

void ConsoleVariables::setInt(std::string_view name, std::int32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto [it, made] = variables_.try_emplace(std::string(name), Variable{true, false, value, {}});
    // On a variable declared as a bool, setInt(name, 5) does nothing.
    if (it->second.isInt) {
        it->second.intValue = value;
    }
}

std::int32_t ConsoleVariables::getInt(std::string_view name, std::int32_t fallback) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = variables_.find(std::string(name));
    return it == variables_.end() || !it->second.isInt ? fallback : it->second.intValue;
}

std::string ConsoleVariables::getDescription(std::string_view name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = variables_.find(std::string(name));
    return it == variables_.end() ? std::string() : it->second.description;
}

} // namespace grelt
