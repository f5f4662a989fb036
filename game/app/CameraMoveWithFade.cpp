/*
 * Joins a camera flight to a fade from 0 to 1 of the same length, both advanced by the same dt.
 */
#include "game/app/CameraMoveWithFade.h"

#include "engine/scene/Camera.h"
#include "engine/world/World.h"

namespace zorva::utils {

namespace {

// The camera's current orientation is passed as the move's target, so the slerp runs between equal
// ends and the heading stays.
glm::quat orientationOf(const std::shared_ptr<grelt::Camera>& camera) {
    return camera ? camera->getOrientation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

} // namespace

CameraMoveWithFade::CameraMoveWithFade(grelt::World& world, const glm::vec3& targetPosition,
                                       std::function<void()> completion, float seconds)
    : CameraMove(world.getCamera(), targetPosition, orientationOf(world.getCamera()), EaseIn<glm::vec3>,
                 std::move(completion), seconds),
      m_fade(&world, EaseOut<float>, 0.0f, 1.0f, seconds) {}

bool CameraMoveWithFade::update(float dt) {
    if (isFinished()) {
        return true;
    }
    // The fade goes first: the base update may run the completion, which may delete this object.
    m_fade.update(dt);
    return CameraMove::update(dt);
}

} // namespace zorva::utils
