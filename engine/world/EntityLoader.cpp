#include "engine/world/EntityLoader.h"

#include <cstdio>
#include <exception>

#include <json/value.h>

#include "engine/world/EntityHierarchy.h"
#include "engine/world/World.h"

namespace grelt {

EntityLoader::EntityLoader() { loaders_.max_load_factor(1.0f); }

EntityLoader::~EntityLoader() = default;

void EntityLoader::registerLoader(Id typeName, std::unique_ptr<EntityComponentLoader> loader) {
    if (!loader) {
        return;
    }
    loaders_.try_emplace(typeName, std::move(loader));
}

EntityComponentLoader* EntityLoader::findLoader(Id typeName) const {
    auto it = loaders_.find(typeName);
    return it == loaders_.end() ? nullptr : it->second.get();
}

Entity EntityLoader::createEntity(const Json::Value& description, World& world) const {
    try {
        return build(description, world);
    } catch (const std::exception& error) {
        // A loader met a value of the wrong type. build() has already
        // destroyed the partly built entity on its way out.
        std::fprintf(stderr, "Failed to create entity: %s\n", error.what());
        return Entity();
    } catch (...) {
        std::fprintf(stderr, "Failed to create entity\n");
        return Entity();
    }
}

Entity EntityLoader::build(const Json::Value& description, World& world) const {
    if (!description.isObject()) {
        return Entity();
    }
    const Entity entity = world.spawn();
    try {
        const Json::Value& components = description["components"];
        if (components.isArray()) {
            for (const Json::Value& component : components) {
                if (!component.isObject() || component["data"].isNull()) {
                    world.destroyWithChildren(entity);
                    return Entity();
                }
                const Json::Value& type = component["type"];
                if (!type.isString()) {
                    continue;
                }
                if (EntityComponentLoader* loader = findLoader(Id(type.asCString()))) {
                    loader->loadComponent(component["data"], entity, world);
                }
            }
        }
        const Json::Value& children = description["children"];
        if (children.isArray()) {
            for (const Json::Value& childDescription : children) {
                const Entity child = build(childDescription, world);
                if (child.isValid()) {
                    if (EntityHierarchy* hierarchy = world.hierarchy()) {
                        hierarchy->attachChild(entity, child);
                    }
                }
            }
        }
    } catch (...) {
        world.destroyWithChildren(entity);
        throw;
    }
    return entity;
}

}  // namespace grelt
