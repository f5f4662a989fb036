/*
 * Copies a loaded mesh's parts, materials and bounding sphere into a record per entity, then turns
 * the visible records into render operations. The update step caches each node's world transform,
 * and both culling and drawing read that cache, so the scene graph must be current before update
 * runs and a later move shows only after the next one. Materials are held per entity, which lets
 * one instance be changed without touching the library or other instances.
 */
#include "engine/scene/StaticMeshComponentProcessor.h"

#include <glm/geometric.hpp>

#include "engine/render/RenderQueue.h"
#include "engine/resources/MaterialLib.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"

namespace grelt {

void copyLibraryMaterials(ResourceManager& resources, Id library, const std::vector<Id>& names,
                          std::vector<Material>& materials) {
    // Sized before the early returns, so the caller gets one material per name even when the
    // library is absent.
    materials.resize(names.size());
    if (library == Id()) {
        return;
    }
    const auto* lib = static_cast<const MaterialLib*>(resources.getResource(library));
    if (lib == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (const Material* material = lib->getMaterial(names[i])) {
            materials[i] = *material;
        }
    }
}

// Each operation points at a pass inside the material instead of holding a copy, so the material
// must stay alive and in place for as long as the operation is used. A material without a current
// technique emits nothing.
void emitPartOperations(RenderQueue& queue, const glm::mat4& world, const MeshPartGpu& part, Material& material) {
    Technique* technique = material.getCurrentTechnique();
    if (technique == nullptr) {
        return;
    }
    for (RenderPass& pass : technique->passes) {
        RenderOperation op;
        op.worldTransform = world;
        op.pass = &pass;
        op.type = PrimitiveType::TRIANGLES;
        op.vertexBuffer = part.vertexBuffer;
        op.indexBuffer = part.indexBuffer;
        op.startVertex = 0;
        op.count = part.elementCount;
        op.z = 0.0f;
        queue.add(op, pass.group);
    }
}

StaticMeshComponentProcessor::StaticMeshComponentProcessor(World& world, ResourceManager& resources)
    : world_(world), resources_(resources) {}

void StaticMeshComponentProcessor::add(Entity entity, Id mesh) {
    const auto* resource = static_cast<const MeshResource*>(resources_.getResource(mesh));
    if (resource == nullptr || store_.has(entity)) {
        return;
    }
    Data data;
    data.entity = entity;
    data.mesh = mesh;
    data.parts = resource->parts;
    data.localSphere = BoundingSphere(resource->boundingSphere.getPosition(), resource->boundingSphere.getRadius());
    copyLibraryMaterials(resources_, resource->materialLib, resource->partMaterialNames, data.materials);
    // Evens out a name list shorter or longer than the part list: three parts with two names get a
    // default third material.
    data.materials.resize(data.parts.size());
    // Seeds the cache, so a mesh added after this frame's update is still drawn in the right
    // place.
    data.transform = world_.sceneGraph<SceneGraphComponentProcessor>().getWorldTransformRecord(entity);
    store_.add(entity, std::move(data));
}

void StaticMeshComponentProcessor::update(float /*frameTime*/) {
    auto& sceneGraph = world_.sceneGraph<SceneGraphComponentProcessor>();
    auto& records = store_.records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Records and entities are parallel arrays; the same index must refer to the same entity
        // in both.
        records[i].transform = sceneGraph.getWorldTransformRecord(store_.entities()[i]);
    }
}

// The factor is 1 / sqrt(3), which makes a uniform scale come out as itself: scale (2, 2, 2) has
// length 3.464, times 0.57735 is 2, so a radius of 5 becomes 10.
BoundingSphere StaticMeshComponentProcessor::worldSphere(const Data& data) {
    const float radius = data.localSphere.getRadius() * 0.57735026f * glm::length(data.transform.scale);
    return BoundingSphere(data.transform.position, radius);
}

void StaticMeshComponentProcessor::draw(RenderQueue& queue) {
    if (!render_) {
        return;
    }
    std::shared_ptr<Camera> camera = world_.getCamera();
    for (Data& data : store_.records()) {
        if (!data.visible) {
            continue;
        }
        // Without a camera there is no frustum to test, so only meshes with culling disabled are
        // drawn.
        if (!data.frustumCullingDisabled) {
            if (!camera || !camera->getFrustum().sphereInFrustum(worldSphere(data))) {
                continue;
            }
        }
        for (std::size_t i = 0; i < data.parts.size() && i < data.materials.size(); ++i) {
            emitPartOperations(queue, data.transform.combined, data.parts[i], data.materials[i]);
        }
    }
}

void StaticMeshComponentProcessor::setVisible(Entity entity, bool visible) {
    if (Data* data = store_.find(entity)) {
        data->visible = visible;
    }
}

bool StaticMeshComponentProcessor::isVisible(Entity entity) const {
    const Data* data = store_.find(entity);
    return data != nullptr && data->visible;
}

void StaticMeshComponentProcessor::disableFrustumCulling(Entity entity, bool disabled) {
    if (Data* data = store_.find(entity)) {
        data->frustumCullingDisabled = disabled;
    }
}

// Overwrites the material of every part; the overload below changes one part and ignores an index
// out of range.
void StaticMeshComponentProcessor::setMaterial(Entity entity, const Material& material) {
    if (Data* data = store_.find(entity)) {
        for (Material& m : data->materials) {
            m = material;
        }
    }
}

void StaticMeshComponentProcessor::setMaterial(Entity entity, std::size_t part, const Material& material) {
    Data* data = store_.find(entity);
    if (data != nullptr && part < data->materials.size()) {
        data->materials[part] = material;
    }
}

Material* StaticMeshComponentProcessor::getMaterial(Entity entity, std::size_t part) {
    Data* data = store_.find(entity);
    return data != nullptr && part < data->materials.size() ? &data->materials[part] : nullptr;
}

std::size_t StaticMeshComponentProcessor::getMeshPartsCount(Entity entity) const {
    const Data* data = store_.find(entity);
    return data != nullptr ? data->parts.size() : 0;
}

// An entity without a mesh gives a radius of -1, which tells it apart from a real sphere of radius
// 0.
BoundingSphere StaticMeshComponentProcessor::getWorldBoundingSphere(Entity entity) const {
    const Data* data = store_.find(entity);
    return data != nullptr ? worldSphere(*data) : BoundingSphere(glm::vec3(0.0f), -1.0f);
}

} // namespace grelt
