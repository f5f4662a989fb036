/*
 * Mounts a turret on an entity by hinging its rack to an unseen anchor body. init builds the
 * turret first, because the mount needs its rack body, and then the mount. Each frame the anchor
 * is moved to the carrier's pose and the hinge carries that motion to the rack in the physics
 * step.
 */
#include "game/app/RigidBodies.h"
#include "game/gameplay/TurretController.h"

#include <utility>

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <json/value.h>

#include "engine/physics/PhysicsComponentMotionStateKinematic.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/gameplay/ColonialTurret.h"
#include "game/gameplay/EngineAccess.h"

namespace zorva {

namespace {


constexpr float kAnchorRadius = 1.0f;
constexpr float kAnchorDamping = 0.5f;
constexpr grelt::Id kAnchorGroup{"no_collision"};
const btVector3 kAnchorPivot(0.0f, 0.001f, 0.0f);

// Same place and facing as the carrier; a kinematic body follows.
void followCarrier(const grelt::World& world, grelt::Entity anchor, grelt::Entity carrier) {
    if (grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(world)) {
        sceneGraph->setPosition(anchor, sceneGraph->getWorldPosition(carrier));
        sceneGraph->setOrientation(anchor, sceneGraph->getWorldOrientation(carrier));
    }
}

} // namespace

TurretMount::TurretMount(grelt::World& world, grelt::Entity carrier, btRigidBody* rackBody, const glm::vec3& axis,
                         const glm::vec3& pivot)
    : world(world), anchor(world.spawn()) {
    // Done before the body is built, so the anchor entity already has the carrier's pose by then.
    followCarrier(world, anchor, carrier);
    grelt::PhysicsComponentProcessor* physics = physicsOf(world);
    if (physics == nullptr) {
        return;
    }
    RigidBodySettings settings;
    settings.linearDamping = kAnchorDamping;
    settings.angularDamping = kAnchorDamping;
    settings.friction = 0.0f;
    // Kinematic, so its pose is set from outside and the hinge cannot drag it; without contact
    // response it pushes nothing it overlaps.
    settings.kinematic = true;
    settings.noContactResponse = true;
    settings.alwaysActive = true;
    btRigidBody* body = buildRigidBody(*physics, anchor, physics->createSphereShape(kAnchorRadius), settings);
    // addBody runs first, so the anchor gets its body even when there is no rack to hinge.
    if (!physics->addBody(anchor, body, kAnchorGroup) || rackBody == nullptr) {
        return;
    }
    // Each pivot is in its own body's frame, rack first. The same axis vector serves both frames,
    // so the axes line up when rack and anchor face the same way.
    hinge = std::make_unique<btHingeConstraint>(*rackBody, *body, toBullet(pivot), kAnchorPivot, toBullet(axis),
                                                toBullet(axis), false);
    // The physics world does not own the hinge; true turns off collisions between the two linked
    // bodies.
    physics->getPhysicsWorld()->addConstraint(hinge.get(), true);
}

TurretMount::~TurretMount() {
    if (grelt::PhysicsComponentProcessor* physics = physicsOf(world)) {
        // The physics world holds a bare pointer to the hinge, so it must let go before the hinge
        // is freed.
        turret::removeConstraintIfPresent(physics->getPhysicsWorld(), hinge.get());
    }
    hinge.reset();
    world.destroyWhenSafe(anchor, true);
}

TurretController::TurretController() = default;

TurretController::~TurretController() = default;

void TurretController::init(grelt::World* world, grelt::Entity entity, const Json::Value& data) {
    m_entity = entity;
    // Only an object may be indexed by key; other data, like a missing key, yields null and fails
    // the string test below.
    const Json::Value& path = data.isObject() ? data["turret_data"] : Json::Value::nullSingleton();
    if (world == nullptr || !path.isString()) {
        return;
    }
    const glm::vec3 axis = turret::readVector(data, "turret_axis", glm::vec3(1.0f, 0.0f, 0.0f));
    const glm::vec3 pivot = turret::readVector(data, "turret_pivot", glm::vec3(1.0f, 0.0f, 0.0f));
    auto turret = std::make_unique<ColonialTurret>(*world, entity, path.asString());
    auto mount = std::make_unique<TurretMount>(*world, entity, turret->getRackBody(), axis, pivot);
    // The old mount holds the old rack: it goes first.
    m_mount = std::move(mount);
    m_turret = std::move(turret);
}

void TurretController::onUpdate(float dt) {
    if (m_mount) {
        followCarrier(m_mount->world, m_mount->anchor, m_entity);
    }
    if (m_turret) {
        m_turret->onUpdate(dt);
    }
}

void TurretController::setRotationLimits(float lower, float upper) {
    // The limits live only in the hinge: a call before init has no effect, and a later successful
    // init starts with an unlimited one.
    if (m_mount && m_mount->hinge) {
        turret::setHingeLimitDegrees(*m_mount->hinge, lower, upper);
    }
}

} // namespace zorva
