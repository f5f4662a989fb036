/*
 * Builds entities from the shared quad mesh and gives them a material from a library.
 * createQuadRay splits a ray into segments, addSegmentQuads makes the crossed quads of one
 * segment, and setupQuadWithMaterial gives each quad its mesh and material. firstPassOf then
 * reaches into a finished quad so that its colour can be set. Missing processors or resources lead
 * to plainer entities, not to a failure.
 */
#include "game/visuals/QuadBuilders.h"

#include "engine/render/Material.h"
#include "engine/render/RenderPass.h"
#include "engine/resources/MaterialLib.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"

namespace zorva {

namespace {

// Roll in degrees of each quad of a segment; the entries must match the size of the array
// addSegmentQuads returns.
constexpr float kSegmentRolls[] = {0.0f, -45.0f, 45.0f};

grelt::StaticMeshComponentProcessor* meshesOf(const grelt::World& world) {
    return static_cast<grelt::StaticMeshComponentProcessor*>(world.builtin(grelt::BuiltinProcessor::StaticMesh));
}

grelt::SceneGraphComponentProcessor* graphOf(const grelt::World& world) {
    return static_cast<grelt::SceneGraphComponentProcessor*>(world.builtin(grelt::BuiltinProcessor::SceneGraph));
}

} // namespace

void setupQuadWithMaterial(grelt::World& world, grelt::Entity entity, const grelt::Id& materialLib,
                           const grelt::Id& material) {
    grelt::StaticMeshComponentProcessor* meshes = meshesOf(world);
    if (meshes == nullptr) {
        return;
    }
    // The mesh has to be added before the material, which is set on the entity's mesh component.
    // If the library or the material is not found, the mesh stays with what add gave it.
    meshes->add(entity, grelt::Id(kQuadMesh));
    grelt::ResourceManager* resources = grelt::ResourceManager::installed();
    const auto* lib = resources != nullptr ? static_cast<const grelt::MaterialLib*>(resources->getResource(materialLib))
                                           : nullptr;
    const grelt::Material* found = lib != nullptr ? lib->getMaterial(material) : nullptr;
    if (found != nullptr && meshes->has(entity)) {
        meshes->setMaterial(entity, *found);
    }
}

// Returns three spawned entities in the order of kSegmentRolls, even when the world has no scene
// graph or mesh processor. In that case they lack the parent or the mesh, so callers have to check
// before using either.
std::array<grelt::Entity, 3> addSegmentQuads(grelt::World& world, grelt::Entity root, const grelt::Id& materialLib,
                                             const grelt::Id& material) {
    grelt::SceneGraphComponentProcessor* graph = graphOf(world);
    grelt::StaticMeshComponentProcessor* meshes = meshesOf(world);
    std::array<grelt::Entity, 3> quads;
    for (std::size_t i = 0; i < quads.size(); ++i) {
        const grelt::Entity quad = world.spawn();
        setupQuadWithMaterial(world, quad, materialLib, material);
        if (graph != nullptr) {
            graph->rotatePitch(quad, -90.0f);
            graph->rotateYaw(quad, 90.0f);
            if (kSegmentRolls[i] != 0.0f) {
                graph->rotateRoll(quad, kSegmentRolls[i]);
            }
            graph->attachChild(root, quad);
        }
        if (meshes != nullptr && meshes->has(quad)) {
            meshes->disableFrustumCulling(quad, true);
        }
        quads[i] = quad;
    }
    return quads;
}

grelt::Entity createQuadRay(grelt::World& world, const grelt::Id& materialLib, const grelt::Id& material,
                            const glm::vec4& colour, int partsCount, float length) {
    const grelt::Entity root = world.spawn();
    grelt::SceneGraphComponentProcessor* graph = graphOf(world);
    // Fewer than one part would make the division below meaningless, and without a scene graph
    // nothing could be placed, so the caller gets a bare root.
    if (partsCount < 1 || graph == nullptr) {
        return root;
    }
    static const grelt::Id kDiffuse("material_diffuse");
    const float segment = length / static_cast<float>(partsCount);
    for (int i = 0; i < partsCount; ++i) {
        // Segment centres run from the positive end down and are centred on the root. A length of
        // 10 in 5 parts gives segments of 2 at z 4, 2, 0, -2 and -4.
        const float z = length / 2.0f - segment / 2.0f - static_cast<float>(i) * segment;
        for (const grelt::Entity quad : addSegmentQuads(world, root, materialLib, material)) {
            // Only x takes the segment length, so more parts shorten the quads without changing
            // their other dimensions.
            graph->setScale(quad, glm::vec3(segment, 1.0f, 1.0f));
            graph->setPosition(quad, glm::vec3(0.0f, 0.0f, z));
            if (grelt::RenderPass* pass = firstPassOf(world, quad)) {
                pass->setParam(kDiffuse, colour);
            }
        }
    }
    return root;
}

// Follows mesh, material and current technique to the first pass, and returns null as soon as one
// of them is absent. The pointer refers into the technique's own pass list, so it should be used
// at once and not kept across changes to the material.
grelt::RenderPass* firstPassOf(const grelt::World& world, grelt::Entity quad) {
    grelt::StaticMeshComponentProcessor* meshes = meshesOf(world);
    if (meshes == nullptr || !meshes->has(quad)) {
        return nullptr;
    }
    grelt::Material* material = meshes->getMaterial(quad, 0);
    grelt::Technique* technique = material != nullptr ? material->getCurrentTechnique() : nullptr;
    if (technique == nullptr || technique->passes.empty()) {
        return nullptr;
    }
    return &technique->passes.front();
}

} // namespace zorva
