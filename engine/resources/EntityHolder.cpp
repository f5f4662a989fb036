/*
 * Parses a JSON description into one allocated Json::Value and publishes it through an atomic
 * pointer. The same JSON, walked by collectDependencies, yields the files that must be loaded
 * first. Both destroyResource and the destructor take the pointer with an exchange to null, so
 * whichever runs first frees it and the other finds nothing.
 */
#include "engine/resources/EntityHolder.h"

#include "engine/core/Id.h"
#include "engine/resources/JsonFileReader.h"
#include "engine/resources/ResourceManager.h"

#include <json/value.h>

namespace grelt {

namespace {

const Id kMeshType("mesh");
const Id kVfxType("vfx");

} // namespace

EntityHolder::~EntityHolder() {
    // A non-null description implies that m_allocator was set, because decodeStartAsync sets it
    // before publishing the pointer.
    if (Json::Value* description = m_description.exchange(nullptr)) {
        allocDelete(*m_allocator, description);
    }
}

void EntityHolder::collectDependencies(const Json::Value& entity, std::vector<std::string>& dependencies) {
    if (!entity.isObject()) {
        return;
    }
    const Json::Value& components = entity["components"];
    if (components.isArray()) {
        for (const Json::Value& component : components) {
            // The object test has to come first: jsoncpp treats a member lookup on a string or
            // number as an error, while a missing key merely reads as null.
            if (!component.isObject() || !component["type"].isString()) {
                continue;
            }
            const Id type(component["type"].asCString());
            if (type != kMeshType && type != kVfxType) {
                continue;
            }
            const Json::Value& data = component["data"];
            // A component without a path lists the empty path, which no
            // holder accepts, so the manager skips it.
            const Json::Value& path = data.isObject() ? data["path"] : Json::Value::nullSingleton();
            dependencies.push_back(path.isString() ? path.asString() : std::string());
        }
    }
    const Json::Value& children = entity["children"];
    if (children.isArray()) {
        for (const Json::Value& child : children) {
            // Duplicates are kept: a mesh "a" whose child uses "a" and "b" gives a, a, b.
            collectDependencies(child, dependencies);
        }
    }
}

void EntityHolder::listDependencies(ResourceDataSource& source, std::vector<std::string>& dependencies) {
    collectDependencies(JsonUtils::fromSource(source), dependencies);
}

bool EntityHolder::decodeStartAsync(ResourceDataSource& source, Allocator& allocator) {
    Json::Value document = JsonUtils::fromSource(source);
    // Tested before the allocation, so a refusal leaves nothing to free.
    if (!document.isObject()) {
        return false;
    }
    Json::Value* description = allocNew<Json::Value>(allocator, std::move(document));
    m_allocator = &allocator;
    // Stored last with release order, so a thread that loads the pointer with acquire sees the
    // finished document.
    m_description.store(description, std::memory_order_release);
    return true;
}

void EntityHolder::destroyResource(Allocator& allocator) {
    if (Json::Value* description = m_description.exchange(nullptr)) {
        allocDelete(allocator, description);
    }
}

void* EntityHolder::getResource() { return m_description.load(std::memory_order_acquire); }

const Json::Value* EntityHolder::findDescription(const ResourceManager& manager, const std::string& path) {
    std::shared_ptr<IResourceHolder> holder = manager.getHolder(Id(path));
    // The cast gives null both for a missing holder and for one of another kind. The returned
    // pointer does not keep the holder alive.
    auto* entityHolder = dynamic_cast<EntityHolder*>(holder.get());
    return entityHolder ? entityHolder->getDescription() : nullptr;
}

} // namespace grelt
