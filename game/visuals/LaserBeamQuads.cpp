/*
 * Draws a laser beam as a row of equal segments of quads under one root entity. A change of length
 * lays the quads out again in the root's own frame, while aiming moves only the root. Texture and
 * shader values go to the first render pass of each quad. The muzzle effect is an entity apart,
 * which follows the beam's origin but not its direction, so the destructor has to remove both.
 */
#include "game/visuals/LaserBeamQuads.h"

#include <memory>

#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/render/RenderPass.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TextureHolder.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Geometry.h"
#include "game/visuals/QuadBuilders.h"

namespace zorva {

namespace {

// How far ahead of the origin the beam looks when it is turned.
constexpr float kLookAhead = 10.0f;

// The cast must match the requested enum value. A null result passes through it, and the callers
// test for that.
grelt::SceneGraphComponentProcessor* beamSceneGraphOf(const grelt::World& world) {
    return static_cast<grelt::SceneGraphComponentProcessor*>(world.builtin(grelt::BuiltinProcessor::SceneGraph));
}

} // namespace

LaserBeamQuads::LaserBeamQuads(grelt::World& world, int segmentCount, const grelt::Id& materialLib,
                               const grelt::Id& material, float length, float width)
    : m_world(world), m_length(length), m_segmentCount(segmentCount), m_width(width) {
    m_root = m_world.spawn();
    for (int segment = 0; segment < segmentCount; ++segment) {
        // The quads are stored segment by segment, an order layOut relies on to tell which segment
        // a quad belongs to.
        for (const grelt::Entity quad : addSegmentQuads(m_world, m_root, materialLib, material)) {
            m_quads.push_back(quad);
        }
    }
    layOut();
}

// The world may have destroyed either entity already, hence the tests.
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
    // Must equal the number of quads addSegmentQuads returns: i / 3 puts quads 0 to 2 in segment 0
    // and 3 to 5 in segment 1.
    constexpr std::size_t perSegment = 3;
    for (std::size_t i = 0; i < m_quads.size(); ++i) {
        if (!m_world.alive(m_quads[i])) {
            continue;
        }
        const float segment = static_cast<float>(i / perSegment);
        // The beam runs along the root's negative z, and the half centres each quad in its
        // segment: a length of 12 in 4 segments gives centres at -1.5, -4.5, -7.5 and -10.5.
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
        // Only the line of direction matters, not its length, but it must not be zero, or the
        // look-at point would fall on the origin.
        sceneGraph->setOrientation(m_root, utils::createLookAt(origin, origin + kLookAhead * direction, up));
        sceneGraph->setPosition(m_root, origin);
    }
    if (m_world.alive(m_muzzle)) {
        sceneGraph->setPosition(m_muzzle, origin);
    }
}

// A new effect gets a fresh entity, which takes the beam's origin only at the next setTransform,
// so that call has to follow. Setting the same effect again leaves the running one undisturbed.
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
    grelt::ResourceManager* resources = grelt::ResourceManager::installed();
    const auto* loaded = resources != nullptr ? static_cast<const grelt::Texture*>(resources->getResource(texture))
                                              : nullptr;
    // Nothing is remembered for later: a call made before the texture is loaded has to be
    // repeated.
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

// The lambda captures nothing, so the factory can be kept and called for different worlds; each
// world must outlive the beams made in it, whose destructor still uses it.
LaserBeam::Factory laserBeamQuadsFactory() {
    return [](grelt::World& world, int segmentCount, const grelt::Id& materialLib, const grelt::Id& material,
              float length, float width) -> std::unique_ptr<LaserBeam> {
        return std::make_unique<LaserBeamQuads>(world, segmentCount, materialLib, material, length, width);
    };
}

} // namespace zorva
