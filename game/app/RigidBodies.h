#pragma once

#include "engine/core/Entity.h"

class btCollisionShape;
class btRigidBody;

namespace grelt {
class PhysicsComponentProcessor;
}

namespace zorva {

// How a body the game builds by hand (not from an entity file) is set up:
// its mass (0: forces do not move it), damping, friction and restitution,
// whether a kinematic motion state carries it with its entity, whether it
// only reports its contacts, and whether it never sleeps. The rest keeps
// Bullet's defaults.
struct RigidBodySettings {
    float mass = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float friction = 0.5f;
    float restitution = 0.0f;
    bool kinematic = false;
    bool noContactResponse = false;
    bool alwaysActive = false;

    // What floats to be picked up (power-ups, intel, ore bunches): mass 1,
    // damped, frictionless, never sleeping, reporting its contacts only.
    static RigidBodySettings pickup();
};

// A new body of the shape for the entity, its inertia that of the shape for
// the mass; the physics processor owns it, and it is not yet in the
// dynamics world (addBody puts it there).
btRigidBody* buildRigidBody(grelt::PhysicsComponentProcessor& physics, grelt::Entity entity, btCollisionShape* shape,
                            const RigidBodySettings& settings);

} // namespace zorva
