#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/ITimeListener.h"
#include "engine/scene/Camera.h"

namespace grelt {

class InputManager;
class TimeManager;
class Timer;

// What the free-fly camera reads of the input manager: its key array, its
// mouse buttons and the mouse movement of the current frame.
class FPSCameraInput {
public:
    virtual ~FPSCameraInput() = default;
    virtual bool isKeyPressed(int key) const = 0;
    virtual bool isMouseButtonPressed(int button) const = 0;
    virtual glm::vec2 getMouseDelta() const = 0;
};

// The engine's input manager seen through FPSCameraInput. The manager is
// read at each call, so held keys and this frame's mouse movement count as
// the manager has them when the camera updates; it must outlive the adapter.
class InputManagerCameraInput final : public FPSCameraInput {
public:
    explicit InputManagerCameraInput(const InputManager& input) : input_(input) {}
    bool isKeyPressed(int key) const override;
    bool isMouseButtonPressed(int button) const override;
    glm::vec2 getMouseDelta() const override;

private:
    const InputManager& input_;
};

// A debug camera that turns with the mouse while the second mouse button is
// held and flies with the arrow keys (or their letter alternatives), at
// double speed while the fast key is held. Yaw and pitch are shared by every
// free-fly camera of the process, so a new one starts where the last one
// looked.
class FPSCamera : public Camera, public ITimeListener {
public:
    // Engine key codes of the input manager's key array.
    static constexpr int kKeyFast = 75;
    static constexpr int kKeysForward[2] = {64, 44};
    static constexpr int kKeysBack[2] = {65, 40};
    static constexpr int kKeysLeft[2] = {62, 22};
    static constexpr int kKeysRight[2] = {63, 25};
    static constexpr int kTurnButton = 1;

    // What the camera listens to and reads each frame. The time manager is
    // normally the current world's; all three must outlive the camera.
    struct Services {
        TimeManager& timeManager;
        const FPSCameraInput& input;
        const Timer& timer;
    };

    // moveSpeed in world units per second, rotationSpeed in degrees per pixel
    // of mouse movement, fov in degrees.
    FPSCamera(const Services& services, bool enabled, const glm::vec3& position, float moveSpeed, float rotationSpeed,
              float fovDegrees, float nearPlane, float farPlane);
    ~FPSCamera() override;

    void onUpdate() override;

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // The process-wide angles, in degrees.
    static float getYaw();
    static float getPitch();
    static void setAngles(float yawDegrees, float pitchDegrees);

private:
    Services services_;
    bool enabled_;
    float moveSpeed_;
    float rotationSpeed_;
};

}  // namespace grelt
