/*
 * Answers the loss of a boss's weapons, and its death, with explosions that carry damage and with
 * fires attached to what remains. Bus events lead to the two destroyed handlers, while onEvent
 * serves the dying and explode requests. The handlers and the explosion take their sizes from
 * shipScale and build their requests through hurtingExplosion. Later bursts are put on the world's
 * time manager with copied values, so they do not need this object.
 */
#include "game/visuals/NpcShipVisuals_Boss2.h"

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/BoundingSphere.h"
#include "engine/core/Random.h"
#include "engine/core/TimeManager.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/gameplay/ExplosionBuilder.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/IDebrisManager.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "game/visuals/DyingAnimation_Boss2.h"
#include "game/visuals/ShipVisualsSupport.h"

namespace zorva {

namespace {

constexpr grelt::Id kPlayerSide{"NPC_TEAM_PLAYER"};

// The damage is the same for every burst; callers vary only the effect, its scale and the damage
// radius.
ExplosionBuilder hurtingExplosion(const glm::vec3& at, const char* effect, float scale, float radius) {
    ExplosionBuilder request;
    request.setPosition(at).setVfxID(effect).setScale(scale);
    request.tags = {kPlayerSide};
    request.damageRadius = radius;
    request.damage = NpcShipVisuals_Boss2::kDamage;
    return request;
}

// A burning effect kept on the parent, at `localPosition` in its frame.
void attachFire(grelt::World& world, grelt::Entity parent, const char* effect, const glm::vec3& localPosition,
                float scale) {
    // Tested before the spawn, so a vanished parent does not leave a stray fire entity in the
    // world.
    if (!world.alive(parent)) {
        return;
    }
    const grelt::Entity fire = world.spawn();
    world.vfx().addWithResource(fire, grelt::Id(effect));
    auto& sceneGraph = world.sceneGraph();
    sceneGraph.setScale(fire, scale);
    sceneGraph.setPosition(fire, localPosition);
    sceneGraph.attachChild(parent, fire);
}

} // namespace

NpcShipVisuals_Boss2::NpcShipVisuals_Boss2(grelt::World& world, grelt::Entity ship) : m_world(world), m_ship(ship) {
    m_turretDestroyed = subscribe(this, &NpcShipVisuals_Boss2::onTurretDestroyed);
    m_launchersDestroyed = subscribe(this, &NpcShipVisuals_Boss2::onMissileLauncherDestroyed);
}

NpcShipVisuals_Boss2::~NpcShipVisuals_Boss2() = default;

float NpcShipVisuals_Boss2::shipScale() const {
    const grelt::World* world = &m_world;
    // A dead ship reads as scale 0, so the weapon handlers can reject it and an unusable scale
    // with one test.
    return world->alive(m_ship) ? world->sceneGraph().getLocalScale(m_ship).x : 0.0f;
}

void NpcShipVisuals_Boss2::onTurretDestroyed(const events::Boss_2_TurretDestroyed& event) {
    grelt::World* world = &m_world;
    const float s = shipScale();
    // The event reaches every listener, so the ship is compared first. The turret must still be
    // alive because its position is read below, and s must be positive because it divides the
    // fire's scale.
    if (event.shipEntity != m_ship || s <= 0.0f || !world->alive(event.turretEntity)) {
        return;
    }
    auto& sceneGraph = world->sceneGraph();
    ExplMgr(*world).makeExplosion(
        hurtingExplosion(sceneGraph.getWorldPosition(event.turretEntity), kExplosion, s / 15.0f, s / 9.0f));
    // Dividing by s offsets the hull's own scale: at s = 20 the fire's local scale is 0.2, and 20
    // * 0.2 is 4 again for any ship size.
    attachFire(*world, m_ship, kTurretFire, sceneGraph.getLocalPosition(event.turretEntity), 4.0f / s);
}

void NpcShipVisuals_Boss2::onMissileLauncherDestroyed(const events::Boss_3_MissileLauncherGroupDestroyed& event) {
    grelt::World* world = &m_world;
    const float s = shipScale();
    if (s <= 0.0f) {
        return;
    }
    float delay = 0.1f;
    for (const grelt::Entity launcher : event.launchers) {
        // A launcher already gone is passed over without using up a delay, so the rest keep their
        // spacing.
        if (!world->alive(launcher)) {
            continue;
        }
        const glm::vec3 at = world->sceneGraph().getWorldPosition(launcher);
        const float scale = s / grelt::utils::randFloatRange(21.0f, 23.0f);
        const float radius = s / 10.0f;
        // Position and sizes are fixed now, so the burst still happens if the launcher vanishes
        // before its turn. At s = 46 the scale falls between 2 and about 2.19 and the radius is
        // 4.6. With a drawn step of 0.3 the first two bursts come at 0.1 and 0.4 s.
        world->timeManager().addTimer(
            [world, launcher, at, scale, radius] {
                ExplMgr(*world).makeExplosion(hurtingExplosion(at, kFlameExplosion, scale, radius));
                attachFire(*world, launcher, kLauncherFire, glm::vec3(0.0f), 1.0f);
            },
            delay);
        delay += grelt::utils::randFloatRange(0.25f, 0.5f);
    }
}

void NpcShipVisuals_Boss2::onEvent(VisualsEvent event, std::function<void()> onDone) {
    grelt::World* world = &m_world;
    if (event == VisualsEvent::START_DYING) {
        if (!world->alive(m_ship)) {
            skipVisualsEvent(event, onDone);
            return;
        }
        ship_visuals::playDying(*world, std::make_unique<DyingAnimation_Boss2>(*world, m_ship), std::move(onDone));
        return;
    }
    if (event != VisualsEvent::EXPLODE) {
        return;
    }
    if (!world->alive(m_ship)) {
        skipVisualsEvent(event, onDone);
        return;
    }
    const float s = shipScale();
    auto& sceneGraph = world->sceneGraph();
    const glm::vec3 position = sceneGraph.getWorldPosition(m_ship);
    // Without a mesh the radius is 0, so the offset vanishes and both explosions happen at the
    // ship's centre.
    const float radius = world->staticMesh().has(m_ship) ? world->staticMesh().getWorldBoundingSphere(m_ship).getRadius() : 0.0f;
    const glm::vec3 offset = sceneGraph.getWorldDirection(m_ship) * radius * 0.4f;
    DebrisMgr(*world).spawnEntityDebris(m_ship, 1.4f, 0.4f, 1.8f, 60);
    ExplMgr(*world).makeExplosion(hurtingExplosion(position + offset, kExplosion, 100.0f, s / 2.5f).setWithGlow());
    const glm::vec3 behind = position - offset;
    // The second burst is worked out beforehand because onDone runs before it fires, and the ship
    // may be gone by then.
    world->timeManager().addTimer(
        [world, behind, s] {
            DebrisMgr(*world).spawnDebris(behind, 2.0f, 3.6f, 1.8f, 60);
            ExplMgr(*world).makeExplosion(hurtingExplosion(behind, kExplosion, 100.0f, s / 2.5f));
        },
        0.2f);
    if (onDone) {
        onDone();
    }
}

} // namespace zorva
