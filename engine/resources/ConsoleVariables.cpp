#include "engine/resources/ConsoleVariables.h"

namespace grelt {

ConsoleVariables& ConsoleVariables::global() {
    static ConsoleVariables* variables = [] {
        auto* v = new ConsoleVariables();  // never freed: loader threads may read it during exit
        v->declareBool(kObjIndexizeVariable, true, "Indexize obj meshes");
        return v;
    }();
    return *variables;
}

void ConsoleVariables::declareBool(std::string_view name, bool defaultValue, std::string_view description) {
    std::lock_guard<std::mutex> lock(mutex_);
    variables_.try_emplace(std::string(name), Variable{defaultValue, std::string(description)});
}

void ConsoleVariables::setBool(std::string_view name, bool value) {
    std::lock_guard<std::mutex> lock(mutex_);
    variables_[std::string(name)].value = value;
}

bool ConsoleVariables::getBool(std::string_view name, bool fallback) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = variables_.find(std::string(name));
    return it == variables_.end() ? fallback : it->second.value;
}

std::string ConsoleVariables::getDescription(std::string_view name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = variables_.find(std::string(name));
    return it == variables_.end() ? std::string() : it->second.description;
}

} // namespace grelt
