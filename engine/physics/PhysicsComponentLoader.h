#pragma once

#include "engine/world/EntityComponentLoader.h"

namespace grelt {

// The entity component "physics": "mesh" (text, the ".mesh" path; without
// it the component is skipped) and the keys of
// PhysicsComponentCreationParams. Reaches the world's physics processor.
// A value past the float range, or a negative "mass", gets the default a
// missing key gives, with one line naming the entity and key.
class PhysicsComponentLoader final : public EntityComponentLoader {
public:
    // Type errors in the data leave as Json::LogicError (the entity loader
    // then drops the entity).
    void loadComponent(const Json::Value& data, Entity entity, World& world) override;
};

}  // namespace grelt
