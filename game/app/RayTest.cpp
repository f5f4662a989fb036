/*
 * Casts a segment through the Bullet world, gathers every hit and then chooses among them. A hit
 * counts when its entity has a body and the caller's predicate takes it; the nearest of those
 * fills the result, and with none the result stays empty.
 */
#include "game/app/RayTest.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/world/World.h"

namespace zorva::utils {

namespace {

glm::vec3 toGlm(const btVector3& v) {
    return glm::vec3(v.x(), v.y(), v.z());
}

} // namespace

RayHit rayTestClosest(const grelt::PhysicsComponentProcessor& physics, const glm::vec3& from, const glm::vec3& to,
                      const std::function<bool(grelt::Entity)>& accept) {
    const btDiscreteDynamicsWorld* dynamics = physics.getPhysicsWorld();
    if (dynamics == nullptr) {
        return RayHit();
    }
    const btVector3 start(from.x, from.y, from.z);
    const btVector3 end(to.x, to.y, to.z);
    // Every hit is kept because the predicate runs after the cast: a closest-hit callback would
    // keep one object, which the predicate may refuse.
    btCollisionWorld::AllHitsRayResultCallback hits(start, end);
    hits.m_closestHitFraction = 1.0f;
    // All bits are set in both, so they shut out no object whose own group and mask are nonzero.
    hits.m_collisionFilterGroup = -1;
    hits.m_collisionFilterMask = -1;
    dynamics->rayTest(start, end, hits);

    const btRigidBody* bestBody = nullptr;
    grelt::Entity bestEntity;
    glm::vec3 bestPoint(0.0f);
    glm::vec3 bestNormal(0.0f);
    float bestSquared = 0.0f;
    for (int i = 0; i < hits.m_collisionObjects.size(); ++i) {
        const grelt::Entity entity = grelt::entityOfCollisionObject(hits.m_collisionObjects[i]);
        const btRigidBody* body = physics.getBody(entity);
        if (body == nullptr || !accept(entity)) {
            continue;
        }
        const glm::vec3 point = toGlm(hits.m_hitPointWorld[i]);
        const glm::vec3 offset = point - from;
        const float squared = glm::dot(offset, offset);
        // Squared lengths order hits as lengths do: 3 and 5 away compare as 9 and 25. The null
        // test lets the first candidate in, as bestSquared still holds 0 then.
        if (bestBody == nullptr || squared < bestSquared) {
            bestBody = body;
            bestEntity = entity;
            bestPoint = point;
            bestNormal = toGlm(hits.m_hitNormalWorld[i]);
            bestSquared = squared;
        }
    }
    if (bestBody == nullptr) {
        return RayHit();
    }
    RayHit result;
    result.entity = bestEntity;
    result.point = bestPoint;
    // For an unturned body at (10, 0, 0), the world point (12, 0, 0) becomes (2, 0, 0).
    result.localPoint = toGlm(bestBody->getWorldTransform().invXform(btVector3(bestPoint.x, bestPoint.y, bestPoint.z)));
    result.normal = bestNormal;
    result.distance = glm::length(bestPoint - from);
    return result;
}

} // namespace zorva::utils
