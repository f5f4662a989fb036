#include "game/database/GalaxyMapSettings.h"

#include "game/database/ConfigValue.h"

namespace zorva {

namespace {

glm::vec2 readPair(const ConfigValue& object, const char* key) {
    if (!object.has(key)) return glm::vec2(0.0f);
    const ConfigValue pair = object[key];
    if (pair.isNull()) return glm::vec2(0.0f);
    // A short array leaves the missing component at 0; operator[] past the
    // end gives null, which reads as 0.
    return glm::vec2(pair[0].asFloat(), pair[1].asFloat());
}

} // namespace

GalaxyMapSettings::GalaxyMapSettings(const Json::Value& json) {
    const ConfigValue root(json, "");
    root["solar_systems"].forEachElement([&](const ConfigValue& system) {
        Entry entry;
        entry.name = grelt::Id(system["name"].asString());
        entry.position = readPair(system, "position");
        entry.buttonTranslate = readPair(system, "button_translate");
        entry.texture = grelt::Id(system["texture"].asString());
        system["unlocks"].forEachElement(
            [&](const ConfigValue& unlock) { entry.unlocks.push_back(grelt::Id(unlock.asString())); });
        m_entries.push_back(std::move(entry));
    });
}

std::vector<grelt::Id> GalaxyMapSettings::getUnlocks(grelt::Id name) const {
    for (const Entry& entry : m_entries) {
        if (entry.name == name) return entry.unlocks;
    }
    return {};
}

} // namespace zorva
