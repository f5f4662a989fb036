/*
 * Turns drags, swipes and a controller's stick into a yaw and a pitch in degrees, and derives the
 * camera's position and orientation from them. Each update handles the pointer, then the stick,
 * then a running swipe; all of them write the same two angles and call place. A drag or the stick
 * drops the swipe first, because the swipe carries absolute angles and would overwrite theirs.
 */
#include "game/app/ArcballCamera.h"

#include <algorithm>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/controller/EngineController.h"
#include "engine/core/InputManager.h"
#include "engine/core/TimeManager.h"
#include "engine/world/World.h"
#include "game/app/GameServices.h"

namespace zorva {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

float now() {
    grelt::EngineController& engine = grelt::svc();
    return engine.isInitialized() ? engine.timer().getTimeSinceStart() : 0.0f;
}

} // namespace

ArcballCamera::ArcballCamera(grelt::World* world, const glm::vec3& center, float radius, float minPitch,
                             float maxPitch)
    : grelt::Camera(glm::vec3(0.0f), 60.0f, 1.0f, 1000.0f), m_radius(radius), m_center(center), m_pitch(maxPitch),
      m_minPitch(minPitch), m_maxPitch(maxPitch), m_world(world) {
    if (m_world != nullptr) {
        m_timeManager = &m_world->timeManager();
        m_timeManager->registerTimeListener(this);
    }
    place();
}

ArcballCamera::~ArcballCamera() {
    // The world shares the camera and may be the one being destroyed (the
    // engine no longer shows it then): only a world still shown is told.
    grelt::World* current = grelt::svc().world();
    // The stored world may already be gone, so its pointer is only compared, and the manager is
    // reached through the current world.
    if (current != nullptr && current == m_world && &current->timeManager() == m_timeManager) {
        m_timeManager->unregisterTimeListener(this);
    }
}

// With radius 10, yaw 90 and pitch 30 the position is (0, 5, 10): pitch changes the height alone,
// and the distance to the Y axis stays 10.
void ArcballCamera::place() {
    const float a = m_yaw * kDegreesToRadians;
    const float b = m_pitch * kDegreesToRadians;
    // Deliberately not centred and not on a sphere: the camera rides a
    // vertical cylinder of radius r around the Y axis.
    const glm::vec3 position(std::cos(a) * m_radius, std::sin(b) * m_radius, std::sin(a) * m_radius);
    // lookAtRH gives the view matrix, from world to camera. Its inverse is the camera's own
    // transform, whose upper 3x3 part is the orientation.
    const glm::mat4 world = glm::inverse(glm::lookAtRH(position, m_center, glm::vec3(0.0f, 1.0f, 0.0f)));
    setPosition(position);
    setOrientation(glm::quat_cast(glm::mat3(world)));
}

// The minimum must not exceed the maximum, or std::clamp is undefined.
float ArcballCamera::clampPitch(float pitch) const {
    return std::clamp(pitch, m_minPitch, m_maxPitch);
}

void ArcballCamera::setFrozen(bool frozen) {
    if (frozen != m_frozen) {
        m_swipe.reset();
    }
    m_frozen = frozen;
}

bool ArcballCamera::rotateYaw(float degrees) {
    grelt::EngineController& engine = grelt::svc();
    const bool touching = engine.isInitialized() && engine.inputManager().isMouseButtonPressed(0);
    if (m_swipe || touching) {
        return false;
    }
    m_yaw += degrees;
    place();
    return true;
}

void ArcballCamera::setYaw(float degrees) {
    m_yaw = degrees;
    place();
}

void ArcballCamera::setGamepadControl(bool enabled, StickSource stick) {
    m_gamepadControl = enabled;
    m_stick = std::move(stick);
}

void ArcballCamera::onUpdate() {
    grelt::EngineController& engine = grelt::svc();
    if (m_frozen || !engine.isInitialized()) {
        return;
    }
    const grelt::InputManager& input = engine.inputManager();
    const glm::vec2 screen = engine.getScreenSize();
    const glm::vec2 pointer(static_cast<float>(input.getMousePositionX()),
                            static_cast<float>(input.getMousePositionY()));

    // The frame of the press records where and when the touch began and turns nothing; dragging
    // starts with the next frame the button is held.
    if (input.mouseButtonWasPressed(0)) {
        m_touchStart = pointer;
        m_touchStartTime = now();
    } else if (input.mouseButtonWasReleased(0)) {
        // The last drag position is the pointer in the last held frame, so more than one unit of
        // distance means the finger was still moving when it lifted.
        if (glm::distance(m_lastDrag, pointer) > 1.0f && now() - m_touchStartTime < kSwipeMaxTouchSeconds) {
            const glm::vec2 start(m_yaw, m_pitch);
            // The whole touch's travel is added again on top of what the drag already turned: 192
            // of 1920 pixels gives 192 / 1920 * 250 = 25 more degrees.
            const glm::vec2 target(m_yaw + (pointer.x - m_touchStart.x) / screen.x * kDegreesPerScreen,
                                   clampPitch(m_pitch + (pointer.y - m_touchStart.y) / screen.y * kDegreesPerScreen));
            m_swipe = std::make_unique<utils::Tween<glm::vec2>>(utils::EaseOut<glm::vec2>, start, target - start,
                                                                kSwipeSeconds);
        }
    } else if (input.isMouseButtonPressed(0)) {
        m_swipe.reset();
        std::int32_t dx = 0;
        std::int32_t dy = 0;
        input.getMouseDelta(dx, dy);
        m_yaw += static_cast<float>(dx) / screen.x * kDegreesPerScreen;
        m_pitch = clampPitch(m_pitch + static_cast<float>(dy) / screen.y * kDegreesPerScreen);
        place();
        m_lastDrag = pointer;
    }

    if (m_gamepadControl && input.hasControllers()) {
        // This happens even with the stick at rest, so a swipe started above ends in the same
        // frame while a controller is in use.
        m_swipe.reset();
        const glm::vec2* kept = services().rightStick;
        const glm::vec2 stick = m_stick ? m_stick() : kept != nullptr ? *kept : glm::vec2(0.0f);
        m_yaw += stick.x;
        // A positive stick y lowers the pitch, whereas a positive drag dy raises it.
        m_pitch = clampPitch(m_pitch - stick.y);
        place();
    }

    if (m_swipe) {
        m_swipe->update(engine.timer().getFrameDelta(grelt::Timer::Channel::Game));
        m_yaw = m_swipe->current.x;
        m_pitch = m_swipe->current.y;
        place();
        // Dropped only after its last angles are placed; from then on rotateYaw can turn the
        // camera again.
        if (m_swipe->done) {
            m_swipe.reset();
        }
    }
}

} // namespace zorva
