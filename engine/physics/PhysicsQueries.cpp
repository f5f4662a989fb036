/*
 * Turns Bullet ray hits and contact points into plain structs that name entities instead of
 * bodies. Both contact routes, walking the manifolds and testing one object now, end in
 * makeContact, so their results read alike. Entities come from the user index of the collision
 * object. The object pointers in the results are borrowed from the world and last only as long as
 * the bodies do.
 */
#include "engine/physics/PhysicsQueries.h"

#include <cstdint>

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

namespace grelt {

namespace {

glm::vec3 toGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }

// Either object may be null; its entity is then the null entity.
PhysicsContact makeContact(const btCollisionObject* a, const btCollisionObject* b, const btManifoldPoint& point) {
    PhysicsContact contact;
    contact.objectA = a;
    contact.objectB = b;
    contact.entityA = entityOfCollisionObject(a);
    contact.entityB = entityOfCollisionObject(b);
    contact.pointOnA = toGlm(point.getPositionWorldOnA());
    contact.pointOnB = toGlm(point.getPositionWorldOnB());
    contact.normalOnB = toGlm(point.m_normalWorldOnB);
    contact.distance = point.getDistance();
    contact.appliedImpulse = point.getAppliedImpulse();
    return contact;
}

// Gathers the points while the contact test runs. Each is converted at once, so nothing refers to
// Bullet's manifold point afterwards.
struct ContactCollector : btCollisionWorld::ContactResultCallback {
    std::vector<PhysicsContact> contacts;

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        contacts.push_back(makeContact(a ? a->getCollisionObject() : nullptr,
                                       b ? b->getCollisionObject() : nullptr, point));
        return 0.0f;
    }
};

}  // namespace

Entity entityOfCollisionObject(const btCollisionObject* object) {
    // Index -1 is tested before the cast, which would otherwise make it the handle 4294967295.
    // Other negative indices are handles with the top bit set and come back unchanged: -2 gives
    // 4294967294.
    if (object == nullptr || object->getUserIndex() == -1) {
        return Entity();
    }
    return Entity(static_cast<std::uint32_t>(object->getUserIndex()));
}

std::optional<PhysicsRayHit> rayTestClosest(const btCollisionWorld& world, const glm::vec3& from,
                                            const glm::vec3& to, int group, int mask) {
    const btVector3 start(from.x, from.y, from.z);
    const btVector3 end(to.x, to.y, to.z);
    btCollisionWorld::ClosestRayResultCallback result(start, end);
    // The filter must be set before the ray test, which consults it for each candidate.
    result.m_collisionFilterGroup = group;
    result.m_collisionFilterMask = mask;
    world.rayTest(start, end, result);
    if (!result.hasHit()) {
        return std::nullopt;
    }
    PhysicsRayHit hit;
    hit.object = result.m_collisionObject;
    hit.entity = entityOfCollisionObject(result.m_collisionObject);
    hit.point = toGlm(result.m_hitPointWorld);
    hit.normal = toGlm(result.m_hitNormalWorld);
    // For a ray from y = 10 down to y = 0 that meets a surface at y = 4, this is 0.6.
    hit.fraction = result.m_closestHitFraction;
    return hit;
}

void forEachContact(btDispatcher& dispatcher, const std::function<void(const PhysicsContact&)>& visit) {
    // The count is read once, so `visit` must not add or remove manifolds. It runs once per point:
    // a box resting on four corners can give four calls for one pair.
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            visit(makeContact(manifold->getBody0(), manifold->getBody1(), manifold->getContactPoint(p)));
        }
    }
}

std::vector<PhysicsContact> contactTest(btCollisionWorld& world, btCollisionObject& object) {
    ContactCollector collector;
    // An object without a broadphase proxy, as when it is in no world, keeps the callback's
    // default filter.
    if (const btBroadphaseProxy* proxy = object.getBroadphaseHandle()) {
        collector.m_collisionFilterGroup = proxy->m_collisionFilterGroup;
        collector.m_collisionFilterMask = proxy->m_collisionFilterMask;
    }
    world.contactTest(&object, collector);
    // A member of a local is not moved implicitly on return; without the move the vector would be
    // copied.
    return std::move(collector.contacts);
}

}  // namespace grelt
