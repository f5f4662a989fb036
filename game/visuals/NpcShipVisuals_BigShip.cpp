/*
 * Plays the death of a big ship from numbers read once out of its JSON component. The engine
 * events only pause or resume named child effects. START_DYING changes the ship's look and motion,
 * then hands a DyingAnimation to the shared player together with the completion callback. EXPLODE
 * works from the ship's transform at that moment and leaves the rest to world timers. The
 * animation counts down one record per hull point and is finished when no burst is pending or
 * still alive.
 */
#include "game/visuals/NpcShipVisuals_BigShip.h"

#include <memory>
#include <utility>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <json/value.h>

#include "engine/core/Random.h"
#include "engine/core/TimeManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Geometry.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/IDebrisManager.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/visuals/DamagedMaterials.h"
#include "game/visuals/ShipVisualsSupport.h"

namespace zorva {

namespace {

// The died data has no effect key, unlike the dying data, so each died explosion uses this one.
constexpr const char* kDiedExplosion = "data/vfx/explosions/expl_05.vfx";

} // namespace

NpcShipVisuals_BigShip::NpcShipVisuals_BigShip(grelt::World& world, grelt::Entity entity,
                                               const Json::Value& component)
    : m_world(world), m_entity(entity) {
    using namespace ship_visuals;
    // The object check comes first because looking up a key in a JSON value such as an array or a
    // string is an error. The null singleton is static, so the reference stays valid.
    const Json::Value& dying = component.isObject() ? component["dying_data"] : Json::Value::nullSingleton();
    m_dying.initialTimeout = number(dying, "initial_timeout", 0.0f);
    m_dying.torque = number(dying, "torque", 0.0f);
    range(dying, "timeout_between_explosions", m_dying.gapMin, m_dying.gapMax);
    range(dying, "scale_modifier", m_dying.scaleMin, m_dying.scaleMax);
    if (dying.isObject() && dying["vfx_id"].isString()) m_dying.effect = grelt::Id(dying["vfx_id"].asString());
    m_dying.points = points(dying, "points");

    const Json::Value& died = component.isObject() ? component["died_data"] : Json::Value::nullSingleton();
    m_died.debrisSize = number(died, "debris_size", 0.0f);
    m_died.debrisForce = number(died, "debris_force", 0.0f);
    m_died.debrisTorque = number(died, "debris_torque", 0.0f);
    m_died.debrisLifetime = number(died, "debris_lifetime", 0.0f);
    m_died.gap = number(died, "timeout_between_explosions", 0.0f);
    m_died.explosionScale = number(died, "expl_scale", 0.0f);
    m_died.points = points(died, "points");

    const Json::Value& names = component.isObject() ? component["vfx_to_disable"] : Json::Value::nullSingleton();
    // Entries that are not strings are skipped, and the rest keep their order.
    if (names.isArray()) {
        for (const Json::Value& name : names) {
            if (name.isString()) m_effectsToDisable.emplace_back(name.asString());
        }
    }
}

void NpcShipVisuals_BigShip::switchEffects(bool on) {
    for (const grelt::Id name : m_effectsToDisable) {
        // The children are looked up by name on each call, so no child entity is stored here.
        // pauseEffect takes the opposite sense, hence the negation.
        ship_visuals::pauseEffect(m_world, ship_visuals::childNamed(m_world, m_entity, name), !on);
    }
}

// Engine events return from the switch without using onDone. The two death events need a living
// ship; for a dead one skipVisualsEvent takes over the event and its callback.
void NpcShipVisuals_BigShip::onEvent(VisualsEvent event, std::function<void()> onDone) {
    switch (event) {
    case VisualsEvent::ENGINES_ON:
    case VisualsEvent::ENGINES_OFF:
        switchEffects(event == VisualsEvent::ENGINES_ON);
        return;
    case VisualsEvent::START_DYING:
    case VisualsEvent::EXPLODE:
        break;
    }
    grelt::World& world = m_world;
    if (!world.alive(m_entity)) {
        skipVisualsEvent(event, onDone);
        return;
    }
    if (event == VisualsEvent::EXPLODE) {
        explode();
        // Runs while the died explosions are still waiting on their timers, so the caller may
        // remove the ship straight away.
        if (onDone) onDone();
        return;
    }
    switchEffects(false);
    switchToDamagedMaterials(world, m_entity);
    ExplMgr(world).makeGlow(world.sceneGraph().getWorldPosition(m_entity));
    if (ShipMovementComponentProcessor* movement = ship_visuals::movementOf(world, m_entity)) {
        // The axis is random but the strength is not: the impulse always has the length of the
        // torque value. A ship without a movement component skips both the spin and the thrust
        // cut.
        movement->applyLocalTorqueImpulse(m_entity, utils::randomUnitVector() * m_dying.torque);
        movement->setThrust(m_entity, 0.0f);
    }
    ship_visuals::playDying(world, std::make_unique<DyingAnimation>(world, m_dying, m_entity), std::move(onDone));
}

void NpcShipVisuals_BigShip::explode() {
    grelt::World& world = m_world;
    // Taken once, up front, so that all points share one transform and the timers need nothing
    // from the ship.
    const glm::mat4 transform = world.sceneGraph().getWorldTransform(m_entity);
    // The x component stands for the whole scale, so a uniform one is expected: an explosion scale
    // of 4 on a ship scaled by 2 gives 8.
    const float scale = m_died.explosionScale * world.sceneGraph().getLocalScale(m_entity).x;
    float delay = kFirstDiedExplosion;
    for (const glm::vec3& point : m_died.points) {
        // The w of 1 makes the ship's translation apply to the point.
        const glm::vec3 at(transform * glm::vec4(point, 1.0f));
        DebrisMgr(world).spawnDebris(at, m_died.debrisSize, m_died.debrisForce, m_died.debrisTorque,
                                     m_died.debrisLifetime);
        // The explosions outlive the ship: they hold nothing of it, and the
        // world's timers, which they go with, end with the world.
        world.timeManager().addTimer(
            [&world, at, scale] {
                ExplosionBuilder request;
                request.setPosition(at).setScale(scale).setVfxID(kDiedExplosion).setWithGlow();
                ExplMgr(world).makeExplosion(request);
            },
            delay);
        // With a gap of 0.3 the explosions come at 0.01, 0.31 and 0.61 s, while the debris of all
        // points is thrown within this call.
        delay += m_died.gap;
    }
}

NpcShipVisuals_BigShip::DyingAnimation::DyingAnimation(grelt::World& world, const DyingData& data,
                                                       grelt::Entity entity)
    : m_world(world), m_entity(entity) {
    std::vector<float> times;
    float t = data.initialTimeout;
    for (const glm::vec3& point : data.points) {
        Record record;
        record.position = point;
        record.effect = data.effect;
        record.scale = grelt::utils::randFloatRange(data.scaleMin, data.scaleMax);
        m_records.push_back(record);
        times.push_back(t);
        t += grelt::utils::randFloatRange(data.gapMin, data.gapMax);
    }
    ship_visuals::shuffle(times);
    for (std::size_t i = 0; i < m_records.size(); ++i) m_records[i].remaining = times[i];
}

// With no points this is true at once. A burst whose explosion entity stays alive holds the whole
// sequence open.
bool NpcShipVisuals_BigShip::DyingAnimation::isFinished() const {
    for (const Record& record : m_records) {
        if (!record.fired) return false;
        if (m_world.alive(record.explosion)) return false;
    }
    return true;
}

void NpcShipVisuals_BigShip::DyingAnimation::update(float dt) {
    grelt::World& world = m_world;
    for (Record& record : m_records) {
        if (record.fired) continue;
        record.remaining -= dt;
        if (record.remaining > 0.0f) continue;
        // Set before the ship is checked, so that if the ship has gone its remaining points still
        // run out, without explosions, and the animation can finish.
        record.fired = true;
        if (!world.alive(m_entity)) continue;
        auto& graph = world.sceneGraph();
        // Worked out at the moment of the burst, since the ship may have moved and turned since
        // the dying began.
        const glm::vec3 at = ship_visuals::hullPoint(world, m_entity, record.position);
        ExplosionBuilder request;
        request.setPosition(at).setScale(record.scale * graph.getLocalScale(m_entity).x);
        request.vfxId = record.effect;
        record.explosion = ExplMgr(world).makeExplosion(request);
        ship_visuals::playLargeExplosionSound(at);
    }
}

} // namespace zorva
