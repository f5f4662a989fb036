/*
 * Flies a camera along a curve while turning it to a subject. The time manager calls onUpdate,
 * which hands the game's frame time to step; step asks the derived class's aim where to look, and
 * flightAt where to be.
 */
#include "game/level/FlybyCamera.h"

#include <algorithm>

#include "engine/controller/EngineController.h"
#include "engine/core/TimeManager.h"
#include "engine/world/World.h"
#include "game/app/Geometry.h"
#include "game/level/CinematicSupport.h"

namespace zorva {

FlybyCamera::FlybyCamera(grelt::World& world, const glm::vec3& position, float duration, const glm::vec3& p0,
                         const glm::vec3& p1, const glm::vec3& p2, float fovDegrees, float nearPlane, float farPlane)
    : grelt::Camera(position, fovDegrees, nearPlane, farPlane),
      m_world(world),
      m_duration(duration),
      m_p0(p0),
      m_p1(p1),
      m_p2(p2) {
    // The manager is given this object's address, so the destructor has to take it out again.
    m_world.timeManager().registerTimeListener(this);
}

FlybyCamera::~FlybyCamera() { m_world.timeManager().unregisterTimeListener(this); }

void FlybyCamera::onUpdate() { step(grelt::svc().timer().getFrameDelta(grelt::Timer::Channel::Game)); }

void FlybyCamera::step(float dt) {
    glm::vec3 point(0.0f);
    glm::vec3 up(0.0f, 1.0f, 0.0f);
    aim(point, up);
    cinematic::smoothTurn(*this, point, up, kTurnRate * dt);
    // A flight of no length sits on its end at once.
    const float t = m_duration > 0.0f ? std::clamp(m_elapsed / m_duration, 0.0f, 1.0f) : 1.0f;
    setPosition(flightAt(t));
    // Added last, so the first step sits at t = 0. With a duration of 10, 2.5 s gives t = 0.25;
    // past the end t stays 1, but flightAt is still called each frame.
    m_elapsed += dt;
}

glm::vec3 FlybyCamera::flightAt(float t) { return utils::quadraticBezier(m_p0, m_p1, m_p2, t); }

} // namespace zorva
