/*
 * Builds entities from JSON descriptions by handing each component's data to the loader registered
 * for its type, then building and attaching the children. createEntity() is the outer layer that
 * turns exceptions into a null entity; the recursive build() cleans up its own entity and
 * rethrows. Both work with building_, a stack with one entry per running build(), from which
 * describe() and report() take names. The const methods change that stack without a lock, so
 * builds on one loader must not run on several threads at once.
 */
#include "engine/world/EntityLoader.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <json/value.h>

#include "engine/world/EntityHierarchy.h"
#include "engine/world/World.h"

namespace grelt {

namespace {

// The "name" of the description's "scenegraph" component; empty when it
// gives none.
std::string sceneGraphName(const Json::Value& description) {
    const Json::Value& components = description["components"];
    if (!components.isArray()) {
        return std::string();
    }
    for (const Json::Value& component : components) {
        if (!component.isObject() || !component["type"].isString() || component["type"].asString() != "scenegraph") {
            continue;
        }
        const Json::Value& data = component["data"];
        // A "scenegraph" component without a text name does not end the search; a later one may
        // still supply it.
        if (data.isObject() && data["name"].isString()) {
            return data["name"].asString();
        }
    }
    return std::string();
}

} // namespace

EntityLoader::EntityLoader() { loaders_.max_load_factor(1.0f); }

EntityLoader::~EntityLoader() = default;

void EntityLoader::registerLoader(Id typeName, std::unique_ptr<EntityComponentLoader> loader) {
    if (!loader) {
        return;
    }
    // When the name is taken, try_emplace leaves `loader` unmoved, and the parameter destroys it
    // on return.
    loaders_.try_emplace(typeName, std::move(loader));
}

EntityComponentLoader* EntityLoader::findLoader(Id typeName) const {
    auto it = loaders_.find(typeName);
    return it == loaders_.end() ? nullptr : it->second.get();
}

std::string EntityLoader::describe(Entity entity) const {
    // Only entities still being built are on the stack, so a finished one is described by its
    // number even if its description had a name.
    for (auto it = building_.rbegin(); it != building_.rend(); ++it) {
        if (it->entity == entity && !it->name.empty()) {
            return "\"" + it->name + "\"";
        }
    }
    return "entity " + std::to_string(entity.getID());
}

void EntityLoader::report(const World& world, const char* component, Entity entity, const std::string& problem) const {
    std::string line = std::string(component) + ": ";
    if (!world.spawningFile().empty()) {
        line += world.spawningFile() + ": ";
    }
    // The null entity drops this part of the line, as when createEntity() refuses a description
    // before spawning anything.
    if (entity.isValid()) {
        line += describe(entity) + ": ";
    }
    std::fprintf(stderr, "%s%s\n", line.c_str(), problem.c_str());
}

Entity EntityLoader::createEntity(const Json::Value& description, World& world) const {
    if (!description.isObject()) {
        report(world, "entity", Entity(), "the description is not an object; no entity made");
        return Entity();
    }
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

// A child can fail in two ways. A component without "data" makes the child's build() return null,
// and the parent carries on without it. An exception passes through every enclosing build(), each
// destroying its own entity, so the whole tree is given up.
Entity EntityLoader::build(const Json::Value& description, World& world) const {
    if (!description.isObject()) {
        return Entity();
    }
    const Entity entity = world.spawn();
    // The name is looked up before any component loads, so a problem in a component listed ahead
    // of "scenegraph" is still reported under it.
    building_.push_back(Building{entity, sceneGraphName(description)});
    struct Built {
        std::vector<Building>& building;
        // Pops the entry on every way out, early returns and exceptions included, so the stack
        // matches the builds still running.
        ~Built() { building.pop_back(); }
    } built{building_};
    try {
        const Json::Value& components = description["components"];
        if (components.isArray()) {
            for (const Json::Value& component : components) {
                // A missing "data" and an explicit null both read as null here, while an empty
                // object passes. Data of any other wrong type is left for the loader to refuse.
                if (!component.isObject() || component["data"].isNull()) {
                    report(world, "entity", entity, "a component that is not an object with \"data\"; entity left out");
                    world.destroyWithChildren(entity);
                    return Entity();
                }
                const Json::Value& type = component["type"];
                if (!type.isString()) {
                    report(world, "entity", entity, "a component without a \"type\" skipped");
                    continue;
                }
                if (EntityComponentLoader* loader = findLoader(Id(type.asCString()))) {
                    loader->loadComponent(component["data"], entity, world);
                } else {
                    report(world, "entity", entity, "component type \"" + type.asString() + "\" is unknown; skipped");
                }
            }
        }
        const Json::Value& children = description["children"];
        if (children.isArray()) {
            for (const Json::Value& childDescription : children) {
                if (!childDescription.isObject()) {
                    report(world, "entity", entity, "a child that is not an object skipped");
                    continue;
                }
                // The child comes back complete with its own children before it is attached.
                // Without a hierarchy it stays an entity attached to nothing.
                const Entity child = build(childDescription, world);
                if (child.isValid()) {
                    if (EntityHierarchy* hierarchy = world.hierarchy()) {
                        hierarchy->attachChild(entity, child);
                    }
                }
            }
        }
    } catch (...) {
        // Covers this entity and the children attached so far. A child whose build() threw has
        // already destroyed itself and was never attached.
        world.destroyWithChildren(entity);
        throw;
    }
    return entity;
}

}  // namespace grelt
