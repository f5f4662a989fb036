/*
 * Plays a flame boss's life and death from a set of look numbers, which a derived boss can replace
 * through the protected constructor. During life, update finds the flame child and pauses it.
 * START_DYING passes the ship and the look to DyingAnimation_Boss4, which lets the flame run again
 * and pushes the hull until its time is up. EXPLODE scales debris and explosion by the ship's
 * size.
 */
#include "game/visuals/NpcShipVisuals_Boss4_cold.h"

#include <memory>
#include <utility>

#include "engine/core/Id.h"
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

const grelt::Id kFlameBossFlame("flame_heavy");
constexpr int kFlameBossExplosionFlashes = 3;

} // namespace

// The values are matched to FlameBossLook by position, so the order of its fields matters. A ship
// of scale 70 gets debris of scale 2 and an explosion of scale 35.
const FlameBossLook NpcShipVisuals_Boss4_cold::kLook{1.0f / 35.0f, 0.05f, 0.01f, 200.0f, 0.5f, 10.0f, 5.0f};

NpcShipVisuals_Boss4_cold::NpcShipVisuals_Boss4_cold(grelt::World& world, grelt::Entity ship)
    : NpcShipVisuals_Boss4_cold(world, ship, kLook) {}

NpcShipVisuals_Boss4_cold::NpcShipVisuals_Boss4_cold(grelt::World& world, grelt::Entity ship, const FlameBossLook& look)
    : m_world(world), m_ship(ship), m_look(look) {}

void NpcShipVisuals_Boss4_cold::update(float) {
    // Once the flame is found it is never paused again from here, so the dying animation can
    // restart it without update stopping it.
    if (m_flame) return;
    grelt::World& world = m_world;
    m_flame = ship_visuals::childNamed(world, m_ship, kFlameBossFlame);
    ship_visuals::pauseEffect(world, m_flame, true);
}

void NpcShipVisuals_Boss4_cold::onEvent(VisualsEvent event, std::function<void()> onDone) {
    grelt::World& world = m_world;
    // Tested before the kinds of event, since both the animation and the explosion work from a
    // live ship.
    if (!world.alive(m_ship)) {
        skipVisualsEvent(event, onDone);
        return;
    }
    if (event == VisualsEvent::START_DYING) {
        ship_visuals::playDying(world, std::make_unique<DyingAnimation_Boss4>(world, m_ship, m_look),
                                std::move(onDone));
        return;
    }
    if (event != VisualsEvent::EXPLODE) {
        skipVisualsEvent(event, onDone);
        return;
    }
    auto& graph = world.sceneGraph();
    const glm::vec3 at = graph.getWorldPosition(m_ship);
    const float size = graph.getLocalScale(m_ship).x;
    DebrisMgr(world).spawnEntityDebris(m_ship, size * m_look.debrisScalePerShipScale, m_look.debrisSpeed,
                                        m_look.debrisSpin, m_look.debrisLifetime);
    ExplosionManager& explosions = ExplMgr(world);
    ExplosionBuilder request;
    explosions.makeExplosion(
        request.setPosition(at).setVfxID(kExplosionEffect).setScale(size * m_look.explosionScalePerShipScale));
    for (int i = 0; i < kFlameBossExplosionFlashes; ++i) explosions.makeGlow(at);
    if (onDone) onDone();
}

DyingAnimation_Boss4::DyingAnimation_Boss4(grelt::World& world, grelt::Entity ship, const FlameBossLook& look)
    : m_world(world), m_ship(ship), m_look(look) {
    ship_visuals::pauseEffect(world, ship_visuals::childNamed(world, ship, kFlameBossFlame), false);
    m_spinAxis = utils::randomUnitVector();
    // The materials and the glow need a live ship; the spin axis above is drawn either way.
    if (!world.alive(ship)) return;
    switchToDamagedMaterials(world, ship);
    ExplMgr(world).makeGlow(world.sceneGraph().getWorldPosition(ship));
}

void DyingAnimation_Boss4::update(float dt) {
    if (ShipMovementComponentProcessor* movement = ship_visuals::movementOf(m_world, m_ship)) {
        movement->applyLocalTorque(m_ship, m_spinAxis * m_look.dyingTorque);
        movement->setThrust(m_ship, m_look.dyingThrust);
    }
    // Counted down even without a movement component, so the animation still ends. The test is
    // strict: steps of 0.5 s reach exactly 0 on the fifth update and finish on the sixth.
    m_remaining -= dt;
    if (m_remaining < 0.0f) m_finished = true;
}

} // namespace zorva
