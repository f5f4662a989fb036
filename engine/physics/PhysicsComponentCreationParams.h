#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/Id.h"

namespace Json {
class Value;
}

namespace grelt {

// How a rigid body is to be made for an entity: the shape (built from the
// entity's mesh), its mass and surface values, and its collision group.
// A value type; scripts copy it in and out.
struct PhysicsComponentCreationParams {
    // Shape codes. Any code outside Box..DynamicMesh means no shape, and so
    // no body.
    enum ShapeCode : std::int32_t {
        Box = 0,
        Sphere = 1,
        ConvexHull = 2,
        StaticMesh = 3,
        DynamicMesh = 4,
        NoShape = 5,
    };

    Id groupId;
    std::int32_t shape = NoShape;
    float mass = 1.0f;  // 0 gives a static body
    float friction = 0.5f;
    float restitution = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool disableDeactivation = false;
    // Contacts are still reported, but the body is not pushed by them.
    bool noContactResponse = false;

    PhysicsComponentCreationParams() = default;
    // The defaults, then the keys of an entity file's "physics" data:
    // "shape", "mass", "friction", "restitution", "linearDamping",
    // "angularDamping", "disableDeactivation", "noContactResponse" (each
    // optional) and "collisionGroup" (required text). A missing or non-text
    // "collisionGroup", or text where a number or boolean belongs, throws
    // Json::LogicError.
    explicit PhysicsComponentCreationParams(const Json::Value& data);

    // "box", "sphere", "convex_hull", "static_mesh", "dynamic_mesh", exact
    // and case-sensitive; any other text leaves the code unchanged.
    void setShape(std::string_view name);
};

}  // namespace grelt
