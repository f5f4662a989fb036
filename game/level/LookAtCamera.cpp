/*
 * Turns a fixed camera towards an entity by a share of the remaining angle on each time-manager
 * update, so the turn is quick at first and slows as it closes in.
 */
#include "game/level/LookAtCamera.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/controller/EngineController.h"
#include "engine/core/TimeManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Geometry.h"

namespace zorva {

LookAtCamera::LookAtCamera(grelt::World& world, grelt::Entity target, const glm::vec3& position, float fovDegrees,
                           float nearPlane, float farPlane)
    : grelt::Camera(position, fovDegrees, nearPlane, farPlane), m_world(world), m_target(target) {
    setPosition(position);
    m_world.timeManager().registerTimeListener(this);
}

LookAtCamera::~LookAtCamera() { m_world.timeManager().unregisterTimeListener(this); }

void LookAtCamera::onUpdate() { turn(grelt::svc().timer().getFrameDelta(grelt::Timer::Channel::Game)); }

void LookAtCamera::turn(float dt) {
    // Once the target has died the camera keeps its last orientation.
    if (!m_world.alive(m_target)) return;
    const glm::vec3 target = m_world.sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(m_target);
    // With dt = 0.02 s the factor below is 5.5 x 0.02 = 0.11, so 11 % of the remaining angle goes
    // in one step.
    const glm::quat wanted = utils::createLookAt(getPosition(), target, getUp());
    // Not clamped: below a frame time of 1/5.5 s it never overshoots.
    setOrientation(glm::slerp(getOrientation(), wanted, kTurnRate * dt));
}

} // namespace zorva
