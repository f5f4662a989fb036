/*
 * A flight camera whose subject is an entity, read anew each frame, so it follows the target's
 * movement and its roll. The constructor uses the same aim as the flight does, to begin with the
 * target already in view.
 */
#include "game/level/FlybyCameraBoss.h"

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Geometry.h"

namespace zorva {

FlybyCameraBoss::FlybyCameraBoss(grelt::World& world, grelt::Entity target, float duration, const glm::vec3& start,
                                 const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, float fovDegrees,
                                 float nearPlane, float farPlane)
    : FlybyCamera(world, start, duration, p0, p1, p2, fovDegrees, nearPlane, farPlane), m_target(target) {
    // Set outright, not through the smooth turn. The base constructor could not do this, since aim
    // is still pure virtual there.
    if (targetAlive()) {
        glm::vec3 point(0.0f);
        glm::vec3 up(0.0f, 1.0f, 0.0f);
        aim(point, up);
        setOrientation(utils::createLookAt(start, point, up));
    }
}

bool FlybyCameraBoss::targetAlive() const { return m_target.isValid() && m_world.alive(m_target); }

void FlybyCameraBoss::aim(glm::vec3& point, glm::vec3& up) const {
    if (!targetAlive()) {
        // Looking ahead of itself keeps the orientation as it is.
        point = getPosition() + getDir();
        // The camera's own up is kept too, so a banked camera does not roll level when the target
        // is lost.
        up = getUp();
        return;
    }
    const auto& graph = m_world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    point = graph.getWorldPosition(m_target);
    up = graph.getWorldUp(m_target);
}

} // namespace zorva
