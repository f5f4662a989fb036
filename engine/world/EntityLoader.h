#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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
    // A component of a type no loader has, a component without a "type" and
    // a child that is not an object are skipped; each of these, and each
    // entity left out, is said in a line on standard error.
    Entity createEntity(const Json::Value& description, World& world) const;

    // What lines about an entity being built call it: the "name" its
    // "scenegraph" component gives, in quotes, or else "entity <number>".
    std::string describe(Entity entity) const;

    // One line on standard error about the entity being built:
    // "<component>: <file>: <entity>: <problem>", the file being the one the
    // world is spawning (left out when there is none).
    void report(const World& world, const char* component, Entity entity, const std::string& problem) const;

private:
    Entity build(const Json::Value& description, World& world) const;

    std::unordered_map<Id, std::unique_ptr<EntityComponentLoader>> loaders_;
    // The entities under construction, innermost last, with what lines call
    // them.
    struct Building {
        Entity entity;
        std::string name;
    };
    mutable std::vector<Building> building_;
};

}  // namespace grelt
