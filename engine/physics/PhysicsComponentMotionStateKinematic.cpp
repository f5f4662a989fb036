/*
 * Whenever Bullet asks where the body is, the entity's scene-graph world placement is worked out
 * afresh.
 */
#include "engine/physics/PhysicsComponentMotionStateKinematic.h"

#include "engine/physics/PhysicsTransforms.h"

namespace grelt {

void PhysicsComponentMotionStateKinematic::getWorldTransform(btTransform& worldTransform) const {
    worldTransform = physicstransforms::entityWorldTransform(world_, entity_);
}

}  // namespace grelt
