/*
 * A flight camera that adds a fourth, moving point to the curve: the ship camera's place, read
 * again at each step. Its aim follows the ship, while its path follows the ship camera.
 */
#include "game/level/FlybyCameraPlayer.h"

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Geometry.h"
#include "game/level/CinematicSupport.h"

namespace zorva {

FlybyCameraPlayer::FlybyCameraPlayer(grelt::World& world, grelt::Camera* shipCamera, float duration,
                                     const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, float fovDegrees,
                                     float nearPlane, float farPlane)
    : FlybyCamera(world, p0, duration, p0, p1, p2, fovDegrees, nearPlane, farPlane), m_shipCamera(shipCamera) {
    m_ship = cinematic::findPlayerShip(m_world);
    if (!m_world.alive(m_ship)) return;
    const auto& graph = m_world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    // Without a ship camera this stays the end of the flight, the ship's place at construction.
    m_end = graph.getWorldPosition(m_ship);
    setOrientation(utils::createLookAt(p0, m_end, graph.getWorldUp(m_ship)));
}

void FlybyCameraPlayer::aim(glm::vec3& point, glm::vec3& up) const {
    if (!m_world.alive(m_ship)) {
        point = getPosition() + getDir();
        up = getUp();
        return;
    }
    const auto& graph = m_world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    // Aims slightly ahead of the ship, 0.2 along its direction.
    point = graph.getWorldPosition(m_ship) + 0.2f * graph.getWorldDirection(m_ship);
    up = graph.getWorldUp(m_ship);
}

glm::vec3 FlybyCameraPlayer::flightAt(float t) {
    // The ship camera is not owned and has to live as long as this one is stepped. Its place
    // weighs 0.125 at t = 0.5 and 1 at t = 1, so its movement shows more and more until this
    // camera sits on it.
    if (m_shipCamera != nullptr) m_end = m_shipCamera->getPosition();
    return utils::cubicBezier(m_p0, m_p1, m_p2, m_end, t);
}

} // namespace zorva
