#include "game/database/GalaxyMapDescription.h"

namespace zorva {

namespace {

void readIntPair(const Json::Value& object, const char* key, std::int32_t (&out)[2]) {
    if (!object.isMember(key)) return;
    const Json::Value& pair = object[key];
    out[0] = pair[0].asInt();
    out[1] = pair[1].asInt();
}

} // namespace

void readGalaxyMapDescription(GalaxyMapDescription& description, const Json::Value& root) {
    const Json::Value& systems = root["solar_systems"];
    for (const Json::Value& system : systems) {
        GalaxyMapSolarSystem entry;
        entry.name = grelt::Id(system["name"].asString());
        readIntPair(system, "position", entry.position);
        readIntPair(system, "button_translate", entry.buttonTranslate);
        entry.texture = grelt::Id(system["texture"].asString());
        for (const Json::Value& unlock : system["unlocks"]) entry.unlocks.push_back(grelt::Id(unlock.asString()));
        description.solarSystems.push_back(std::move(entry));
    }
}

} // namespace zorva
