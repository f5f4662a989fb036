/*
 * Loads an animated mesh in steps: decodeStartAsync reads the JSON description and the dump it
 * names into decoded_, createResource turns that into GPU parts and publishes the result, and
 * decodeCleanup drops the decoded data. The node tree is shared, not copied, so it outlives the
 * cleanup. The published pointer is atomic, which lets getResource read it without a lock.
 */
#include "engine/resources/AnimatedMeshHolder.h"

#include <json/value.h>

#include "engine/render/RenderManager.h"
#include "engine/resources/JsonFileReader.h"
#include "engine/resources/MeshHolder.h"
#include "engine/resources/ResourceManager.h"

namespace grelt {

AnimatedMeshHolder::AnimatedMeshHolder(ResourceManager& resources, RenderManager& render)
    : resources_(resources), render_(render) {}

AnimatedMeshHolder::~AnimatedMeshHolder() {
    if (AnimatedMeshResource* resource = resource_.exchange(nullptr)) {
        allocDelete(*allocator_, resource);
    }
}

void AnimatedMeshHolder::listDependencies(ResourceDataSource& source, std::vector<std::string>& dependencies) {
    const Json::Value description = JsonUtils::fromSource(source);
    // isObject comes first because jsoncpp's lookup by name is not allowed on arrays or plain
    // values. The dump itself is not listed, since decodeStartAsync opens it directly.
    if (description.isObject() && description["material_lib"].isString()) {
        dependencies.push_back(description["material_lib"].asString());
    }
}

bool AnimatedMeshHolder::decodeStartAsync(ResourceDataSource& source, Allocator&) {
    const Json::Value description = JsonUtils::fromSource(source);
    if (!description.isObject() || !description["path"].isString()) {
        return false;
    }
    if (description["material_lib"].isString()) {
        materialLib_ = Id(description["material_lib"].asString());
    }
    ScopedDataSource dump = openScoped(resources_.getFileSystem(), description["path"].asString());
    if (!dump) {
        return false;
    }
    std::string text(dump->getSize(), '\0');
    // Cut to the bytes actually read, so a short read leaves no trailing zero bytes for the
    // parser.
    text.resize(text.empty() ? 0 : dump->read(text.data(), text.size()));
    decoded_ = std::make_unique<AnimatedMeshResourceData>(readAnimatedMeshDump(text));
    return true;
}

// Has to follow createResource, which would otherwise make a resource without parts or root.
void AnimatedMeshHolder::decodeCleanup(Allocator&) { decoded_.reset(); }

bool AnimatedMeshHolder::createResource(Allocator& allocator) {
    AnimatedMeshResource* resource = allocNew<AnimatedMeshResource>(allocator);
    try {
        resource->materialLib = materialLib_;
        if (decoded_) {
            resource->root = decoded_->root;
            createGpuParts(render_.getBackend(), decoded_->parts, resource->parts, resource->partMaterialNames);
        }
    } catch (...) {
        // Out of memory on the way: what was made goes with it.
        destroyGpuParts(render_.getBackend(), resource->parts);
        allocDelete(allocator, resource);
        throw;
    }
    // Set before the pointer is published: the destructor frees through allocator_ whenever
    // resource_ is not null.
    allocator_ = &allocator;
    resource_.store(resource, std::memory_order_release);
    return true;
}

void AnimatedMeshHolder::destroyResource(Allocator& allocator) {
    // Taking the pointer out in one step means a second call, or the destructor, finds null and
    // frees nothing twice.
    AnimatedMeshResource* resource = resource_.exchange(nullptr);
    if (resource == nullptr) {
        return;
    }
    // The GPU parts go first, as their list lives inside the resource deleted next.
    destroyGpuParts(render_.getBackend(), resource->parts);
    allocDelete(allocator, resource);
}

} // namespace grelt
