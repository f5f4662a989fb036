/*
 * Adds turning and thrust to the base's chain of explosions, which alone decides when the death
 * ends. Both go through the ship's movement component and are left out when there is none.
 */
#include "game/visuals/DyingAnimation_Boss1.h"

#include "engine/world/World.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/visuals/ShipVisualsSupport.h"

namespace zorva {

DyingAnimation_Boss1::DyingAnimation_Boss1(grelt::World& world, grelt::Entity ship,
                                           const std::vector<glm::vec3>& points, float explosionScale)
    : DyingAnimation_BigShip(world, ship, points, kEffect, explosionScale, kStartDelay) {
    if (ShipMovementComponentProcessor* movement = ship_visuals::movementOf(world, ship)) {
        // The one-argument vector puts 380 on each axis, a kick about the diagonal.
        movement->applyLocalTorqueImpulse(ship, glm::vec3(kInitialTorque));
    }
}

void DyingAnimation_Boss1::update(float dt) {
    DyingAnimation_BigShip::update(dt);
    // The base can keep counting down after the ship is gone.
    if (!world().alive(entity())) {
        return;
    }
    if (ShipMovementComponentProcessor* movement = ship_visuals::movementOf(world(), entity())) {
        movement->applyLocalTorque(entity(), glm::vec3(0.0f, 0.0f, kSpinTorque));
        movement->setThrust(entity(), kThrust);
    }
}

} // namespace zorva
