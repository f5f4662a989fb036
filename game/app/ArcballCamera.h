#pragma once

#include <functional>
#include <memory>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/ITimeListener.h"
#include "engine/scene/Camera.h"
#include "game/app/Easing.h"

namespace grelt {
class TimeManager;
class World;
}

namespace zorva {

// The orbiting camera of the hangar and the solar-system view. It sits on a
// vertical cylinder of radius r around the world's Y axis, at height
// r * sin(pitch), and looks at the centre; a drag of one screen width turns
// it by 250 degrees, and a quick swipe (released within 0.3 s) keeps it
// turning for 0.4 s. Input can be frozen while the interface has it, and a
// game controller's stick can turn it. Only pitch is limited, and only for
// input and swipes.
//
// It listens to the time manager of the world current when it is made, so it
// stands still while that world is paused.
class ArcballCamera : public grelt::Camera, public grelt::ITimeListener {
public:
    static constexpr float kDegreesPerScreen = 250.0f;
    static constexpr float kSwipeSeconds = 0.4f;
    static constexpr float kSwipeMaxTouchSeconds = 0.3f;

    // The right stick as the game controller last reported it.
    using StickSource = std::function<glm::vec2()>;

    // Yaw 0, pitch = maximum pitch; placed at once. It hears the time manager
    // of `world` (null: none).
    ArcballCamera(grelt::World* world, const glm::vec3& center, float radius, float minPitch, float maxPitch);
    ~ArcballCamera() override;

    grelt::Camera& getCamera() { return *this; }

    void onUpdate() override;

    // Changing it cancels a running swipe.
    void setFrozen(bool frozen);
    bool isFrozen() const { return m_frozen; }
    // False, and nothing moves, while a swipe runs or a finger is down.
    bool rotateYaw(float degrees);
    // For the owner right after construction; not limited.
    void setYaw(float degrees);
    // While on and a game controller is connected, the stick turns the camera
    // by its value in degrees every frame. Without a source of its own the
    // camera reads the right stick the game controller keeps
    // (services().rightStick).
    void setGamepadControl(bool enabled, StickSource stick = {});

    float getYaw() const { return m_yaw; }
    float getPitch() const { return m_pitch; }
    bool isSwiping() const { return m_swipe != nullptr; }

private:
    void place();
    float clampPitch(float pitch) const;

    float m_radius;
    glm::vec3 m_center;
    float m_yaw = 0.0f;
    float m_pitch;
    float m_minPitch;
    float m_maxPitch;
    std::unique_ptr<utils::Tween<glm::vec2>> m_swipe;
    bool m_frozen = false;
    glm::vec2 m_touchStart{0.0f};
    glm::vec2 m_lastDrag{0.0f};
    float m_touchStartTime = 0.0f;
    bool m_gamepadControl = false;
    StickSource m_stick;
    // Where it registered, to unregister only from that world's manager.
    grelt::World* m_world = nullptr;
    grelt::TimeManager* m_timeManager = nullptr;
};

} // namespace zorva
