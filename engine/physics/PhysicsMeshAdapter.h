#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>

#include "engine/core/Id.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/physics/PhysicsMeshSource.h"

namespace grelt {

class ResourceManager;

// Answers the physics processor's mesh lookups from the loaded ".mesh"
// resources of a resource manager: bounds, bounding sphere, the hull points
// widened to vec4 and a Bullet triangle array over the mesh's own physics
// triangles (nothing is copied but the hull).
//
// What it builds is cached per mesh path and shared by every body made from
// that mesh. The keep-alive handle of an answer holds the cache entry, which
// holds the mesh's triangle data, so a body keeps its triangles after the
// mesh is unloaded or the cache is cleared. An entry whose mesh was
// unloaded (or unloaded and loaded again) is dropped or rebuilt at the next
// lookup. installBulletAllocator() must have run before the first lookup.
// Main thread only.
class PhysicsMeshAdapter {
public:
    // The resource manager must outlive the adapter.
    explicit PhysicsMeshAdapter(ResourceManager& resources);
    ~PhysicsMeshAdapter();
    PhysicsMeshAdapter(const PhysicsMeshAdapter&) = delete;
    PhysicsMeshAdapter& operator=(const PhysicsMeshAdapter&) = delete;

    // Empty when the path has no loaded mesh (no entry, not a ".mesh"
    // holder, or not created yet). A mesh without usable triangles answers
    // with a null triangle array, so only the mesh shapes fail for it.
    std::optional<PhysicsMeshSource> find(Id meshPath);

    // find() as the processor's lookup; the adapter must outlive every
    // world built with it.
    PhysicsComponentProcessor::MeshLookup lookup();

    void clear() { cache_.clear(); }
    std::size_t cachedCount() const { return cache_.size(); }

private:
    struct Entry;

    ResourceManager& resources_;
    std::unordered_map<Id, std::shared_ptr<const Entry>> cache_;
};

}  // namespace grelt
