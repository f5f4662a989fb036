/*
 * Plays a death from a timetable fixed in the constructor, which turns each hull point into a
 * record with its own firing time. update counts the records down, spawns an explosion for each
 * one due and follows the spawned effects until they are gone.
 */
#include "game/visuals/DyingAnimation_BigShip.h"

#include <algorithm>

#include "engine/core/Id.h"
#include "engine/core/Random.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "game/visuals/DamagedMaterials.h"
#include "game/visuals/ShipVisualsSupport.h"

namespace zorva {

DyingAnimation_BigShip::DyingAnimation_BigShip(grelt::World& world, grelt::Entity entity,
                                               const std::vector<glm::vec3>& points, const std::string& effectPath,
                                               float explosionScale, float startDelay)
    : m_effectPath(effectPath), m_entity(entity), m_world(world) {
    if (m_world.alive(entity)) {
        switchToDamagedMaterials(m_world, entity);
        ExplMgr(m_world).makeGlow(m_world.sceneGraph().getWorldPosition(entity));
    }
    float t = startDelay;
    // t runs on from point to point: a start delay of 0.8 with draws of 0.6 and 0.7 gives firing
    // times of 1.4 and 2.1.
    for (const glm::vec3& point : points) {
        ExplosionPoint record;
        record.position = point;
        record.scale = explosionScale + grelt::utils::randFloatRange(1.0f, 4.0f);
        t += grelt::utils::randFloatRange(0.5f, 0.8f);
        record.remaining = t;
        m_points.push_back(record);
    }
    m_finished = m_points.empty();
}

void DyingAnimation_BigShip::update(float dt) {
    if (m_finished) return;
    const bool burning = m_sinceLastFired >= 0.0f;
    bool fired = false;
    for (ExplosionPoint& point : m_points) {
        if (point.fired) continue;
        point.remaining -= dt;
        if (point.remaining > 0.0f) continue;
        point.fired = true;
        fired = true;
        // The point already counts as fired, so a ship that is gone still lets the timetable run
        // out and the animation end.
        if (!m_world.alive(m_entity)) continue;
        const glm::vec3 at = ship_visuals::hullPoint(m_world, m_entity, point.position);
        ExplosionBuilder request;
        request.setPosition(at).setScale(point.scale);
        request.vfxId = grelt::Id(m_effectPath);
        m_spawned.push_back(ExplMgr(m_world).makeExplosion(request));
        ship_visuals::playLargeExplosionSound(at);
    }
    // An empty list counts as burnt out only after something was spawned; otherwise the wait for
    // the first point would end the animation.
    if (!m_spawned.empty()) {
        const auto gone = [this](grelt::Entity effect) { return !m_world.alive(effect); };
        m_spawned.erase(std::remove_if(m_spawned.begin(), m_spawned.end(), gone), m_spawned.end());
        if (m_spawned.empty()) m_finished = true;
    }
    const bool allFired = std::all_of(m_points.begin(), m_points.end(), [](const ExplosionPoint& p) { return p.fired; });
    if (allFired) {
        // Restarts at 0 in the update that fires the last point and adds dt only from the next one
        // on.
        m_sinceLastFired = fired || !burning ? 0.0f : m_sinceLastFired + dt;
        if (m_sinceLastFired >= kLongestBurn) m_finished = true;
    }
}

} // namespace zorva
