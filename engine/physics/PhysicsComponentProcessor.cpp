/*
 * Runs one Bullet world whose bodies are tied to entities through the records in store_. A body
 * enters either through add, which builds shape, motion state and body from a mesh, or ready-made
 * through addBody and addBodyWithMask; removing its record leads to releaseRecord and releaseBody.
 * Bodies turned away wait in refused_ until the destructor. Each fixed substep of stepSimulation
 * comes back through Bullet's tick callback into afterSubstep, which calls the listeners. Objects
 * are made with place and must be freed with release, so that both ends use the same allocator.
 */
#include "engine/physics/PhysicsComponentProcessor.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>
#include <BulletCollision/Gimpact/btGImpactShape.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include "engine/physics/PhysicsAllocator.h"
#include "engine/physics/PhysicsComponentMotionState.h"
#include "engine/physics/PhysicsComponentMotionStateKinematic.h"
#include "engine/physics/PhysicsTransforms.h"
#include "engine/world/World.h"

namespace grelt {

namespace {

// Masses below this in magnitude skip the inertia calculation in add.
constexpr float kFloatEpsilon = 1.1920929e-7f;

btVector3 toBullet(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }

// Bullet compares filter bits as int; the table's values are 16-bit, so
// they are widened without sign extension to stay within those 16 bits.
int filterBits(std::int16_t bits) { return static_cast<int>(static_cast<std::uint16_t>(bits)); }

// One part with both triangles and vertices is enough. Without any, makeShape gives no shape and
// the entity's record has no body.
bool hasTriangles(const btTriangleIndexVertexArray& mesh) {
    const IndexedMeshArray& parts = mesh.getIndexedMeshArray();
    for (int i = 0; i < parts.size(); ++i) {
        if (parts[i].m_numTriangles > 0 && parts[i].m_numVertices > 0) {
            return true;
        }
    }
    return false;
}

// Refuses NaN, infinite and inverted bounds. Equal ends pass, so a flat mesh with low 0 and high 0
// on one axis still gets a box.
bool usableBox(const AABB& bounds) {
    for (int axis = 0; axis < 3; ++axis) {
        const float low = bounds.minPoint()[axis];
        const float high = bounds.maxPoint()[axis];
        if (!std::isfinite(low) || !std::isfinite(high) || low > high) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Allocates and constructs in one step. It throws instead of returning null, so callers use the
// result unchecked, and it gives the memory back if the constructor throws.
template <class T, class... Args>
T* PhysicsComponentProcessor::place(Args&&... args) {
    // Bullet's SIMD vector types need 16-byte alignment, so a type with alignof 8 is raised to 16,
    // while one with 32 keeps 32.
    void* memory = allocator_.alloc(sizeof(T), std::max<std::size_t>(alignof(T), 16));
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    try {
        return new (memory) T(std::forward<Args>(args)...);
    } catch (...) {
        allocator_.dealloc(memory);
        throw;
    }
}

// Counterpart of place. Null is ignored, so records that have no body or mesh array need no checks
// by the caller. T must be polymorphic with a virtual destructor, since objects are often released
// through a base pointer.
template <class T>
void PhysicsComponentProcessor::release(T* object) {
    if (object == nullptr) {
        return;
    }
    // The block starts at the most derived object, which a base pointer
    // need not point at.
    void* block = dynamic_cast<void*>(object);
    // The block address has to be taken before this call: dynamic_cast needs a live object to find
    // the most derived one.
    object->~T();
    allocator_.dealloc(block);
}

PhysicsComponentProcessor::PhysicsComponentProcessor(World& world, Environment environment)
    : world_(world), allocator_(physicsAllocator()), environment_(std::move(environment)) {
    // Comes before the first Bullet object is made, because memory taken under one set of
    // allocation hooks must not be freed under another.
    installBulletAllocator();
    if (environment_.settings) {
        settings_ = environment_.settings();
    }
    collisionConfiguration_ = place<btDefaultCollisionConfiguration>();
    dispatcher_ = place<btCollisionDispatcher>(collisionConfiguration_);
    // Without this, dynamic triangle-mesh bodies would pass through
    // everything.
    btGImpactCollisionAlgorithm::registerAlgorithm(dispatcher_);
    broadphase_ = place<btDbvtBroadphase>();
    solver_ = place<btSequentialImpulseConstraintSolver>();
    dynamicsWorld_ = place<btDiscreteDynamicsWorld>(dispatcher_, broadphase_, solver_, collisionConfiguration_);
    ghostPairCallback_ = place<btGhostPairCallback>();
    // Ghost objects learn of their overlaps through this callback; without it their overlap lists
    // stay empty.
    broadphase_->getOverlappingPairCache()->setInternalGhostPairCallback(ghostPairCallback_);
    dynamicsWorld_->setGravity(toBullet(settings_.gravity));
    // Bullet takes a plain function pointer, so the lambda captures nothing and finds the
    // processor through the world's user info, which the last argument sets. Code that replaces
    // that user info breaks this cast. The callback runs after each substep, not before it.
    dynamicsWorld_->setInternalTickCallback(
        [](btDynamicsWorld* dynamics, btScalar seconds) {
            static_cast<PhysicsComponentProcessor*>(dynamics->getWorldUserInfo())->afterSubstep(seconds);
        },
        this);
    // The store runs this on a record being removed, which is how remove() comes to free the body.
    store_.setRemoveCallback([this](Data& data) { releaseRecord(data); });
}

PhysicsComponentProcessor::~PhysicsComponentProcessor() {
    // Constraints belong to the code that made them, but they point at
    // bodies released below; they leave the world first.
    for (int i = dynamicsWorld_->getNumConstraints() - 1; i >= 0; --i) {
        // Counting down takes the last constraint each time, so the shrinking list never skips
        // one. Constraints are only detached here, not freed.
        dynamicsWorld_->removeConstraint(dynamicsWorld_->getConstraint(i));
    }
    // Records go while the dynamics world still exists, because releaseBody has to take their
    // bodies out of it.
    store_.clear();
    // What remains was put into the world without a record, for example through getPhysicsWorld().
    // It is freed here too, so it must come from the same allocator and must leave the world
    // before anyone else frees it.
    btCollisionObjectArray& objects = dynamicsWorld_->getCollisionObjectArray();
    for (int i = objects.size() - 1; i >= 0; --i) {
        releaseCollisionObject(objects[i]);
    }
    for (btRigidBody* body : refused_) {
        releaseBody(body);
    }
    refused_.clear();
    // The world goes before the parts it points at, and the configuration goes last because the
    // dispatcher uses memory pools that belong to it.
    release(dynamicsWorld_);
    release(ghostPairCallback_);
    release(solver_);
    release(broadphase_);
    release(dispatcher_);
    release(collisionConfiguration_);
}

// The argument is ignored: the step length comes from the environment's frame time. Without that
// source it is 0, which runs no substep.
void PhysicsComponentProcessor::update(float /*frameTime*/) {
    stepSimulation(environment_.frameTime ? environment_.frameTime() : 0.0f);
}

void PhysicsComponentProcessor::stepSimulation(float seconds) {
    // Bullet carries leftover time from call to call, so a single NaN or infinite value would
    // spoil later steps as well.
    if (!std::isfinite(seconds) || seconds < 0.0f) {
        return;
    }
    // A frame that holds a whole number of substeps gets them all. In float,
    // 1/30 s is a hair short of twice the float 1/60 s (and 0.1 s of six),
    // so Bullet would take one substep fewer and carry the rest, and from
    // then on run a substep behind the frame clock.
    const float substeps = std::round(seconds / kFixedTimeStep);
    // For 0.03333333 s the ratio rounds to 2 and the gap to two substeps, about 4e-9, is within
    // the tolerance of about 3.3e-8, so the time is snapped. For 0.02 s the ratio rounds to 1, the
    // gap is about 0.0033, and the time goes on unchanged, with Bullet carrying the rest.
    const float whole = substeps * kFixedTimeStep;
    if (std::fabs(seconds - whole) <= seconds * 1e-6f) {
        seconds = whole;
    }
    // Whole substeps beyond the limit are dropped, not saved up: a 0.5 s frame holds 30 but runs
    // 10, so the simulation falls behind the clock instead of catching up later.
    dynamicsWorld_->stepSimulation(seconds, kMaxSubSteps, kFixedTimeStep);
}

std::uint32_t PhysicsComponentProcessor::addSubstepListener(SubstepListener listener) {
    // Numbering starts at 1 because 0 marks an entry that has been removed and awaits the sweep in
    // afterSubstep.
    const std::uint32_t id = nextSubstepListener_++;
    substepListeners_.push_back({id, std::move(listener)});
    return id;
}

void PhysicsComponentProcessor::removeSubstepListener(std::uint32_t id) {
    for (Substeps& entry : substepListeners_) {
        if (entry.id == id) {
            // Emptied rather than erased: the list may be walked right now.
            entry.id = 0;
            entry.listener = nullptr;
        }
    }
}

void PhysicsComponentProcessor::afterSubstep(float seconds) {
    // By index: a listener may add another, which is heard from the next
    // substep on.
    const std::size_t count = substepListeners_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (substepListeners_[i].listener) {
            // A copy: the listener may remove itself.
            const SubstepListener listener = substepListeners_[i].listener;
            listener(seconds);
        }
    }
    // Swept only once the walk is over. An entry removed between steps stays until the next
    // substep, holding no listener.
    std::erase_if(substepListeners_, [](const Substeps& entry) { return entry.id == 0; });
}

bool PhysicsComponentProcessor::has(Entity entity) const { return store_.has(entity); }

void PhysicsComponentProcessor::remove(Entity entity) { store_.remove(entity); }

void PhysicsComponentProcessor::releaseRecord(Data& data) {
    releaseBody(data.body);
    data.body = nullptr;
    // After the body: its shape reads the array until it is gone.
    release(data.meshInterface);
    data.meshInterface = nullptr;
    // Last, because the mesh array only points at the vertex and index data that this handle keeps
    // alive.
    data.meshKeepAlive.reset();
}

void PhysicsComponentProcessor::releaseBody(btRigidBody* body) {
    if (body == nullptr) {
        return;
    }
    // A constraint left in the world would reach the freed body on the
    // next step.
    while (body->getNumConstraintRefs() > 0) {
        // Removal also drops the reference held by the body, so the count falls to zero and index
        // 0 stays valid on every pass. The constraint object itself is not freed.
        dynamicsWorld_->removeConstraint(body->getConstraintRef(0));
    }
    if (body->isInWorld()) {
        dynamicsWorld_->removeRigidBody(body);
    }
    // Both pointers are read before the body is freed, as they are reached through it. Each body
    // needs its own motion state and shape; a shared one would be freed twice.
    btMotionState* motionState = body->getMotionState();
    btCollisionShape* shape = body->getCollisionShape();
    release(body);
    release(motionState);
    release(shape);
}

// Rigid bodies take the full path with constraints, motion state and shape. For other objects,
// such as ghosts, only the object is freed, not the shape it uses.
void PhysicsComponentProcessor::releaseCollisionObject(btCollisionObject* object) {
    if (btRigidBody* body = btRigidBody::upcast(object)) {
        releaseBody(body);
        return;
    }
    dynamicsWorld_->removeCollisionObject(object);
    release(object);
}

// Without a scene graph the scale is 1, so the shape keeps the mesh's own size.
glm::vec3 PhysicsComponentProcessor::entityWorldScale(Entity entity) const {
    const SceneGraphComponentProcessor* graph = physicstransforms::findSceneGraph(world_);
    return graph == nullptr ? glm::vec3(1.0f) : graph->getWorldTransformRecord(entity).scale;
}

// Copies the part descriptions (pointers, counts, strides), not the vertices and indices. Each
// body needs its own array because a Bullet BVH mesh shape stores its scaling there; with a shared
// one, scaling one entity would rescale the others.
btTriangleIndexVertexArray* PhysicsComponentProcessor::copyTriangles(const btTriangleIndexVertexArray& source) {
    auto* copy = place<btTriangleIndexVertexArray>();
    const IndexedMeshArray& parts = source.getIndexedMeshArray();
    for (int i = 0; i < parts.size(); ++i) {
        // The index type is passed explicitly because addIndexedMesh overwrites the part's own
        // value with this argument, which defaults to 32-bit integers.
        copy->addIndexedMesh(parts[i], parts[i].m_indexType);
    }
    return copy;
}

// Returns null when the mesh is absent or unfit for the requested shape. For the two triangle-mesh
// shapes meshInterface receives an array that the caller owns and must keep until the shape is
// gone; otherwise it is null.
btCollisionShape* PhysicsComponentProcessor::makeShape(const PhysicsComponentCreationParams& params,
                                                       const PhysicsMeshSource* mesh,
                                                       btTriangleIndexVertexArray*& meshInterface) {
    meshInterface = nullptr;
    if (mesh == nullptr) {
        return nullptr;
    }
    switch (params.shape) {
        case PhysicsComponentCreationParams::Box:
            if (!usableBox(mesh->bounds)) {
                return nullptr;
            }
            // Bullet wants half extents: bounds from -1 to 3 on an axis give 2.
            return createBoxShape((mesh->bounds.maxPoint() - mesh->bounds.minPoint()) * 0.5f);
        case PhysicsComponentCreationParams::Sphere: {
            const float radius = mesh->boundingSphere.getRadius();
            // The negated comparison is also true for NaN, so NaN is refused along with negative
            // radii; 0 passes.
            if (!(radius >= 0.0f) || !std::isfinite(radius)) {
                return nullptr;
            }
            return createSphereShape(radius);
        }
        case PhysicsComponentCreationParams::ConvexHull:
            if (mesh->hullPoints.empty()) {
                return nullptr;
            }
            // The stride makes Bullet read x, y and z of each point and step over w. The shape
            // copies the points, so they need not outlive this call.
            return place<btConvexHullShape>(&mesh->hullPoints.front().x, static_cast<int>(mesh->hullPoints.size()),
                                            static_cast<int>(sizeof(glm::vec4)));
        case PhysicsComponentCreationParams::StaticMesh:
        case PhysicsComponentCreationParams::DynamicMesh: {
            if (mesh->triangles == nullptr || !hasTriangles(*mesh->triangles)) {
                return nullptr;
            }
            meshInterface = copyTriangles(*mesh->triangles);
            if (params.shape == PhysicsComponentCreationParams::StaticMesh) {
                // The flags ask for a quantized tree and for building it right away. This shape is
                // for bodies that stay put; moving triangle meshes use the GImpact shape below.
                return place<btBvhTriangleMeshShape>(meshInterface, true, true);
            }
            return place<btGImpactMeshShape>(meshInterface);
        }
        default:
            return nullptr;
    }
}

void PhysicsComponentProcessor::add(Entity entity, const PhysicsComponentCreationParams& params, Id meshPath) {
    if (!entity.isValid() || store_.has(entity)) {
        return;
    }
    Data data;
    data.entity = entity;
    data.params = std::make_shared<const PhysicsComponentCreationParams>(params);
    data.meshPath = meshPath;

    std::optional<PhysicsMeshSource> mesh;
    if (environment_.meshes) {
        mesh = environment_.meshes(meshPath);
    }
    btTriangleIndexVertexArray* meshInterface = nullptr;
    btCollisionShape* shape = makeShape(params, mesh ? &*mesh : nullptr, meshInterface);
    if (shape != nullptr) {
        // Set before the inertia and the broadphase entry are computed, since both depend on the
        // scaled size. The scale is read only here; no other method of the class updates the shape
        // when it changes.
        shape->setLocalScaling(toBullet(entityWorldScale(entity)));
        if (auto* gimpact = dynamic_cast<btGImpactMeshShape*>(shape)) {
            // GImpact shapes cache their bounds, which must be recomputed after scaling and before
            // the body enters the world.
            gimpact->updateBound();
        }
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        // Bullet treats mass 0 as static. Such a body keeps zero inertia, and the BVH mesh shape
        // is spared a calculation it does not support.
        if (std::fabs(params.mass) >= kFloatEpsilon) {
            shape->calculateLocalInertia(params.mass, inertia);
        }
        // The rigid body's constructor asks the motion state for the start transform, which puts
        // the body at the entity's world placement.
        btRigidBody::btRigidBodyConstructionInfo info(params.mass, createMotionState(entity), shape, inertia);
        info.m_linearDamping = params.linearDamping;
        info.m_angularDamping = params.angularDamping;
        info.m_friction = params.friction;
        info.m_restitution = params.restitution;
        btRigidBody* body = createRigidBody(info);

        const CollisionGroup* group = findCollisionGroup(params.groupId);
        dynamicsWorld_->addRigidBody(body, group ? filterBits(group->group) : 0, group ? filterBits(group->mask) : 0);
        if (params.disableDeactivation) {
            body->setActivationState(DISABLE_DEACTIVATION);
        }
        body->setUserIndex(static_cast<int>(entity.getID()));
        body->setUserPointer(nullptr);
        if (params.noContactResponse) {
            // Added to the existing flags so that the static flag Bullet sets for mass 0 survives.
            // Contacts are still detected, but they push nothing.
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        }
        data.body = body;
        data.meshInterface = meshInterface;
        // Only mesh shapes go on reading the mesh's arrays; box, sphere and hull shapes hold their
        // own data.
        if (meshInterface != nullptr) {
            data.meshKeepAlive = mesh->keepAlive;
        }
    }
    store_.add(entity, std::move(data));
}

bool PhysicsComponentProcessor::addBody(Entity entity, btRigidBody* body, Id groupName) {
    if (body == nullptr) {
        return false;
    }
    const CollisionGroup* group = findCollisionGroup(groupName);
    if (group == nullptr) {
        // A caller may offer the same body again, and a second entry in refused_ would free it
        // twice in the destructor.
        if (!body->isInWorld() && std::find(refused_.begin(), refused_.end(), body) == refused_.end()) {
            refused_.push_back(body);
        }
        return false;
    }
    return addBodyWithMask(entity, body, group->group, group->mask);
}

bool PhysicsComponentProcessor::addBodyWithMask(Entity entity, btRigidBody* body, std::int16_t group,
                                                std::int16_t mask) {
    if (body == nullptr || body->isInWorld()) {
        // In the world already: owned by a record or by whoever added it.
        return false;
    }
    auto refused = std::find(refused_.begin(), refused_.end(), body);
    if (!entity.isValid() || store_.has(entity)) {
        if (refused == refused_.end()) {
            refused_.push_back(body);
        }
        return false;
    }
    // A body refused earlier may be accepted now. It has to leave the list, or both its record and
    // the destructor would free it.
    if (refused != refused_.end()) {
        refused_.erase(refused);
    }
    // Unlike add, nothing is read from the entity here: the body keeps its own transform and shape
    // scale.
    dynamicsWorld_->addRigidBody(body, filterBits(group), filterBits(mask));
    body->setUserIndex(static_cast<int>(entity.getID()));
    body->setUserPointer(nullptr);
    // With meshInterface left null, a triangle array behind a handed-over mesh shape is not
    // released with the record.
    Data data;
    data.entity = entity;
    data.body = body;
    store_.add(entity, std::move(data));
    return true;
}

btRigidBody* PhysicsComponentProcessor::getBody(Entity entity) const {
    const Data* data = store_.find(entity);
    return data == nullptr ? nullptr : data->body;
}

void PhysicsComponentProcessor::moveBody(btRigidBody& body, const btTransform& transform) {
    // Each write advances the body's update revision by one.
    body.setWorldTransform(transform);
    // Bullet computes what it writes to the motion state from the interpolation transform. If only
    // the world transform were set, the next write-back could return the entity to its old place.
    body.setInterpolationWorldTransform(transform);
}

// The scene graph calls the two teleports right after its setters, which
// pass the value they were given: a position or orientation in the parent's
// frame. For a root that is world space; for a child it is not, so a child's
// body takes the entity's world placement, which the scene graph has just
// brought up to date.
void PhysicsComponentProcessor::teleportPosition(Entity entity, const glm::vec3& position) {
    btRigidBody* body = getBody(entity);
    if (body == nullptr) {
        return;
    }
    glm::vec3 target = position;
    if (const SceneGraphComponentProcessor* graph = physicstransforms::findSceneGraph(world_);
        graph != nullptr && graph->getParent(entity).isValid()) {
        target = graph->getWorldPosition(entity);
    }
    // Starts from the body's current transform so that only the position changes;
    // teleportOrientation likewise replaces only the basis.
    btTransform transform = body->getWorldTransform();
    transform.setOrigin(toBullet(target));
    moveBody(*body, transform);
}

void PhysicsComponentProcessor::teleportOrientation(Entity entity, const glm::quat& orientation) {
    btRigidBody* body = getBody(entity);
    if (body == nullptr) {
        return;
    }
    glm::quat target = orientation;
    if (const SceneGraphComponentProcessor* graph = physicstransforms::findSceneGraph(world_);
        graph != nullptr && graph->getParent(entity).isValid()) {
        target = graph->getWorldOrientation(entity);
    }
    btTransform transform = body->getWorldTransform();
    transform.setBasis(physicstransforms::basisFromQuaternion(target));
    moveBody(*body, transform);
}

btSphereShape* PhysicsComponentProcessor::createSphereShape(float radius) { return place<btSphereShape>(radius); }

// Bullet's height is the distance between the two cap centres, so radius 0.5 with height 1 gives a
// capsule 2 units long.
btCollisionShape* PhysicsComponentProcessor::createCapsuleShape(int axis, float radius, float height) {
    switch (axis) {
        case 0:
            return place<btCapsuleShapeX>(radius, height);
        case 1:
            return place<btCapsuleShape>(radius, height);
        case 2:
            return place<btCapsuleShapeZ>(radius, height);
        default:
            return nullptr;
    }
}

btBoxShape* PhysicsComponentProcessor::createBoxShape(const glm::vec3& halfExtents) {
    return place<btBoxShape>(toBullet(halfExtents));
}

// The caller holds the result until a body carrying it is handed over; from then on releaseBody
// frees it with the body.
PhysicsComponentMotionState* PhysicsComponentProcessor::createMotionState(Entity entity) {
    return place<PhysicsComponentMotionState>(world_, entity);
}

PhysicsComponentMotionStateKinematic* PhysicsComponentProcessor::createKinematicMotionState(Entity entity) {
    return place<PhysicsComponentMotionStateKinematic>(world_, entity);
}

btRigidBody* PhysicsComponentProcessor::createRigidBody(const btRigidBody::btRigidBodyConstructionInfo& info) {
    return place<btRigidBody>(info);
}

}  // namespace grelt
