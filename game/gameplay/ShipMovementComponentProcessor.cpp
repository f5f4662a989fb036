/*
 * Keeps a thrust and a speed cap for each entity and applies them to the Bullet body that the
 * physics processor holds for it. The setters only write the record; update reads it every frame,
 * adding the force first and cutting the speed second. The impulse, force and torque calls go
 * straight to the body. Without a record or a body, the calls change no body and the getters
 * return a neutral value.
 */
#include "game/gameplay/ShipMovementComponentProcessor.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/world/World.h"
#include "game/gameplay/EngineAccess.h"

namespace zorva {

ShipMovementComponentProcessor::ShipMovementComponentProcessor(grelt::World& world) : m_world(world) {}

ShipMovementComponentProcessor::~ShipMovementComponentProcessor() = default;

void ShipMovementComponentProcessor::add(grelt::Entity entity) {
    // A second add must not replace the record, or the thrust and cap already set would fall back
    // to 0.
    if (!entity.isValid() || m_store.has(entity)) {
        return;
    }
    Data data;
    data.entity = entity;
    m_store.add(entity, data);
}

btRigidBody* ShipMovementComponentProcessor::liveBody(const Data& data) const {
    grelt::PhysicsComponentProcessor* physics = physicsOf(m_world);
    return physics != nullptr ? physics->getBody(data.entity) : nullptr;
}

btRigidBody* ShipMovementComponentProcessor::liveBody(grelt::Entity entity) const {
    // Goes through the store first, so an entity that has a body but no movement record also gives
    // null.
    const Data* data = m_store.find(entity);
    return data != nullptr ? liveBody(*data) : nullptr;
}

void ShipMovementComponentProcessor::update(float /*frameTime*/) {
    for (Data& data : m_store.records()) {
        // Skips the cap as well as the push.
        if (data.updateDisabled) {
            continue;
        }
        btRigidBody* body = liveBody(data);
        if (body == nullptr) {
            continue;
        }
        const btVector3 forward = (body->getWorldTransform().getBasis() * btVector3(0.0f, 0.0f, -1.0f)).normalized();
        body->applyCentralForce(forward * data.thrust);
        // The cap works on the velocity the last step produced; the force
        // just added shows only in the next step. A ship at rest is left
        // alone even under a (meaningless) negative cap, rather than have its
        // velocity scaled by a division by zero.
        const btVector3 velocity = body->getLinearVelocity();
        const btScalar speed = velocity.length();
        // Scaling keeps the direction: at velocity (0, 0, -30) with a cap of 20 the factor is 20 /
        // 30, giving (0, 0, -20). A cap of 0 stops the ship.
        if (speed > data.maxSpeed && speed > 0.0f) {
            body->setLinearVelocity(velocity * (data.maxSpeed / speed));
        }
    }
}

void ShipMovementComponentProcessor::setThrust(grelt::Entity entity, float thrust) {
    if (Data* data = m_store.find(entity)) {
        data->thrust = thrust;
    }
}

void ShipMovementComponentProcessor::setMaxSpeed(grelt::Entity entity, float maxSpeed) {
    if (Data* data = m_store.find(entity)) {
        data->maxSpeed = maxSpeed;
    }
}

float ShipMovementComponentProcessor::getThrust(grelt::Entity entity) const {
    const Data* data = m_store.find(entity);
    return data != nullptr ? data->thrust : 0.0f;
}

float ShipMovementComponentProcessor::getMaxSpeed(grelt::Entity entity) const {
    const Data* data = m_store.find(entity);
    return data != nullptr ? data->maxSpeed : 0.0f;
}

glm::vec3 ShipMovementComponentProcessor::getLinearVelocity(grelt::Entity entity) const {
    const btRigidBody* body = liveBody(entity);
    return body != nullptr ? fromBullet(body->getLinearVelocity()) : glm::vec3(0.0f);
}

glm::vec3 ShipMovementComponentProcessor::getLocalAngularVelocity(grelt::Entity entity) const {
    const btRigidBody* body = liveBody(entity);
    if (body == nullptr) return glm::vec3(0.0f);
    // The basis is a pure rotation, so its transpose is its inverse and takes world to local. With
    // the ship turned 90 degrees about Y, a world rate of (1, 0, 0) comes out as (0, 0, 1).
    return fromBullet(body->getWorldTransform().getBasis().transpose() * body->getAngularVelocity());
}

glm::quat ShipMovementComponentProcessor::getOrientation(grelt::Entity entity) const {
    const btRigidBody* body = liveBody(entity);
    if (body == nullptr) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const btQuaternion q = body->getWorldTransform().getRotation();
    // glm's constructor takes w first, while Bullet's takes it last.
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}

glm::vec3 ShipMovementComponentProcessor::getLocalInertia(grelt::Entity entity) const {
    const btRigidBody* body = liveBody(entity);
    if (body == nullptr) return glm::vec3(1.0f);
    const btVector3 inverse = body->getInvInertiaDiagLocal();
    // Bullet keeps inverse moments, with 0 for an axis that cannot turn, so that case must not be
    // divided. Inverses (0.5, 0, 0.25) give (2, 1, 4).
    const auto moment = [](btScalar inv) { return inv > 0.0f ? 1.0f / inv : 1.0f; };
    return glm::vec3(moment(inverse.x()), moment(inverse.y()), moment(inverse.z()));
}

void ShipMovementComponentProcessor::setUpdateDisabled(grelt::Entity entity, bool disabled) {
    if (Data* data = m_store.find(entity)) {
        data->updateDisabled = disabled;
    }
}

void ShipMovementComponentProcessor::stop(grelt::Entity entity) {
    Data* data = m_store.find(entity);
    if (data == nullptr) {
        return;
    }
    // Cleared even without a body, since a thrust left in the record would push the ship again at
    // a later update.
    data->thrust = 0.0f;
    if (btRigidBody* body = liveBody(*data)) {
        body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
        body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
    }
}

void ShipMovementComponentProcessor::applyImpulse(grelt::Entity entity, const glm::vec3& impulse) {
    if (btRigidBody* body = liveBody(entity)) {
        // Changes the velocity at once, by impulse over mass, so the next update may cut the
        // result to the cap.
        body->applyCentralImpulse(toBullet(impulse));
    }
}

void ShipMovementComponentProcessor::applyLocalTorque(grelt::Entity entity, const glm::vec3& torque) {
    if (btRigidBody* body = liveBody(entity)) {
        body->applyTorque(body->getWorldTransform().getBasis() * toBullet(torque));
    }
}

void ShipMovementComponentProcessor::applyWorldTorque(grelt::Entity entity, const glm::vec3& torque) {
    if (btRigidBody* body = liveBody(entity)) {
        body->applyTorque(toBullet(torque));
    }
}

void ShipMovementComponentProcessor::applyLocalTorqueImpulse(grelt::Entity entity, const glm::vec3& impulse) {
    if (btRigidBody* body = liveBody(entity)) {
        // Alters the angular velocity at once, while applyTorque waits for the physics step. The
        // cap in update covers linear speed only and leaves this spin alone.
        body->applyTorqueImpulse(body->getWorldTransform().getBasis() * toBullet(impulse));
    }
}

void ShipMovementComponentProcessor::applyCentralForce(grelt::Entity entity, const glm::vec3& force) {
    if (btRigidBody* body = liveBody(entity)) {
        body->applyCentralForce(toBullet(force));
    }
}

void ShipMovementComponentLoader::loadComponent(const Json::Value&, grelt::Entity entity, grelt::World& world) {
    if (auto* processor = world.findProcessor<ShipMovementComponentProcessor>()) {
        processor->add(entity);
    }
}

} // namespace zorva
