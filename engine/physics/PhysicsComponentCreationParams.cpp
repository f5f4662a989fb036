/*
 * Reads an entity's JSON physics data over the struct's defaults and turns shape names into codes.
 */
#include "engine/physics/PhysicsComponentCreationParams.h"

#include <json/value.h>

namespace grelt {

PhysicsComponentCreationParams::PhysicsComponentCreationParams(const Json::Value& data) {
    if (data.isMember("shape")) {
        setShape(data["shape"].asString());
    }
    // The membership test keeps the default for an absent key. Without it the missing value would
    // read as null and convert to 0, so an omitted mass would give a static body instead of mass
    // 1.
    const auto readFloat = [&data](const char* key, float& field) {
        if (data.isMember(key)) {
            field = data[key].asFloat();
        }
    };
    readFloat("mass", mass);
    readFloat("friction", friction);
    readFloat("restitution", restitution);
    readFloat("linearDamping", linearDamping);
    readFloat("angularDamping", angularDamping);
    const auto readBool = [&data](const char* key, bool& field) {
        if (data.isMember(key)) {
            field = data[key].asBool();
        }
    };
    readBool("disableDeactivation", disableDeactivation);
    readBool("noContactResponse", noContactResponse);
    // Indexing a const value yields null for a missing key and inserts nothing, so absent and
    // non-text groups both end in the throw below.
    const Json::Value& group = data["collisionGroup"];
    if (!group.isString()) {
        Json::throwLogicError("physics: \"collisionGroup\" must be text");
    }
    groupId = Id(group.asString());
}

void PhysicsComponentCreationParams::setShape(std::string_view name) {
    struct Entry {
        std::string_view name;
        ShapeCode code;
    };
    static constexpr Entry kShapes[] = {
        {"box", Box}, {"sphere", Sphere}, {"convex_hull", ConvexHull},
        {"static_mesh", StaticMesh}, {"dynamic_mesh", DynamicMesh},
    };
    // An unknown name falls through the loop; during construction that leaves NoShape.
    for (const Entry& entry : kShapes) {
        if (entry.name == name) {
            shape = entry.code;
            return;
        }
    }
}

}  // namespace grelt
