/*
 * Shows the sun's glare with two quads that float a fixed distance from the camera in the sun's
 * direction. The constructor makes and colours them; each update then moves and turns them with
 * the camera, measures how far they appear from the middle of the screen and derives scale and
 * opacity from that. sunDirectionOf supplies the direction update expects, and writeColours
 * carries the stored colours into the quads' materials.
 */
#include "game/visuals/SunFlare.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <glm/geometric.hpp>

#include "engine/core/Id.h"
#include "engine/render/RenderPass.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "engine/world/WorldRenderingParams.h"
#include "game/visuals/QuadBuilders.h"
#include "game/visuals/SceneVisualTable.h"

namespace zorva {

namespace {

// How far from the camera the quads float toward the sun.
constexpr float kDistance = 30.0f;

grelt::Entity makeFlareQuad(grelt::World& world, const std::string& material) {
    const grelt::Entity quad = world.spawn();
    setupQuadWithMaterial(world, quad, grelt::Id(SunFlare::kMaterialLib), grelt::Id(material));
    // The mesh component may be absent even after the setup, so it is checked before culling is
    // switched off.
    if (world.staticMesh().has(quad)) {
        world.staticMesh().disableFrustumCulling(quad, true);
    }
    return quad;
}

} // namespace

std::optional<glm::vec3> sunDirectionOf(grelt::World& world) {
    const grelt::Light* sun = world.getRenderingParams().getLightByName(grelt::Id("sun_light"));
    if (sun == nullptr) return std::nullopt;
    const float length = glm::length(sun->direction);
    // The light's direction points away from the sun, hence the minus; the length test keeps a
    // zero direction from being divided by zero.
    return length > 0.0f ? -sun->direction / length : glm::vec3(0.0f);
}

SunFlare::Settings SunFlare::Settings::read(const SceneVisualTable& table) {
    Settings settings;
    settings.flare1Material = table.text("flare1MaterialName");
    settings.flare2Material = table.text("flare2MaterialName");
    settings.flare1Color = table.vec3("flare1Color");
    settings.flare2Color = table.vec3("flare2Color");
    settings.alphaBase = table.number("alphaBase");
    settings.flare1ScaleCoeff = table.vec2("flare1ScaleCoeff");
    settings.flare2ScaleCoeff = table.vec2("flare2ScaleCoeff");
    return settings;
}

SunFlare::SunFlare(grelt::World& world, const Settings& settings)
    : m_world(world),
      m_colour1(settings.flare1Color, 1.0f),
      m_colour2(settings.flare2Color, 1.0f),
      m_scale1(settings.flare1ScaleCoeff),
      m_scale2(settings.flare2ScaleCoeff),
      m_alphaBase(settings.alphaBase) {
    m_quad1 = makeFlareQuad(world, settings.flare1Material);
    m_quad2 = makeFlareQuad(world, settings.flare2Material);
    // Alpha is still 1 here; the first update that finds a camera replaces it with the
    // distance-based value.
    writeColours();
}

SunFlare::~SunFlare() {
    for (const grelt::Entity quad : {m_quad1, m_quad2}) {
        if (m_world.alive(quad)) {
            m_world.destroyWithChildren(quad);
        }
    }
}

void SunFlare::update(const glm::vec3& sunDirection) {
    const std::shared_ptr<grelt::Camera> camera = m_world.getCamera();
    if (!camera || !m_world.alive(m_quad1) || !m_world.alive(m_quad2)) {
        return;
    }
    auto& graph = m_world.sceneGraph();
    const glm::vec3 at = camera->getPosition() + kDistance * sunDirection;
    for (const grelt::Entity quad : {m_quad1, m_quad2}) {
        graph.setOrientation(quad, camera->getOrientation());
        graph.setPosition(quad, at);
    }
    // Both quads stand at the same spot, so one measurement serves both; it has to follow the
    // placing above, or it would use the previous frame's position.
    const glm::vec3 onScreen = camera->worldToScreenPoint(graph.getWorldPosition(m_quad1));
    const glm::vec2 centre = grelt::Camera::getScreenSize() * 0.5f;
    const float d = std::max(glm::distance(glm::vec2(onScreen), centre), kMinDistance);
    // Size falls with the square root of the distance, opacity with the distance itself. With
    // m_alphaBase 80, a sun at the centre counts as 160 pixels away and gives alphas of 0.5 and 1;
    // at 640 pixels the scale is half as large and the alphas are 0.125 and 0.25.
    const float k = 1.0f / std::sqrt(d);
    graph.setScale(m_quad1, glm::vec3(m_scale1 * k, 1.0f));
    graph.setScale(m_quad2, glm::vec3(m_scale2 * k, 1.0f));
    m_colour1.a = m_alphaBase / d;
    m_colour2.a = 2.0f * m_alphaBase / d;
    writeColours();
}

void SunFlare::writeColours() {
    static const grelt::Id kDiffuse("material_diffuse");
    if (grelt::RenderPass* pass = firstPassOf(m_world, m_quad1)) {
        pass->setParam(kDiffuse, m_colour1);
    }
    if (grelt::RenderPass* pass = firstPassOf(m_world, m_quad2)) {
        pass->setParam(kDiffuse, m_colour2);
    }
}

} // namespace zorva
