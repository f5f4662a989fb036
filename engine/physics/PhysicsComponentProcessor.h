#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Allocator.h"
#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/physics/PhysicsComponentCreationParams.h"
#include "engine/physics/PhysicsMeshSource.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/scene/PhysicsBodySync.h"
#include "engine/world/ComponentDataStore.h"
#include "engine/world/EntityComponentProcessor.h"

class btBoxShape;
class btBroadphaseInterface;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionShape;
class btConstraintSolver;
class btDiscreteDynamicsWorld;
class btGhostPairCallback;
class btSphereShape;
class btTriangleIndexVertexArray;

namespace grelt {

class PhysicsComponentMotionState;
class PhysicsComponentMotionStateKinematic;
class World;

// Gives entities rigid bodies in one Bullet discrete dynamics world and
// keeps bodies and the scene graph in step: dynamic bodies write their
// placement into the scene graph after each step (through their motion
// state), and moving an entity in the scene graph moves its body.
//
// Every Bullet object of the processor is made and released through the
// engine allocator (physicsAllocator()). Every body's user index carries
// its entity handle (see entityOfCollisionObject in PhysicsQueries.h).
// Main thread only.
class PhysicsComponentProcessor final : public EntityComponentProcessor, public PhysicsBodySync {
public:
    // Read once by the constructor; the default is no gravity and no groups.
    using SettingsSource = std::function<PhysicsSettings()>;
    // The mesh of a ".mesh" path, when it is loaded.
    using MeshLookup = std::function<std::optional<PhysicsMeshSource>(Id meshPath)>;
    // The game frame time in seconds.
    using FrameTime = std::function<float()>;

    // What the processor needs from the engine around it; every part may be
    // left empty (no settings file, no meshes, no stepping on update()).
    struct Environment {
        SettingsSource settings;
        MeshLookup meshes;
        FrameTime frameTime;
    };

    struct Data {
        Entity entity;
        // Owned with its motion state and shape; null when no shape could
        // be made.
        btRigidBody* body = nullptr;
        // Owned; only for the two triangle-mesh shapes.
        btTriangleIndexVertexArray* meshInterface = nullptr;
        // Null for bodies handed over with addBody or addBodyWithMask.
        std::shared_ptr<const PhysicsComponentCreationParams> params;
        Id meshPath;
        // The mesh's keep-alive handle, held while a mesh shape uses the
        // mesh's triangle arrays.
        std::shared_ptr<const void> meshKeepAlive;
    };

    static constexpr int kMaxSubSteps = 10;
    static constexpr float kFixedTimeStep = 0.016666668f;

    explicit PhysicsComponentProcessor(World& world, Environment environment = {});
    ~PhysicsComponentProcessor() override;

    // Steps the simulation by the game frame time.
    void update(float frameTime) override;
    // One Bullet step of `seconds`, in fixed 1/60 s substeps, at most ten.
    void stepSimulation(float seconds);

    // Heard after every fixed substep, once the bodies have moved, with the
    // substep's length; the dispatcher's manifolds then hold the contacts
    // found at that substep's start. What a frame's step did is read
    // substep by substep this way, the same at any frame rate, rather than
    // from the last substep of a long frame (or again in a short frame that
    // took none). A listener reads and records; it must not add or remove
    // bodies.
    using SubstepListener = std::function<void(float seconds)>;
    // The number that removes it again; never 0.
    std::uint32_t addSubstepListener(SubstepListener listener);
    // An unknown number is ignored. A listener removed while the listeners
    // are heard is not heard again.
    void removeSubstepListener(std::uint32_t id);
    void draw(RenderQueue&) override {}
    bool has(Entity entity) const override;
    // Releases the body (with its motion state and shape) and the record.
    void remove(Entity entity) override;

