#include "engine/physics/PhysicsComponentLoader.h"

#include <json/value.h>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/world/World.h"

namespace grelt {

void PhysicsComponentLoader::loadComponent(const Json::Value& data, Entity entity, World& world) {
    const Json::Value& mesh = data["mesh"];
    if (!mesh.isString()) {
        return;
    }
    const PhysicsComponentCreationParams params(data);
    auto* physics = dynamic_cast<PhysicsComponentProcessor*>(world.builtin(BuiltinProcessor::Physics));
    if (physics == nullptr) {
        return;
    }
    physics->add(entity, params, Id(mesh.asString()));
}

}  // namespace grelt
