/*
 * Shows a fighter's engines, its fall and its final explosion, tuned by a few JSON numbers. While
 * it lives, update looks for the heavy flame and pauses it once. START_DYING gives the torque and
 * thrust to DyingAnimation_Fighter, which draws the length and kind of the fall at random,
 * restarts the flame and then pushes the ship each frame. EXPLODE makes the explosion, adds debris
 * if the settings ask for it, and reports done at once.
 */
#include "game/visuals/NpcShipVisuals_Fighter.h"

#include <memory>
#include <utility>

#include <json/value.h>

#include "engine/core/Id.h"
#include "engine/core/Random.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/GameSounds.h"
#include "game/app/Geometry.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/IDebrisManager.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/visuals/ShipVisualsSupport.h"

namespace zorva {

namespace {

const grelt::Id kHeavyFlame("flame_heavy");
// The spin is tuned per frame at 30 frames a second.
constexpr float kTunedFrameRate = 30.0f;

} // namespace

// The debris flag must be a real JSON boolean: a 1 or "true" counts as false. isObject comes first
// because looking up a key is only valid on an object or null.
NpcShipVisuals_Fighter::NpcShipVisuals_Fighter(grelt::World& world, grelt::Entity entity,
                                               const Json::Value& component)
    : m_world(world),
      m_entity(entity),
      m_dieTorque(ship_visuals::number(component, "die_torq", 0.0f)),
      m_dieThrust(ship_visuals::number(component, "die_thrust", 0.0f)),
      m_explosionScale(ship_visuals::number(component, "expl_scale", 1.0f)),
      m_explosionDebris(component.isObject() && component["has_expl_debris"].isBool() &&
                        component["has_expl_debris"].asBool()) {}

void NpcShipVisuals_Fighter::setEnginesEnabled(bool enabled) {
    grelt::World& world = m_world;
    auto& particles = world.vfx();
    for (const char* name : {"ship_engines_left", "ship_engines_right"}) {
        // Looked up on every call, so engines attached later are found too; a missing one is
        // skipped.
        const grelt::Entity engine = ship_visuals::childNamed(world, m_entity, grelt::Id(name));
        if (engine && particles.has(engine)) particles.setVisible(engine, enabled);
    }
}

void NpcShipVisuals_Fighter::update(float) {
    // Stopping after the first find matters: pausing every frame would undo the dying animation,
    // which sets the same flame going.
    if (m_heavyFlame) return;
    grelt::World& world = m_world;
    m_heavyFlame = ship_visuals::childNamed(world, m_entity, kHeavyFlame);
    ship_visuals::pauseEffect(world, m_heavyFlame, true);
}

void NpcShipVisuals_Fighter::onEvent(VisualsEvent event, std::function<void()> onDone) {
    grelt::World& world = m_world;
    if (!world.alive(m_entity)) {
        skipVisualsEvent(event, onDone);
        return;
    }
    if (event == VisualsEvent::START_DYING) {
        ship_visuals::playDying(world,
                                std::make_unique<DyingAnimation_Fighter>(world, m_entity, m_dieTorque, m_dieThrust),
                                std::move(onDone));
        return;
    }
    if (event != VisualsEvent::EXPLODE) {
        skipVisualsEvent(event, onDone);
        return;
    }
    auto& graph = world.sceneGraph();
    const glm::vec3 at = graph.getWorldPosition(m_entity);
    ExplosionBuilder request;
    ExplMgr(world).makeExplosion(request.setPosition(at).setScale(m_explosionScale));
    if (m_explosionDebris) {
        const float size = graph.getLocalScale(m_entity).x;
        const float pattern = grelt::utils::randFloatRange(0.0f, 1.0f);
        const int count = grelt::utils::randIntRange(25, 35);
        IDebrisManager& debris = DebrisMgr(world);
        // Half of the explosions throw 25 to 35 pieces along the ship's heading plus 10 to 15
        // without a direction, 35 to 50 in all. The other half throw only the 25 to 35 undirected
        // ones.
        if (pattern < 0.5f) {
            debris.spawnFighterDebrisDirected(at, size, count, graph.getWorldDirection(m_entity));
            debris.spawnFighterDebris(at, size, grelt::utils::randIntRange(10, 15));
        } else {
            debris.spawnFighterDebris(at, size, count);
        }
    }
    if (onDone) onDone();
}

DyingAnimation_Fighter::DyingAnimation_Fighter(grelt::World& world, grelt::Entity entity, float dieTorque,
                                               float dieThrust)
    : m_remaining(grelt::utils::randFloatRange(0.8f, 1.5f)),
      m_dieTorque(dieTorque),
      m_dieThrust(dieThrust),
      m_world(world),
      m_entity(entity) {
    auto* data = world.findProcessor<DataComponentProcessor>();
    const float immediate = data != nullptr ? data->getFloat(entity, grelt::Id("immediate_die_prob"), 0.4f) : 0.4f;
    // Replaces the length drawn above, by default in about 40 of 100 deaths. It has to come before
    // the sound test below, which reads the final length.
    if (grelt::utils::randFloatRange(0.0f, 1.0f) < immediate) m_remaining = kImmediateDeath;
    ship_visuals::pauseEffect(world, ship_visuals::childNamed(world, entity, kHeavyFlame), false);
    // Even odds between a tumble about one random axis, kept for the whole fall, and a plain roll
    // about the local z axis.
    if (grelt::utils::randFloatRange(0.0f, 1.0f) < 0.5f) {
        m_spinAxis = utils::randomUnitVector();
    } else {
        m_roll = true;
    }
    // A fall of 0.1 s or less makes no sound; the 0.8 to 1.5 s drawn at the start is long enough.
    if (m_remaining > 0.1f && world.alive(entity)) {
        GameSounds::playSound3D("event:/Gameplay/enemy_down", world.sceneGraph().getWorldPosition(entity));
    }
}

void DyingAnimation_Fighter::update(float dt) {
    if (m_finished) return;
    if (ShipMovementComponentProcessor* movement = ship_visuals::movementOf(m_world, m_entity)) {
        const glm::vec3 torque = m_roll ? glm::vec3(0.0f, 0.0f, m_dieTorque) : m_spinAxis * m_dieTorque;
        // An impulse adds up per call, so it is scaled by the frame's length: the factor is 1 at
        // 30 frames a second and 0.5 at 60, the same total each second. The thrust is set, not
        // added, and needs no such factor.
        movement->applyLocalTorqueImpulse(m_entity, torque * (dt * kTunedFrameRate));
        movement->setThrust(m_entity, m_dieThrust);
    }
    // The time runs down even when the ship has no movement component, so the fall always comes to
    // an end.
    m_remaining -= dt;
    if (m_remaining < 0.0f) m_finished = true;
}

} // namespace zorva
