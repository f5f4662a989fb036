/*
 * Builds the gravity vector and the collision table from parsed JSON in two passes: the first
 * gives each name its bit, the second turns the lists of names into masks. Reading a file is the
 * same conversion applied to the parsed document.
 */
#include "engine/physics/PhysicsSettings.h"

#include <algorithm>
#include <string>
#include <vector>

#include <json/value.h>

#include "engine/resources/JsonFileReader.h"

namespace grelt {

const CollisionGroup* PhysicsSettings::findCollisionGroup(Id name) const {
    // The pointer refers into the map and is valid while that entry exists.
    auto it = collisionGroups.find(name);
    return it == collisionGroups.end() ? nullptr : &it->second;
}

PhysicsSettings PhysicsSettings::fromJson(const Json::Value& root) {
    PhysicsSettings settings;
    if (!root.isObject()) {
        return settings;
    }
    const Json::Value& gravity = root["gravity"];
    if (gravity.isArray()) {
        for (Json::ArrayIndex i = 0; i < 3; ++i) {
            const Json::Value& component = gravity[i];
            // An index past the end reads as a JSON null, so [0, -9.81] gives z = 0.
            settings.gravity[static_cast<int>(i)] = component.isNumeric() ? component.asFloat() : 0.0f;
        }
    }
    const Json::Value& groups = root["collisionGroups"];
    if (!groups.isObject()) {
        return settings;
    }
    // Sorted explicitly rather than trusting the reader's member order: the
    // bits must follow the byte order of the names, whatever the file order.
    std::vector<std::string> names = groups.getMemberNames();
    std::sort(names.begin(), names.end());
    std::int16_t bit = 1;
    for (const std::string& name : names) {
        settings.collisionGroups[Id(name)].group = bit;
        // Shifted unsigned so the sixteenth bit, 32768, is reached cleanly; it is stored as
        // -32768. The next shift drops it and leaves 0.
        bit = static_cast<std::int16_t>(static_cast<std::uint16_t>(bit) << 1);
    }
    // Needs all bits assigned, since a group may list a name that sorts after it. With "asteroid"
    // = 1 and "ship" = 2 listing each other, the masks become 2 and 1.
    for (const std::string& name : names) {
        const Json::Value& list = groups[name];
        std::uint16_t mask = 0;
        if (list.isArray()) {
            for (const Json::Value& other : list) {
                if (!other.isString()) {
                    continue;
                }
                if (const CollisionGroup* entry = settings.findCollisionGroup(Id(other.asString()))) {
                    mask |= static_cast<std::uint16_t>(entry->group);
                }
            }
        }
        settings.collisionGroups[Id(name)].mask = static_cast<std::int16_t>(mask);
    }
    return settings;
}

PhysicsSettings PhysicsSettings::readFile(ResourceFileSystem& fileSystem, std::string_view path) {
    return fromJson(JsonUtils::fromFile(fileSystem, path));
}

}  // namespace grelt
