/*
 * Shows a transport's damage as flames and stages its death. The constructor draws the order in
 * which the flames light; the first update finds and pauses them, and every update then lights
 * them by the health it reads. START_DYING hands a four-point chain of explosions to playDying,
 * while EXPLODE throws debris, sets off a blast that does damage and then calls onDone. Other
 * events, and those for an entity no longer alive, go to skipVisualsEvent.
 */
#include "game/visuals/NpcShipVisuals_Transport_1.h"

#include <memory>
#include <string>
#include <utility>

#include "engine/core/Id.h"
#include "engine/core/Random.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/IDebrisManager.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/visuals/ShipVisualsSupport.h"

namespace zorva {

namespace {

constexpr const char* kFlameExplosion = "data/vfx/explosions/expl_flame_01.vfx";
constexpr const char* kDeathExplosion = "data/vfx/explosions/expl_05.vfx";

} // namespace

NpcShipVisuals_Transport_1::NpcShipVisuals_Transport_1(grelt::World& world, grelt::Entity entity)
    : m_world(world), m_entity(entity) {
    // Reorders 0, 1 and 2 in place, so each entry stays a valid index into m_flames and no flame
    // is picked twice.
    ship_visuals::shuffle(m_order);
}

void NpcShipVisuals_Transport_1::update(float) {
    grelt::World& world = m_world;
    if (!m_initialised) {
        // The array counts from 0 and the children from 1: m_flames[0] is "flame_1". This must run
        // only once, since a second pass would pause flames that already burn.
        for (std::size_t i = 0; i < m_flames.size(); ++i) {
            m_flames[i] = ship_visuals::childNamed(world, m_entity, grelt::Id("flame_" + std::to_string(i + 1)));
            ship_visuals::pauseEffect(world, m_flames[i], true);
        }
        m_initialised = true;
    }
    auto* health = world.findProcessor<HealthComponentProcessor>();
    if (health == nullptr || !health->has(m_entity)) return;
    const float h = health->getHealthPercent(m_entity);
    // With m_order {2, 0, 1}, a health of 0.5 lights flame_3 and flame_1, and 0.2 lights flame_2.
    // At exactly 0.33 both tests pass and all three are lit.
    if (h >= 0.33f && h <= 0.66f) {
        ship_visuals::pauseEffect(world, m_flames[static_cast<std::size_t>(m_order[0])], false);
        ship_visuals::pauseEffect(world, m_flames[static_cast<std::size_t>(m_order[1])], false);
    }
    if (h <= 0.33f) ship_visuals::pauseEffect(world, m_flames[static_cast<std::size_t>(m_order[2])], false);
}

void NpcShipVisuals_Transport_1::onEvent(VisualsEvent event, std::function<void()> onDone) {
    grelt::World& world = m_world;
    if (!world.alive(m_entity)) {
        skipVisualsEvent(event, onDone);
        return;
    }
    if (event == VisualsEvent::START_DYING) {
        const std::vector<glm::vec3> points{{0.0f, 0.2f, -0.6f},
                                            {0.23f, 0.1526f, -0.14f},
                                            {-0.3f, 0.1235f, 0.1148f},
                                            {0.0f, 0.0895f, 0.7441f}};
        ship_visuals::playDying(world, std::make_unique<DyingAnimation_Transport1>(world, m_entity, points),
                                std::move(onDone));
        return;
    }
    if (event != VisualsEvent::EXPLODE) {
        skipVisualsEvent(event, onDone);
        return;
    }
    DebrisMgr(world).spawnEntityDebris(m_entity, 1.0f, 0.4f, 0.4f, 60.0f);
    ExplosionBuilder request;
    request.setPosition(world.sceneGraph().getWorldPosition(m_entity))
        .setVfxID(kDeathExplosion)
        .setScale(30.0f)
        .setWithGlow();
    request.tags = {NPC_TEAM_PLAYER};
    request.damageRadius = kExplosionRadius;
    request.damage = kExplosionDamage;
    ExplMgr(world).makeExplosion(request);
    if (onDone) onDone();
}

DyingAnimation_Transport1::DyingAnimation_Transport1(grelt::World& world, grelt::Entity entity,
                                                     const std::vector<glm::vec3>& points)
    : DyingAnimation_BigShip(world, entity, points, kFlameExplosion, 10.0f, 0.0f) {
    // The low bit of the draw picks the sign, and glm::vec3(s) puts the value on all three local
    // axes: (20, 20, 20) or (-20, -20, -20). It is one impulse given at construction, so it is not
    // scaled by a frame time.
    const float s = ((grelt::utils::rand() & 1) != 0 ? 1.0f : -1.0f) * 20.0f;
    if (ShipMovementComponentProcessor* movement = ship_visuals::movementOf(world, entity)) {
        movement->applyLocalTorqueImpulse(entity, glm::vec3(s));
    }
}

} // namespace zorva
