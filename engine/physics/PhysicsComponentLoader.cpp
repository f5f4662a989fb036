#include "engine/physics/PhysicsComponentLoader.h"

#include <cmath>
#include <cstdio>

#include <json/value.h>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/world/EntityLoader.h"
#include "engine/world/World.h"

namespace grelt {

void PhysicsComponentLoader::loadComponent(const Json::Value& data, Entity entity, World& world) {
    const Json::Value& mesh = data["mesh"];
    if (!mesh.isString()) {
        return;
    }
    PhysicsComponentCreationParams params(data);
    // A number past the float range reads as infinite, and a negative mass
    // gives a body that falls towards every push; either would fill the
    // simulation with NaNs. Such a value gets the default a missing key
    // gives.
    const PhysicsComponentCreationParams defaults;
    const struct {
        const char* key;
        float PhysicsComponentCreationParams::*field;
        bool mayBeNegative;
    } checked[] = {
        {"mass", &PhysicsComponentCreationParams::mass, false},
        {"friction", &PhysicsComponentCreationParams::friction, true},
        {"restitution", &PhysicsComponentCreationParams::restitution, true},
        {"linearDamping", &PhysicsComponentCreationParams::linearDamping, true},
        {"angularDamping", &PhysicsComponentCreationParams::angularDamping, true},
    };
    for (const auto& value : checked) {
        const float read = params.*value.field;
        if (std::isfinite(read) && (value.mayBeNegative || read >= 0.0f)) {
            continue;
        }
        params.*value.field = defaults.*value.field;
        char line[160];
        std::snprintf(line, sizeof line, "\"%s\" %g is not %s; %g kept", value.key, read,
                      value.mayBeNegative ? "finite" : "a finite number of 0 or more", defaults.*value.field);
        world.entityLoader().report(world, "physics", entity, line);
    }
    auto* physics = dynamic_cast<PhysicsComponentProcessor*>(world.builtin(BuiltinProcessor::Physics));
    if (physics == nullptr) {
        return;
    }
    physics->add(entity, params, Id(mesh.asString()));
}

}  // namespace grelt
