/*
 * Takes a camera from its pose at construction to a target pose on one clock: the position tween
 * advances by dt, and the orientation reads its fraction from the tween's elapsed time. The last
 * update and finish both lead to end, which snaps the camera to the target and runs the
 * completion.
 */
#include "game/app/CameraMove.h"

#include <algorithm>

#include "engine/scene/Camera.h"

namespace zorva {

// The initializers read m_camera, not the moved-from parameter, so it must stay declared before
// the members that use it. Without a camera the move still takes its time and completes.
CameraMove::CameraMove(std::shared_ptr<grelt::Camera> camera, const glm::vec3& targetPosition,
                       const glm::quat& targetOrientation, utils::EasingFunction<glm::vec3> easing,
                       std::function<void()> completion, float seconds)
    : m_camera(std::move(camera)),
      m_position(easing, m_camera ? m_camera->getPosition() : targetPosition,
                 targetPosition - (m_camera ? m_camera->getPosition() : targetPosition), seconds),
      m_startOrientation(m_camera ? m_camera->getOrientation() : targetOrientation),
      m_targetOrientation(targetOrientation),
      m_completion(std::move(completion)) {}

CameraMove::~CameraMove() = default;

bool CameraMove::update(float dt) {
    if (m_finished) {
        return true;
    }
    m_position.update(dt);
    if (!m_position.done) {
        // The turn is linear in time while the position is eased: 0.5 s into a 2 s move gives
        // 0.25.
        const float t = std::clamp(m_position.elapsed / m_position.duration, 0.0f, 1.0f);
        if (m_camera) {
            m_camera->setPosition(m_position.current);
            // glm's slerp takes the shorter way and falls back to a linear
            // blend when the two orientations are almost equal.
            m_camera->setOrientation(glm::slerp(m_startOrientation, m_targetOrientation, t));
        }
        return false;
    }
    end();
    return true;
}

void CameraMove::finish() {
    if (!m_finished) end();
}

void CameraMove::end() {
    // Set first, so a completion that calls finish does not enter here again.
    m_finished = true;
    if (m_camera) {
        m_camera->setPosition(m_position.start + m_position.change);
        m_camera->setOrientation(m_targetOrientation);
    }
    // Called from a local: the completion may delete this move.
    std::function<void()> completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion) {
        completion();
    }
}

} // namespace zorva
