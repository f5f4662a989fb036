/*
 * Gathers the outcome of a Bullet contact test for one body: needsCollision filters the
 * candidates, and addSingleResult then receives the contact points. A touching contact records
 * only the other entity; a penetration also sets the hit flag and the two points, and a later
 * penetration replaces an earlier one.
 */
#include "game/app/ContactSensorCallback.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btManifoldPoint.h>

#include "engine/physics/PhysicsQueries.h"

namespace zorva::utils {

ContactSensorCallback::ContactSensorCallback(const btCollisionObject& body) : m_body(body) {
    m_collisionFilterGroup = 1;
    // All bits are set, so any nonzero group passes; the other proxy's mask must still contain
    // group 1.
    m_collisionFilterMask = -1;
}

bool ContactSensorCallback::needsCollision(btBroadphaseProxy* proxy) const {
    if (!btCollisionWorld::ContactResultCallback::needsCollision(proxy)) {
        return false;
    }
    // Applies the body's own exclusions, such as those made with setIgnoreCollisionCheck, which
    // groups and masks do not cover.
    return m_body.checkCollideWithOverride(static_cast<const btCollisionObject*>(proxy->m_clientObject));
}

btScalar ContactSensorCallback::addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int,
                                                int, const btCollisionObjectWrapper* b, int, int) {
    const btCollisionObject* objectA = a ? a->getCollisionObject() : nullptr;
    const btCollisionObject* objectB = b ? b->getCollisionObject() : nullptr;
    // The body can come as either A or B. The stored points keep Bullet's order, so pointOnA is
    // not always on this body.
    const btCollisionObject* other = objectA == &m_body ? objectB : objectA;
    const bool penetrating = point.getDistance() < 0.0f;
    // Once a penetration is known, a touching-only contact must not swap in
    // its entity under the penetration's points.
    if (penetrating || !hit) {
        otherEntity = grelt::entityOfCollisionObject(other);
    }
    if (penetrating) {
        hit = true;
        const btVector3& onA = point.getPositionWorldOnA();
        const btVector3& onB = point.getPositionWorldOnB();
        pointOnA = glm::vec3(onA.x(), onA.y(), onA.z());
        pointOnB = glm::vec3(onB.x(), onB.y(), onB.z());
    }
    return 0.0f;
}

} // namespace zorva::utils
