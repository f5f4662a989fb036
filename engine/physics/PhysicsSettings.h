#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include <glm/vec3.hpp>

#include "engine/core/Id.h"

namespace Json {
class Value;
}

namespace grelt {

class ResourceFileSystem;

// Bullet's collision filter of one named group: two bodies collide when
// each one's group bits meet the other's mask bits.
struct CollisionGroup {
    std::int16_t group = 0;
    std::int16_t mask = 0;
};

// The physics settings file: gravity and the collision-group table.
//
//   {"gravity": [0, -9.81, 0],
//    "collisionGroups": {"asteroid": ["ship"], "ship": ["asteroid"]}}
//
// Group bits go to the names in ascending byte order, 1, 2, 4, ... in a
// signed 16-bit value, so only the first sixteen names get a bit (later
// ones get 0). A group's mask is the OR of the bits of the names it lists.
struct PhysicsSettings {
    glm::vec3 gravity{0.0f};
    std::unordered_map<Id, CollisionGroup> collisionGroups;

    // Null when the name is not in the table.
    const CollisionGroup* findCollisionGroup(Id name) const;

    // Anything unusable is skipped rather than thrown: a "gravity" that is
    // not an array keeps (0, 0, 0) and a non-number component reads 0; a
    // "collisionGroups" that is not an object gives no groups; a group whose
    // value is not an array gets mask 0; list entries that are not names of
    // the table are ignored.
    static PhysicsSettings fromJson(const Json::Value& root);
    // The defaults when the file is missing or not JSON.
    static PhysicsSettings readFile(ResourceFileSystem& fileSystem, std::string_view path);
};

}  // namespace grelt
