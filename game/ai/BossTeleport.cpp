/*
 * Plays the effects a boss leaves behind and moves its body elsewhere. The two steps are
 * independent: departFrom shows its effects at the position it is given, so a caller must take the
 * boss's position before moveAroundOrigin changes it.
 */
#include "game/ai/BossTeleport.h"

#include "engine/core/TimeManager.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GameServices.h"
#include "game/app/Geometry.h"
#include "game/gameplay/EngineAccess.h"
#include "game/gameplay/GameplayPresentation.h"

namespace zorva {

namespace {

// Each timer holds only its entity and its world; the world outlives its
// own time manager.
void removeAfterItsLifetime(grelt::World& world, grelt::Entity effect) {
    // The lifetime is read now, when the effect has just been made; the timer runs later and may
    // find it already gone.
    const float lifeTime = effectLifeTime(world, effect);
    world.timeManager().addTimer(
        [&world, effect] {
            if (world.alive(effect)) {
                world.destroyWithChildren(effect);
            }
        },
        lifeTime);
}

} // namespace

BossTeleport::Flashes BossTeleport::departFrom(grelt::World& world, const glm::vec3& position) {
    Flashes flashes;
    flashes.glow = world.spawn();
    showEffect(world, flashes.glow, grelt::Id(kGlowEffect));
    if (grelt::SceneGraphComponentProcessor* graph = sceneGraphOf(world)) {
        graph->setPosition(flashes.glow, position);
        graph->setScale(flashes.glow, kGlowScale);
    }
    if (const auto& spawnPortal = services().npcPortalVfx) {
        flashes.portal = spawnPortal(world, position, kPortalScale);
    }
    // An entity that is not alive, whether the helper failed or there is none, is returned as the
    // null entity and gets no timer.
    if (world.alive(flashes.portal)) {
        removeAfterItsLifetime(world, flashes.portal);
    } else {
        flashes.portal = grelt::Entity();
    }
    // Comes after showEffect, because the lifetime is read from the effect.
    removeAfterItsLifetime(world, flashes.glow);
    return flashes;
}

void BossTeleport::moveAroundOrigin(grelt::World& world, grelt::Entity ship, float radius) {
    const glm::vec3 point = radius * utils::randomUnitVector();
    if (grelt::PhysicsComponentProcessor* physics = physicsOf(world)) {
        physics->teleportPosition(ship, point);
    }
}

} // namespace zorva
