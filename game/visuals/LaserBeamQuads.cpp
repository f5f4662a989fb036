#include "game/visuals/LaserBeamQuads.h"

#include <memory>

#include "engine/controller/EngineController.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/render/Material.h"
#include "engine/resources/MaterialLib.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TextureHolder.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Geometry.h"

namespace zorva {

namespace {

// How far ahead of the origin the beam looks when it is turned.
constexpr float kLookAhead = 10.0f;
// Roll of the three quads of a segment about its axis.
constexpr float kQuadRolls[] = {0.0f, -45.0f, 45.0f};

grelt::SceneGraphComponentProcessor* beamSceneGraphOf(const grelt::World& world) {
    return static_cast<grelt::SceneGraphComponentProcessor*>(world.builtin(grelt::BuiltinProcessor::SceneGraph));
}

grelt::StaticMeshComponentProcessor* beamMeshesOf(const grelt::World& world) {
    return static_cast<grelt::StaticMeshComponentProcessor*>(world.builtin(grelt::BuiltinProcessor::StaticMesh));
}

grelt::ResourceManager* beamResources() { return grelt::ResourceManager::installed(); }

// The first pass of the quad's current technique, where the beam keeps its
// texture and shader parameters; null when the quad has no drawable
// material.
grelt::RenderPass* firstPassOf(const grelt::World& world, grelt::Entity quad) {
    grelt::StaticMeshComponentProcessor* meshes = beamMeshesOf(world);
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

// Gives the entity the unit quad mesh with the library's material on every
// part; a library or material that is not loaded leaves the mesh's own.
void setupQuadWithMaterial(grelt::World& world, grelt::Entity entity, const grelt::Id& library,
                           const grelt::Id& material) {
    grelt::StaticMeshComponentProcessor* meshes = beamMeshesOf(world);
    if (meshes == nullptr) {
        return;
    }
    meshes->add(entity, grelt::Id(kBeamQuadMesh));
    grelt::ResourceManager* resources = beamResources();
    const auto* lib = resources != nullptr ? static_cast<const grelt::MaterialLib*>(resources->getResource(library))
                                           : nullptr;
    const grelt::Material* found = lib != nullptr ? lib->getMaterial(material) : nullptr;
    if (found != nullptr && meshes->has(entity)) {
        meshes->setMaterial(entity, *found);
    }
}

} // namespace

LaserBeamQuads::LaserBeamQuads(grelt::World& world, int segmentCount, const grelt::Id& materialLib,
                               const grelt::Id& material, float length, float width)
    : m_world(world), m_length(length), m_segmentCount(segmentCount), m_width(width) {
    m_root = m_world.spawn();
    grelt::SceneGraphComponentProcessor* sceneGraph = beamSceneGraphOf(m_world);
    grelt::StaticMeshComponentProcessor* meshes = beamMeshesOf(m_world);
    for (int segment = 0; segment < segmentCount; ++segment) {
        for (float roll : kQuadRolls) {
            const grelt::Entity quad = m_world.spawn();
            setupQuadWithMaterial(m_world, quad, materialLib, material);
            if (sceneGraph != nullptr) {
                // The quad's X runs along the beam, its Y across.
                sceneGraph->rotatePitch(quad, -90.0f);
                sceneGraph->rotateYaw(quad, 90.0f);
                if (roll != 0.0f) {
                    sceneGraph->rotateRoll(quad, roll);
                }
                sceneGraph->attachChild(m_root, quad);
            }
            // A beam's bounds are its length, not the unit quad's.
            if (meshes != nullptr && meshes->has(quad)) {
                meshes->disableFrustumCulling(quad, true);
            }
            m_quads.push_back(quad);
        }
    }
    layOut();
}

LaserBeamQuads::~LaserBeamQuads() {
    if (m_world.alive(m_root)) {
        m_world.destroyWithChildren(m_root);
    }
    if (m_world.alive(m_muzzle)) {
        m_world.destroyWithChildren(m_muzzle);
    }
}

void LaserBeamQuads::layOut() {
    grelt::SceneGraphComponentProcessor* sceneGraph = beamSceneGraphOf(m_world);
    if (sceneGraph == nullptr || m_segmentCount < 1) {
        return;
    }
    const float segmentLength = m_length / static_cast<float>(m_segmentCount);
    const std::size_t perSegment = std::size(kQuadRolls);
    for (std::size_t i = 0; i < m_quads.size(); ++i) {
        if (!m_world.alive(m_quads[i])) {
            continue;
        }
        const float segment = static_cast<float>(i / perSegment);
        sceneGraph->setPosition(m_quads[i], glm::vec3(0.0f, 0.0f, -(segment + 0.5f) * segmentLength));
        sceneGraph->setScale(m_quads[i], glm::vec3(segmentLength, m_width, 1.0f));
    }
}

void LaserBeamQuads::setLength(float length) {
    if (length == m_length) {
        return;
    }
    m_length = length;
    layOut();
}

void LaserBeamQuads::setTransform(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& up) {
    grelt::SceneGraphComponentProcessor* sceneGraph = beamSceneGraphOf(m_world);
    if (sceneGraph == nullptr) {
        return;
    }
    if (m_world.alive(m_root)) {
        sceneGraph->setOrientation(m_root, utils::createLookAt(origin, origin + kLookAhead * direction, up));
        sceneGraph->setPosition(m_root, origin);
    }
    if (m_world.alive(m_muzzle)) {
        sceneGraph->setPosition(m_muzzle, origin);
    }
}

void LaserBeamQuads::setMuzzleVfx(const grelt::Id& effect) {
    if (effect == m_muzzleEffect) {
        return;
    }
    m_muzzleEffect = effect;
    if (m_world.alive(m_muzzle)) {
        m_world.destroyWithChildren(m_muzzle);
    }
    m_muzzle = m_world.spawn();
    if (auto* particles = static_cast<grelt::ParticleSystemComponentProcessor*>(
            m_world.builtin(grelt::BuiltinProcessor::ParticleSystem))) {
        particles->addWithResource(m_muzzle, effect);
    }
}

void LaserBeamQuads::setTexture(const grelt::Id& texture) {
    grelt::ResourceManager* resources = beamResources();
    const auto* loaded = resources != nullptr ? static_cast<const grelt::Texture*>(resources->getResource(texture))
                                              : nullptr;
    if (loaded == nullptr) {
        return;
    }
    static const grelt::Id kDiffuseMap("diffuseMap");
    for (grelt::Entity quad : m_quads) {
        if (grelt::RenderPass* pass = firstPassOf(m_world, quad)) {
            pass->setParam(kDiffuseMap, loaded->handle);
        }
    }
}

void LaserBeamQuads::setEffectParams(float force, float xTextureScale) {
    // A firing weapon sets these every frame, mostly to what they already
    // are: the quads' passes are only touched on a change.
    if (m_effectParamsSet && force == m_force && xTextureScale == m_textureScale) {
        return;
    }
    m_effectParamsSet = true;
    m_force = force;
    m_textureScale = xTextureScale;
    static const grelt::Id kForce("u_force");
    static const grelt::Id kTextureScale("u_xTextureScale");
    for (grelt::Entity quad : m_quads) {
        if (grelt::RenderPass* pass = firstPassOf(m_world, quad)) {
            pass->setParam(kForce, force);
            pass->setParam(kTextureScale, xTextureScale);
        }
    }
}

LaserBeam::Factory laserBeamQuadsFactory() {
    return [](grelt::World& world, int segmentCount, const grelt::Id& materialLib, const grelt::Id& material,
              float length, float width) -> std::unique_ptr<LaserBeam> {
        return std::make_unique<LaserBeamQuads>(world, segmentCount, materialLib, material, length, width);
    };
}

} // namespace zorva
