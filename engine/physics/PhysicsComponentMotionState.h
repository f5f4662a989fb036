#pragma once

#include <LinearMath/btMotionState.h>

#include "engine/core/Entity.h"

namespace grelt {

class World;

// Couples a dynamic body to its entity's scene-graph placement: Bullet
// reads the entity's world placement when it needs the body's start, and
// after every step writes the body's placement back into the scene graph
// (scale kept). For an entity with a parent, the write-back is expressed in
// the parent's frame, so the entity lands where the body is in world space.
class PhysicsComponentMotionState : public btMotionState {
public:
    PhysicsComponentMotionState(World& world, Entity entity) : world_(world), entity_(entity) {}
    ~PhysicsComponentMotionState() override = default;

    // The entity's scene-graph world orientation and position, read anew.
    void getWorldTransform(btTransform& worldTransform) const override;
    void setWorldTransform(const btTransform& worldTransform) override;

    Entity getEntity() const { return entity_; }

private:
    World& world_;
    Entity entity_;
};

}  // namespace grelt