    // Gives the entity a record and, when a shape can be made from the
    // parameters and the mesh, a body placed at the entity's world
    // transform. Without a shape the record is kept with no body. A group
    // missing from the table gives group 0 and mask 0: the body collides
    // with nothing. An entity that already has a record is left as it is.
    void add(Entity entity, const PhysicsComponentCreationParams& params, Id meshPath);

    // Hands a ready body over under a named group. From then on the
    // processor owns the body with its motion state and collision shape,
    // which must be made by this processor's factories (or Bullet's own
    // operator new), and not shared with another body.
    //
    // Returns false when the body was refused (group not in the table, or
    // the entity already has a record): it is then kept outside the
    // dynamics world, still valid for the caller, and released with the
    // processor rather than leaked. A null body, or one already in the
    // dynamics world, is not taken at all.
    bool addBody(Entity entity, btRigidBody* body, Id groupName);
    bool addBodyWithMask(Entity entity, btRigidBody* body, std::int16_t group, std::int16_t mask);

    // Null without a record or without a body.
    btRigidBody* getBody(Entity entity) const;
    btDiscreteDynamicsWorld* getPhysicsWorld() const { return dynamicsWorld_; }
    // Null when the name is not in the table.
    const CollisionGroup* findCollisionGroup(Id name) const { return settings_.findCollisionGroup(name); }
    const PhysicsSettings& getSettings() const { return settings_; }

    // Moves the body to a world position (or, for an entity with a scene-
    // graph parent, to the entity's world position; see the .cpp). Keeps
    // velocities, activation and the motion state. Nothing without a body.
    void teleportPosition(Entity entity, const glm::vec3& position) override;
    void teleportOrientation(Entity entity, const glm::quat& orientation) override;

    // Factories: every result is placed with the processor's allocator.
    btSphereShape* createSphereShape(float radius);
    // Axis 0 X, 1 Y, 2 Z; null for any other code.
    btCollisionShape* createCapsuleShape(int axis, float radius, float height);
    btBoxShape* createBoxShape(const glm::vec3& halfExtents);
    PhysicsComponentMotionState* createMotionState(Entity entity);
    PhysicsComponentMotionStateKinematic* createKinematicMotionState(Entity entity);
    btRigidBody* createRigidBody(const btRigidBody::btRigidBodyConstructionInfo& info);

    Allocator& allocator() const { return allocator_; }
    std::size_t size() const { return store_.size(); }

private:
    template <class T, class... Args>
    T* place(Args&&... args);
    template <class T>
    void release(T* object);

    void releaseRecord(Data& data);
    // Out of the world, its constraints first, then the body, its motion
    // state and its shape.
    void releaseBody(btRigidBody* body);
    void releaseCollisionObject(btCollisionObject* object);
    btCollisionShape* makeShape(const PhysicsComponentCreationParams& params, const PhysicsMeshSource* mesh,
                                btTriangleIndexVertexArray*& meshInterface);
    btTriangleIndexVertexArray* copyTriangles(const btTriangleIndexVertexArray& source);
    glm::vec3 entityWorldScale(Entity entity) const;
    void moveBody(btRigidBody& body, const btTransform& transform);
    void afterSubstep(float seconds);

    World& world_;
    Allocator& allocator_;
    Environment environment_;
    PhysicsSettings settings_;
    btCollisionConfiguration* collisionConfiguration_ = nullptr;
    btCollisionDispatcher* dispatcher_ = nullptr;
    btBroadphaseInterface* broadphase_ = nullptr;
    btConstraintSolver* solver_ = nullptr;
    btDiscreteDynamicsWorld* dynamicsWorld_ = nullptr;
    btGhostPairCallback* ghostPairCallback_ = nullptr;
    ComponentDataStore<Data> store_;
    // Bodies refused by addBody / addBodyWithMask.
    std::vector<btRigidBody*> refused_;
    struct Substeps {
        std::uint32_t id = 0;
        SubstepListener listener;
    };
    std::vector<Substeps> substepListeners_;
    std::uint32_t nextSubstepListener_ = 1;
};

}  // namespace grelt
