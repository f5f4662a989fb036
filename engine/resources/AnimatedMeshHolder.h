/*
 * Declares the holder that carries an animated mesh from its decoded form to the published
 * resource, keeping both as members between the loading steps.
 */
#pragma once

#include <atomic>
#include <memory>

#include "engine/core/Id.h"
#include "engine/resources/AnimatedMesh.h"
#include "engine/resources/IResourceHolder.h"

namespace grelt {

class RenderManager;
class ResourceManager;

// Holds ".anim" descriptions: {"path": XML scene dump, "material_lib":
// optional ".mtl" path, loaded first}.
class AnimatedMeshHolder final : public IResourceHolder {
public:
    AnimatedMeshHolder(ResourceManager& resources, RenderManager& render);
    ~AnimatedMeshHolder() override;

    void listDependencies(ResourceDataSource& source, std::vector<std::string>& dependencies) override;
    bool decodeStartAsync(ResourceDataSource& source, Allocator& allocator) override;
    void decodeCleanup(Allocator& allocator) override;
    bool createResource(Allocator& allocator) override;
    void destroyResource(Allocator& allocator) override;
    // The acquire pairs with the release store in createResource, so a reader that sees the
    // pointer also sees the filled resource. Null before creation and after destruction.
    void* getResource() override { return resource_.load(std::memory_order_acquire); }

    Id getMaterialLib() const { return materialLib_; }

private:
    // Both references are kept for the holder's whole life, so the managers must outlive it.
    ResourceManager& resources_;
    RenderManager& render_;
    // Filled by decodeStartAsync, read by createResource, emptied by decodeCleanup.
    std::unique_ptr<AnimatedMeshResourceData> decoded_;
    std::atomic<AnimatedMeshResource*> resource_{nullptr};
    Allocator* allocator_ = nullptr;
    Id materialLib_;
};

} // namespace grelt
