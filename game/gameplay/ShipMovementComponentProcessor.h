#pragma once

#include <functional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/world/ComponentDataStore.h"
#include "engine/world/EntityComponentLoader.h"
#include "engine/world/EntityComponentProcessor.h"

class btRigidBody;

namespace grelt {
class PhysicsComponentProcessor;
class World;
} // namespace grelt

namespace zorva {

// Flies the ships of a level. Every frame, after the physics step, each
// ship is pushed along its own forward axis (local -Z) by a force equal to
// its thrust, which acts in the next step, and its speed is cut to its
// maximum. Also the impulse and torque operations through which behaviours,
// visuals, cinematics and scripts move a ship.
//
// It works on the body that the physics component owns, asked for before
// each use, so a body added, rebuilt or removed after the record was made
// is the one moved (or none).
// A new record holds thrust 0 and maximum speed 0, so the ship is stopped
// at the next update until its creator sets them. Nothing here wakes a
// sleeping body.
//
// Operations on an entity without the component do nothing and answer 0.
// Main thread only.
class ShipMovementComponentProcessor final : public grelt::EntityComponentProcessor {
public:
    struct Data {
        grelt::Entity entity;
        float maxSpeed = 0.0f;
        float thrust = 0.0f;
        bool updateDisabled = false;
    };

    explicit ShipMovementComponentProcessor(grelt::World& world);
    ~ShipMovementComponentProcessor() override;

    void update(float frameTime) override;
    void draw(grelt::RenderQueue&) override {}
    bool has(grelt::Entity entity) const override { return m_store.has(entity); }
    void remove(grelt::Entity entity) override { m_store.remove(entity); }

    // With the entity's current body; an entity that has the component
    // keeps its record.
    void add(grelt::Entity entity);

    // Any value, negative ones push backwards.
    void setThrust(grelt::Entity entity, float thrust);
    void setMaxSpeed(grelt::Entity entity, float maxSpeed);
    float getThrust(grelt::Entity entity) const;
    float getMaxSpeed(grelt::Entity entity) const;
    // (0, 0, 0) without a body.
    glm::vec3 getLinearVelocity(grelt::Entity entity) const;
    // The body's turn rates about its own axes (radians a second); (0, 0, 0)
    // without a body.
    glm::vec3 getLocalAngularVelocity(grelt::Entity entity) const;
    // The body's orientation; the identity without a body.
    glm::quat getOrientation(grelt::Entity entity) const;
    // The body's moments of inertia about its own axes; (1, 1, 1) without
    // a body, or about an axis it cannot turn around.
    glm::vec3 getLocalInertia(grelt::Entity entity) const;
    void setUpdateDisabled(grelt::Entity entity, bool disabled);
    // Thrust 0, then linear and angular velocity 0.
    void stop(grelt::Entity entity);

    // World-frame central impulse.
    void applyImpulse(grelt::Entity entity, const glm::vec3& impulse);
    // A torque in the ship's own frame, turned into the world frame.
    void applyLocalTorque(grelt::Entity entity, const glm::vec3& torque);
    void applyWorldTorque(grelt::Entity entity, const glm::vec3& torque);
    void applyLocalTorqueImpulse(grelt::Entity entity, const glm::vec3& impulse);
    void applyCentralForce(grelt::Entity entity, const glm::vec3& force);

    const Data* find(grelt::Entity entity) const { return m_store.find(entity); }

private:
    // The entity's body now; null without one.
    btRigidBody* liveBody(const Data& data) const;
    btRigidBody* liveBody(grelt::Entity entity) const;

    grelt::World& m_world;
    grelt::ComponentDataStore<Data> m_store;
};

// The component "movement": reads no key; the entity gets a record as add
// gives it. In a world without the processor the component is skipped.
class ShipMovementComponentLoader final : public grelt::EntityComponentLoader {
public:
    void loadComponent(const Json::Value& data, grelt::Entity entity, grelt::World& world) override;
};

} // namespace zorva
