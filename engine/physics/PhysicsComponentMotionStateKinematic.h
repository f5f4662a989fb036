#pragma once

#include <LinearMath/btMotionState.h>

#include "engine/core/Entity.h"

namespace grelt {

class World;

// For bodies that game code flags as kinematic: the body follows the
// entity's scene-graph world placement, and nothing is written back.
class PhysicsComponentMotionStateKinematic : public btMotionState {
public:
    PhysicsComponentMotionStateKinematic(World& world, Entity entity) : world_(world), entity_(entity) {}
    ~PhysicsComponentMotionStateKinematic() override = default;

    void getWorldTransform(btTransform& worldTransform) const override;
    void setWorldTransform(const btTransform&) override {}

    Entity getEntity() const { return entity_; }

private:
    World& world_;
    Entity entity_;
};

}  // namespace grelt
