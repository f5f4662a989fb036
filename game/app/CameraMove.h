#pragma once

#include <functional>
#include <memory>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "game/app/Easing.h"

namespace grelt {
class Camera;
}

namespace zorva {

// Moves a camera over a duration: its position from where it is to a target
// with an easing curve, its orientation from the current one to a target by
// spherical interpolation along the shorter way. At the end it sets the exact
// target position and orientation and calls the completion once.
class CameraMove {
public:
    CameraMove(std::shared_ptr<grelt::Camera> camera, const glm::vec3& targetPosition,
               const glm::quat& targetOrientation, utils::EasingFunction<glm::vec3> easing,
               std::function<void()> completion, float seconds);
    virtual ~CameraMove();
    CameraMove(const CameraMove&) = delete;
    CameraMove& operator=(const CameraMove&) = delete;

    // True once finished (from the update that finished it on). The update
    // that finishes it calls the completion last, so the completion may
    // delete the move.
    virtual bool update(float dt);
    // Ends the move at once: the camera stands on the target and the
    // completion runs (once; nothing when already finished). A new move
    // that replaces a running one ends it this way first, so the old
    // completion is never lost.
    void finish();
    bool isFinished() const { return m_finished; }

private:
    void end();

    std::shared_ptr<grelt::Camera> m_camera;
    utils::Tween<glm::vec3> m_position;
    glm::quat m_startOrientation;
    glm::quat m_targetOrientation;
    std::function<void()> m_completion;
    bool m_finished = false;
};

} // namespace zorva
