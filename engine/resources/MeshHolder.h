#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "engine/core/Id.h"
#include "engine/resources/IResourceHolder.h"
#include "engine/resources/MeshResource.h"

namespace grelt {

class RenderManager;
class ResourceManager;

// Holds ".mesh" descriptions: {"path": ".obj" or ".grmesh" geometry,
// "material_lib": optional ".mtl" path, loaded first}.
//
// A mesh that cannot be decoded says why, naming its geometry file: the
// decode throws std::runtime_error ("its geometry \"data/meshes/x.grmesh\"
// is missing", "... is 80000000 bytes, above the 67108864 a geometry file
// may have", "... does not decode"), which the resource manager reports
// with the mesh's own path.
class MeshHolder final : public IResourceHolder {
public:
    // The largest geometry file read: far above any mesh the game ships,
    // and small enough that a damaged or hostile one cannot take gigabytes.
    static constexpr std::size_t kMaxGeometryBytes = std::size_t{64} << 20;

    MeshHolder(ResourceManager& resources, RenderManager& render);
    ~MeshHolder() override;

    void listDependencies(ResourceDataSource& source, std::vector<std::string>& dependencies) override;
    bool decodeStartAsync(ResourceDataSource& source, Allocator& allocator) override;
    void decodeCleanup(Allocator& allocator) override;
    bool createResource(Allocator& allocator) override;
    void destroyResource(Allocator& allocator) override;
    void* getResource() override { return resource_.load(std::memory_order_acquire); }

    Id getMaterialLib() const { return materialLib_; }
    // The CPU parts between decode and cleanup (null otherwise).
    const MeshResourceData* getDecoded() const { return decoded_.get(); }

    // Everything but the GPU buffers, from decoded parts: bounds, sphere,
    // hull points and the physics triangle mesh. Shared with tools.
    static void buildShapes(const MeshResourceData& data, MeshResource& resource);

private:
    ResourceManager& resources_;
    RenderManager& render_;
    std::unique_ptr<MeshResourceData> decoded_;
    std::atomic<MeshResource*> resource_{nullptr};
    Allocator* allocator_ = nullptr;
    Id materialLib_;
};

// Vertex and index buffers of decoded parts, in part order, appended to
// `parts` and their material name Ids to `names`; handles are 0 without a
// back end.
void createGpuParts(IRenderBackend* backend, const std::vector<std::unique_ptr<MeshResourceData::Part>>& source,
                    std::vector<MeshPartGpu>& parts, std::vector<Id>& names);
void destroyGpuParts(IRenderBackend* backend, std::vector<MeshPartGpu>& parts);

} // namespace grelt
