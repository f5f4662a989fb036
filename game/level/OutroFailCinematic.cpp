/*
 * Adds a change of camera to the won outro, whose constructor has already queued the fade by the
 * time this one runs.
 */
#include "game/level/OutroFailCinematic.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Camera.h"
#include "engine/world/World.h"
#include "game/level/CinematicSupport.h"
#include "game/level/LookAtCamera.h"

namespace zorva {

OutroFailCinematic::OutroFailCinematic(grelt::World& world) : OutroWonCinematic(world) {
    const grelt::Entity wreck = cinematic::findPlayerShip(world);
    const std::shared_ptr<grelt::Camera> previous = world.getCamera();
    const glm::vec3 position = previous != nullptr ? previous->getPosition() : glm::vec3(0.0f);
    const glm::quat orientation = previous != nullptr ? previous->getOrientation() : glm::quat();
    auto camera = std::make_shared<LookAtCamera>(world, wreck, position, 60.0f, 0.1f, 5000.0f);
    world.setCamera(camera);
    // Starting from the old orientation makes the view swing round to the wreck instead of jumping
    // there.
    camera->setOrientation(orientation);
}

} // namespace zorva
