/*
 * Carries poses both ways between an entity in the scene graph and its Bullet body.
 */
#include "engine/physics/PhysicsComponentMotionState.h"

#include "engine/physics/PhysicsTransforms.h"

namespace grelt {

void PhysicsComponentMotionState::getWorldTransform(btTransform& worldTransform) const {
    worldTransform = physicstransforms::entityWorldTransform(world_, entity_);
}

void PhysicsComponentMotionState::setWorldTransform(const btTransform& worldTransform) {
    SceneGraphComponentProcessor* graph = physicstransforms::findSceneGraph(world_);
    if (graph == nullptr) {
        return;
    }
    // Bullet supplies a world pose, so a child's is first expressed in its parent's frame; without
    // a parent the world pose is used directly.
    const Entity parent = graph->getParent(entity_);
    const btTransform placed =
        parent.isValid() ? physicstransforms::toParentFrame(*graph, parent, worldTransform) : worldTransform;
    graph->setTransformFromPhysics(entity_, physicstransforms::toBodyTransform(placed));
}

}  // namespace grelt
