/*
 * Turns a settings record into a Bullet body. The motion state and the construction info come
 * first, since the body is made from them; collision flags and the activation state are not part
 * of that info, so they are set on the finished body.
 */
#include "game/app/RigidBodies.h"

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "engine/physics/PhysicsComponentMotionState.h"
#include "engine/physics/PhysicsComponentMotionStateKinematic.h"
#include "engine/physics/PhysicsComponentProcessor.h"

namespace zorva {

RigidBodySettings RigidBodySettings::pickup() {
    RigidBodySettings settings;
    settings.mass = 1.0f;
    settings.linearDamping = 0.5f;
    settings.angularDamping = 0.5f;
    settings.friction = 0.0f;
    settings.noContactResponse = true;
    settings.alwaysActive = true;
    return settings;
}

btRigidBody* buildRigidBody(grelt::PhysicsComponentProcessor& physics, grelt::Entity entity, btCollisionShape* shape,
                            const RigidBodySettings& settings) {
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    // Mass 0 keeps the zero inertia, which Bullet takes as a body that torque does not turn.
    if (settings.mass > 0.0f) shape->calculateLocalInertia(settings.mass, inertia);
    btMotionState* motion = settings.kinematic ? static_cast<btMotionState*>(physics.createKinematicMotionState(entity))
                                               : static_cast<btMotionState*>(physics.createMotionState(entity));
    btRigidBody::btRigidBodyConstructionInfo info(settings.mass, motion, shape, inertia);
    info.m_linearDamping = settings.linearDamping;
    info.m_angularDamping = settings.angularDamping;
    info.m_friction = settings.friction;
    info.m_restitution = settings.restitution;
    btRigidBody* body = physics.createRigidBody(info);
    // Starts from the flags Bullet gave the new body, such as the static one for mass 0, and adds
    // to them, so none is lost.
    int flags = body->getCollisionFlags();
    if (settings.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (settings.noContactResponse) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body->setCollisionFlags(flags);
    if (settings.alwaysActive) body->setActivationState(DISABLE_DEACTIVATION);
    return body;
}

} // namespace zorva
