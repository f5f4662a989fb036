#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <glm/vec3.hpp>

#include "engine/core/Entity.h"

namespace zorva::utils {

// Senses what one body touches, for the physics world's contact test against
// that body: whether anything penetrates it, where, and which entity it is.
// Only objects that pass the sensor's filter (group 1, every mask bit) and
// that the body itself accepts are tested.
//
// The other entity and the two points always describe the same contact once
// a penetrating one was reported; until then the other entity is the one of
// the last contact reported, penetrating or not.
class ContactSensorCallback : public btCollisionWorld::ContactResultCallback {
public:
    explicit ContactSensorCallback(const btCollisionObject& body);

    bool needsCollision(btBroadphaseProxy* proxy) const override;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int partIdA, int indexA,
                             const btCollisionObjectWrapper* b, int partIdB, int indexB) override;

    bool hit = false;
    glm::vec3 pointOnA{0.0f};
    glm::vec3 pointOnB{0.0f};
    grelt::Entity otherEntity;

private:
    const btCollisionObject& m_body;
};

} // namespace zorva::utils
