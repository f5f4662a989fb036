#pragma once

#include "engine/core/Entity.h"

namespace Json {
class Value;
}

namespace grelt {

class World;

// Reads one component type from the "data" object of an entity description
// and adds that component to the entity.
class EntityComponentLoader {
public:
    virtual ~EntityComponentLoader() = default;
    virtual void loadComponent(const Json::Value& data, Entity entity, World& world) = 0;
};

}  // namespace grelt
