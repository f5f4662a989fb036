/*
 * Builds the galaxy map's entries from JSON and answers unlock look-ups by name. The constructor
 * works in two passes: it reads every system first, then compares the unlock names with the
 * finished list, because a system may unlock one that stands further down the file.
 */
#include "game/database/GalaxyMapSettings.h"

#include <algorithm>
#include <utility>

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

GalaxyMapSettings::GalaxyMapSettings(const Json::Value& json, const std::function<void(const std::string&)>& warn) {
    const ConfigValue root(json, "");
    // Keeps the names as text, paired with the system that unlocks them, because the entries hold
    // only Ids and the warning has to print words.
    std::vector<std::pair<std::string, std::string>> unlockNames;
    root["solar_systems"].forEachElement([&](const ConfigValue& system) {
        Entry entry;
        const std::string name = system["name"].asString();
        entry.name = grelt::Id(name);
        entry.position = readPair(system, "position");
        entry.buttonTranslate = readPair(system, "button_translate");
        entry.texture = grelt::Id(system["texture"].asString());
        system["unlocks"].forEachElement([&](const ConfigValue& unlock) {
            const std::string opened = unlock.asString();
            entry.unlocks.push_back(grelt::Id(opened));
            unlockNames.emplace_back(name, opened);
        });
        m_entries.push_back(std::move(entry));
    });
    // Without a listener the second pass has no result to give, so it is left out.
    if (!warn) return;
    // Ids already warned about. If systems A and B both unlock an unknown C, only the first pair,
    // A and C, produces a warning.
    std::vector<grelt::Id> told;
    for (const auto& [name, opened] : unlockNames) {
        const grelt::Id id(opened);
        const bool known = std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.name == id; });
        if (known || std::find(told.begin(), told.end(), id) != told.end()) continue;
        told.push_back(id);
        warn("galaxy_map.json: " + name + " unlocks \"" + opened + "\", which has no entry; the map draws no link to it");
    }
}

std::vector<grelt::Id> GalaxyMapSettings::getUnlocks(grelt::Id name) const {
    for (const Entry& entry : m_entries) {
        if (entry.name == name) return entry.unlocks;
    }
    return {};
}

} // namespace zorva
