/*
 * Feeds a fixed set of hull points to the base's chain of explosions and kicks the ship once; with
 * no update of its own, the base runs the rest.
 */
#include "game/visuals/DyingAnimation_Boss2.h"

#include <vector>

#include "engine/world/World.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/visuals/ShipVisualsSupport.h"

namespace zorva {

// Listed in firing order. With no start delay, the seventh is due 3.5 to 5.6 s after the start.
const std::array<glm::vec3, 7> DyingAnimation_Boss2::kPoints{
    glm::vec3(0.0f, 0.0689f, -0.3729f),  glm::vec3(0.008f, 0.0833f, -0.3015f), glm::vec3(0.0116f, 0.0762f, -0.0843f),
    glm::vec3(0.0116f, 0.0762f, -0.0843f), glm::vec3(0.0015f, 0.133f, 0.1049f), glm::vec3(0.1139f, 0.0548f, 0.1111f),
    glm::vec3(-0.1558f, 0.0132f, 0.1625f)};

DyingAnimation_Boss2::DyingAnimation_Boss2(grelt::World& world, grelt::Entity ship)
    : DyingAnimation_BigShip(world, ship, std::vector<glm::vec3>(kPoints.begin(), kPoints.end()), kEffect,
                             kExplosionScale, 0.0f) {
    if (ShipMovementComponentProcessor* movement = ship_visuals::movementOf(world, ship)) {
        movement->applyLocalTorqueImpulse(ship, glm::vec3(kTorque));
    }
}

} // namespace zorva
