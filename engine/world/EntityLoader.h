#pragma once

#include <memory>
#include <unordered_map>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/world/EntityComponentLoader.h"

namespace Json {
class Value;
}

namespace grelt {

class World;

// One world's registry of component loaders, keyed by the Id of the
// component type name, and the builder of entities from descriptions:
//   {"components": [{"type": "...", "data": {...}}, ...], "children": [...]}
class EntityLoader {
public:
    EntityLoader();
    ~EntityLoader();
    EntityLoader(const EntityLoader&) = delete;
    EntityLoader& operator=(const EntityLoader&) = delete;

    // The first loader of a name stays; a later one is dropped. A null
    // loader is ignored.
    void registerLoader(Id typeName, std::unique_ptr<EntityComponentLoader> loader);
    // Null when no loader has that name.
    EntityComponentLoader* findLoader(Id typeName) const;

    // Builds an entity and its children. Yields the null entity for a null
    // or non-object description, for a component without an object "data",
    // and when a loader throws; what was built of that entity is destroyed
    // again, so a bad description never leaves half an entity behind.
    Entity createEntity(const Json::Value& description, World& world) const;

private:
    Entity build(const Json::Value& description, World& world) const;

    std::unordered_map<Id, std::unique_ptr<EntityComponentLoader>> loaders_;
};

}  // namespace grelt
