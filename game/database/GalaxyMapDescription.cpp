/*
 * Reads the solar systems of the galaxy map from JSON into a GalaxyMapDescription and looks up
 * which systems a given one unlocks.
 */
#include "game/database/GalaxyMapDescription.h"

#include "game/database/ConfigValue.h"

namespace zorva {

namespace {

// An absent key leaves out as the caller set it, here the {0, 0} defaults. A key that is present
// overwrites both numbers: [5] gives 5 and 0, and null gives 0 and 0.
void readIntPair(const ConfigValue& object, const char* key, std::int32_t (&out)[2]) {
    if (!object.has(key)) return;
    const ConfigValue pair = object[key];
    out[0] = pair[0].asInt32();
    out[1] = pair[1].asInt32();
}

} // namespace

std::vector<grelt::Id> GalaxyMapDescription::getUnlocks(grelt::Id name) const {
    for (const GalaxyMapSolarSystem& system : solarSystems) {
        if (system.name == name) return system.unlocks;
    }
    return {};
}

void readGalaxyMapDescription(GalaxyMapDescription& description, const Json::Value& json) {
    const ConfigValue root(json, "");
    root["solar_systems"].forEachElement([&](const ConfigValue& system) {
        GalaxyMapSolarSystem entry;
        entry.name = grelt::Id(system["name"].asString());
        readIntPair(system, "position", entry.position);
        readIntPair(system, "button_translate", entry.buttonTranslate);
        entry.texture = grelt::Id(system["texture"].asString());
        system["unlocks"].forEachElement(
            [&](const ConfigValue& unlock) { entry.unlocks.push_back(grelt::Id(unlock.asString())); });
        // Added only once every field has been read, so a refused value leaves the earlier systems
        // in the list and no half-read one.
        description.solarSystems.push_back(std::move(entry));
    });
}

} // namespace zorva
