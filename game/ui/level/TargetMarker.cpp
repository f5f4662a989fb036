/*
 * Marks the battle target with two things in screen space: a sprite at the aim point and a health
 * bar at the target's own projected position. setTarget is the per-frame step that places both,
 * while setLocked sets the sprite's colour and size from the lock and from the reach stored by
 * setInReach. The marker entity is spawned in the constructor and destroyed with this object, so
 * the world must outlive it.
 */
#include "game/ui/level/TargetMarker.h"

#include <limits>

#include "engine/controller/EngineController.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GlobalIds.h"
#include "game/app/SpriteUtils.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "game/ui/level/EntityIndicators.h"

namespace zorva {

TargetMarker::TargetMarker(grelt::World& world, const glm::vec2& areaSize, float healthBarFactor, float normalFactor,
                           float lockedFactor)
    : m_world(world),
      m_healthBar(world, EntityIndicators::markWidth(healthBarFactor, areaSize.x, kBarMinPoints)), m_area(areaSize),
      m_normalFactor(normalFactor), m_lockedFactor(lockedFactor) {
    auto& sprites = world.sprite2d<grelt::Sprite2DComponentProcessor>();
    m_marker = world.spawn();
    sprites.add(m_marker, grelt::Id(kMarkerTexture));
    sprites.setAnchorPoint(m_marker, glm::vec2(0.5f));
    utils::setSpriteWidthKeepAspect(world, m_marker,
                                    EntityIndicators::markWidth(m_normalFactor, m_area.x, kMarkerMinPoints));
}

TargetMarker::~TargetMarker() {
    // The world may have removed the marker already, so it is destroyed only while still alive.
    if (m_world.alive(m_marker)) m_world.destroyWithChildren(m_marker);
}

bool TargetMarker::setTarget(grelt::Entity target) {
    if (m_world.getCamera() == nullptr) return false;
    const grelt::Camera& camera = *m_world.getCamera();
    const glm::vec2 screen = grelt::svc().getScreenSize();
    auto& graph = m_world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    auto& sprites = m_world.sprite2d<grelt::Sprite2DComponentProcessor>();
    // The whole screen is the ellipse here: a target anywhere in view is
    // marked where it is.
    const EntityIndicators::Projection projection = EntityIndicators::project(
        camera, screen, glm::vec2(std::numeric_limits<float>::max()), graph.getWorldPosition(target));
    // Visibility follows the target's own position, not the aim point, so a lead point inside the
    // screen does not keep the marker up.
    if (!projection.onScreen) {
        m_healthBar.setVisible(false);
        sprites.setVisible(m_marker, false);
        return false;
    }
    m_healthBar.setVisible(true);
    const auto* health = m_world.findProcessor<HealthComponentProcessor>();
    // Without a health processor the bar reads empty.
    m_healthBar.setHealth(health != nullptr ? health->getHealthPercent(target) : 0.0f);
    const grelt::Entity bar = m_healthBar.background();
    const glm::vec2 barSize = sprites.getSize(bar);
    graph.setPosition(bar, glm::vec3(projection.position, 0.0f));
    // Shifts the bar left by half its width to centre it: a bar 60 wide moves 30 to the left. The
    // other axis moves by one bar height.
    graph.translate(bar, glm::vec3(-0.5f * barSize.x, barSize.y, 0.0f));

    // The player is looked up by name once and kept until that entity dies; then the next call
    // searches again.
    if (!m_world.alive(m_player)) m_player = graph.getByName(ENTITY_NAME_PLAYER);
    const auto* weapons = m_world.findProcessor<WeaponComponentProcessor>();
    // With no armed player there is no aim point to compute, so just the bar is placed; the target
    // still counts as shown.
    if (weapons == nullptr || !m_world.alive(m_player) || !weapons->has(m_player)) return true;
    const glm::vec3 lead = camera.worldToScreenPoint(weapons->getAimPoint(m_player, target));
    // The camera's y runs the other way from the sprites' y: on a screen 1080 high, a lead y of
    // 300 becomes 780.
    graph.setPosition(m_marker, glm::vec3(lead.x, screen.y - lead.y, 0.0f));
    sprites.setVisible(m_marker, true);
    return true;
}

void TargetMarker::setVisible(bool visible) {
    m_world.sprite2d<grelt::Sprite2DComponentProcessor>().setVisible(m_marker, visible);
    m_healthBar.setVisible(visible);
}

void TargetMarker::setLocked(bool locked) {
    auto& sprites = m_world.sprite2d<grelt::Sprite2DComponentProcessor>();
    // Reach is read here and nowhere else, so a change of reach shows once setLocked runs, even if
    // the lock stays the same.
    const float alpha = m_inReach ? 1.0f : kBeyondReachAlpha;
    sprites.setDiffuseColor(m_marker, locked ? glm::vec4(1.0f, 0.0f, 0.0f, alpha) : glm::vec4(1.0f, 1.0f, 1.0f, alpha));
    utils::setSpriteWidthKeepAspect(m_world, m_marker,
                                    locked ? EntityIndicators::markWidth(m_lockedFactor, m_area.x, kLockedMinPoints)
                                           : EntityIndicators::markWidth(m_normalFactor, m_area.x, kMarkerMinPoints));
    m_locked = locked;
}

float TargetMarker::getHalfWidth() const {
    return 0.5f * m_world.sprite2d<grelt::Sprite2DComponentProcessor>().getWidth(m_marker);
}

// Leaves out the minimum widths that markWidth is given, so the drawn size does not widen the
// lock. With an area 400 wide and a factor of 0.1 it gives 20.
float TargetMarker::getLockHalfWidth() const { return 0.5f * m_area.x * (m_locked ? m_lockedFactor : m_normalFactor); }

glm::vec2 TargetMarker::getMarkerPosition() const {
    const glm::vec3 p = m_world.sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(m_marker);
    return glm::vec2(p.x, p.y);
}

} // namespace zorva
