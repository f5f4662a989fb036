#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/BoundingSphere.h"
#include "engine/core/Id.h"
#include "engine/render/Material.h"
#include "engine/resources/MeshResource.h"
#include "engine/scene/Transform.h"
#include "engine/world/ComponentDataStore.h"
#include "engine/world/EntityComponentProcessor.h"

namespace grelt {

class ResourceManager;
class World;

// Gives entities a loaded ".mesh" and emits one operation per part and
// material pass for every visible mesh whose world sphere meets the camera
// frustum. Records copy the mesh's GPU parts: the mesh must stay loaded
// while entities show it.
class StaticMeshComponentProcessor : public EntityComponentProcessor {
public:
    struct Data {
        Transform transform;
        BoundingSphere localSphere{glm::vec3(0.0f), -1.0f};
        std::vector<MeshPartGpu> parts;
        std::vector<Material> materials;
        Entity entity;
        Id mesh;
        bool visible = true;
        bool frustumCullingDisabled = false;
    };

    StaticMeshComponentProcessor(World& world, ResourceManager& resources);

    void update(float frameTime) override;
    void draw(RenderQueue& queue) override;
    bool has(Entity entity) const override { return store_.has(entity); }
    void remove(Entity entity) override { store_.remove(entity); }

    // Nothing when the mesh is not loaded.
    void add(Entity entity, Id mesh);
    void setVisible(Entity entity, bool visible);
    bool isVisible(Entity entity) const;
    void disableFrustumCulling(Entity entity, bool disabled);
    void setMaterial(Entity entity, const Material& material);
    void setMaterial(Entity entity, std::size_t part, const Material& material);
    // Null for a part index out of range; valid until the store changes.
    Material* getMaterial(Entity entity, std::size_t part);
    std::size_t getMeshPartsCount(Entity entity) const;
    // Centred on the entity's world position; radius scaled by the length
    // of the world scale over sqrt(3).
    BoundingSphere getWorldBoundingSphere(Entity entity) const;
    void enableRender(bool enabled) { render_ = enabled; }
    bool isRenderEnabled() const { return render_; }

    const ComponentDataStore<Data>& store() const { return store_; }

private:
    static BoundingSphere worldSphere(const Data& data);

    World& world_;
    ResourceManager& resources_;
    ComponentDataStore<Data> store_;
    bool render_ = true;
};

// Copies the library's materials of the given names into `materials`
// (one per name); names the library lacks keep the default material.
void copyLibraryMaterials(ResourceManager& resources, Id library, const std::vector<Id>& names,
                          std::vector<Material>& materials);

// Appends one operation per pass of the material's current technique.
void emitPartOperations(RenderQueue& queue, const glm::mat4& world, const MeshPartGpu& part, Material& material);

} // namespace grelt
