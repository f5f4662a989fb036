/*
 * Drives a mine from watching through a countdown to its detonation, one step per onUpdate.
 * Health, contact, self-destruct and the aware sphere all go through trigger, and the first three
 * also zero the remaining time so that the countdown branch of the same update ends it. The end is
 * posted to the time manager with the entity, not a pointer to the controller, and detonate looks
 * the controller up again before it publishes and destroys. Updates do nothing until init has
 * given a world; both spheres are optional, and each use checks for them.
 */
#include "game/gameplay/BombController.h"

#include <utility>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <glm/geometric.hpp>
#include <json/value.h>

#include "engine/core/TimeManager.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/EntityControllerComponentProcessor.h"
#include "game/app/GameServices.h"
#include "game/app/LenientJson.h"
#include "game/app/Events.h"
#include "game/gameplay/GameplayPresentation.h"
#include "game/gameplay/HealthComponentProcessor.h"

namespace zorva {

namespace {

btTransform placedAt(const glm::vec3& position) {
    btTransform transform;
    transform.setIdentity();
    transform.setOrigin(btVector3(position.x, position.y, position.z));
    return transform;
}

} // namespace

// The ghost keeps a pointer to the shape, so the shape is declared first and outlives it. Copying
// is deleted because the physics world holds the ghost's address.
class BombController::SphereSensor {
public:
    SphereSensor(btDiscreteDynamicsWorld& physicsWorld, const grelt::CollisionGroup& group, float radius,
                 const glm::vec3& position)
        : m_physicsWorld(physicsWorld), m_shape(radius) {
        m_ghost.setCollisionShape(&m_shape);
        m_ghost.setWorldTransform(placedAt(position));
        // Without contact response the sphere reports overlaps but pushes nothing away.
        m_ghost.setCollisionFlags(m_ghost.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        m_physicsWorld.addCollisionObject(&m_ghost, group.group, group.mask);
    }
    ~SphereSensor() { m_physicsWorld.removeCollisionObject(&m_ghost); }
    SphereSensor(const SphereSensor&) = delete;
    SphereSensor& operator=(const SphereSensor&) = delete;

    // The ghost's overlap list is refreshed by the physics world's own collision pass, so a move
    // shows in overlaps only after the next pass.
    void moveTo(const glm::vec3& position) { m_ghost.setWorldTransform(placedAt(position)); }

    // The live entities of the objects overlapping the sphere, in the
    // ghost's order.
    void overlaps(const grelt::World& world, std::vector<grelt::Entity>& out) const {
        out.clear();
        for (int i = 0; i < m_ghost.getNumOverlappingObjects(); ++i) {
            const grelt::Entity entity = grelt::entityOfCollisionObject(m_ghost.getOverlappingObject(i));
            if (world.alive(entity)) {
                out.push_back(entity);
            }
        }
    }

private:
    btDiscreteDynamicsWorld& m_physicsWorld;
    btSphereShape m_shape;
    btGhostObject m_ghost;
};

BombController::BombController() = default;

BombController::~BombController() = default;

void BombController::init(grelt::World* world, grelt::Entity entity, const Json::Value& data) {
    // Data that is not an object is read as an empty one, which leaves the settings at their
    // defaults.
    const Json::Value settings = data.isObject() ? data : Json::Value(Json::objectValue);
    m_awareRad = lenient::readFloat(settings, "awareRad", 0.0f);
    // Both the setting and the running countdown: onUpdate subtracts from this field, and a new
    // init restores it.
    m_detonateTime = lenient::readFloat(settings, "detonateTime", 0.0f);
    m_awareTag = lenient::readId(settings, "awareTag");
    m_damage = lenient::readFloat(settings, "damage", 0.0f);
    m_damageRad = lenient::readFloat(settings, "damageRad", 0.0f);
    m_detonateImmediatelyRadius = lenient::readFloat(settings, "detonateImmediatelyRadius", 0.0f);
    m_sensorTag = lenient::readId(settings, "sensorTag");
    m_entity = entity;
    m_state = WATCHING;
    m_world = world;

    // Cleared before the early returns below, so a repeated init never keeps the spheres or health
    // check of the earlier one.
    m_awareSensor.reset();
    m_damageSensor.reset();
    m_health = nullptr;
    if (m_world == nullptr) {
        return;
    }
    // Without hit points or a sensor group the bomb is left half-made: no
    // spheres and no health check. Only direct contact sets it off.
    const auto* health = m_world->findProcessor<HealthComponentProcessor>();
    auto& physics = m_world->physics();
    const grelt::CollisionGroup* group = physics.findCollisionGroup(m_sensorTag);
    btDiscreteDynamicsWorld* physicsWorld = physics.getPhysicsWorld();
    if (health == nullptr || !health->has(entity) || group == nullptr || physicsWorld == nullptr) {
        return;
    }
    m_health = health;
    const glm::vec3 position = m_world->sceneGraph().getWorldPosition(entity);
    m_awareSensor = std::make_unique<SphereSensor>(*physicsWorld, *group, m_awareRad, position);
    m_damageSensor = std::make_unique<SphereSensor>(*physicsWorld, *group, m_damageRad, position);
}

void BombController::armSelfDestruct(float seconds) {
    m_selfDestructTimer = seconds;
    m_selfDestructArmed = true;
}

// Works only from WATCHING, so later causes cannot restart the countdown. It frees the aware
// sphere, which is why onUpdate walks the copied list in m_overlaps and not the ghost's own.
void BombController::trigger() {
    if (m_state != WATCHING) {
        return;
    }
    m_state = COUNTING_DOWN;
    m_awareSensor.reset();
}

// Measures between scene graph positions and does not ask the physics world, so it also works for
// a bomb without spheres. The radius is inclusive.
bool BombController::anyTaggedWithin(float radius, const glm::vec3& position) const {
    auto& sceneGraph = m_world->sceneGraph();
    for (grelt::Entity carrier : m_world->tags().getEntitiesWithTag(m_awareTag)) {
        if (m_world->alive(carrier) && glm::distance(sceneGraph.getWorldPosition(carrier), position) <= radius) {
            return true;
        }
    }
    return false;
}

void BombController::onUpdate(float dt) {
    if (m_state == DETONATED || m_world == nullptr || !m_world->alive(m_entity)) {
        return;
    }
    const glm::vec3 position = m_world->sceneGraph().getWorldPosition(m_entity);
    if (m_awareSensor) {
        m_awareSensor->moveTo(position);
    }
    if (m_damageSensor) {
        m_damageSensor->moveTo(position);
    }

    // A bomb whose health record is gone is not thereby shot down.
    if (m_health != nullptr && m_health->has(m_entity) && m_health->getHealthPercent(m_entity) <= 0.0f) {
        trigger();
        // Set even if trigger did nothing, which cuts short a countdown already running.
        m_detonateTime = 0.0f;
    }
    if (anyTaggedWithin(m_detonateImmediatelyRadius, position)) {
        trigger();
        m_detonateTime = 0.0f;
    }
    if (m_selfDestructArmed) {
        m_selfDestructTimer -= dt;
        if (m_selfDestructTimer <= 0.0f) {
            m_selfDestructArmed = false;
            trigger();
            m_detonateTime = 0.0f;
        }
    }

    // A bomb set off above arrives here in the same update with no time left. One sensed in the
    // branch below starts counting in the next update: with a detonateTime of 1.5 and steps of
    // 0.5, the detonation is posted in the third update after the sensing one.
    if (m_state == COUNTING_DOWN) {
        m_detonateTime -= dt;
        if (m_detonateTime <= 0.0f) {
            grelt::World& world = *m_world;
            const grelt::Entity bomb = m_entity;
            world.timeManager().enqueueForNextUpdate([&world, bomb] { detonate(world, bomb); });
            // Makes later updates return at their first check, so the detonation is posted only
            // once.
            m_state = DETONATED;
        }
    } else if (m_awareSensor) {
        m_awareSensor->overlaps(*m_world, m_overlaps);
        const auto& tags = m_world->tags();
        for (grelt::Entity entity : m_overlaps) {
            if (tags.hasTag(entity, m_awareTag)) {
                playSound3D(*m_world, kChargeSound, position);
                trigger();
                break;
            }
        }
    }
}

void BombController::detonate(grelt::World& world, grelt::Entity bomb) {
    // The bomb may have been destroyed (and its controller with it) since
    // the detonation was posted.
    auto* controllers = world.findProcessor<EntityControllerComponentProcessor>();
    const EntityControllerComponentProcessor::Component* component =
        controllers != nullptr ? controllers->find(bomb) : nullptr;
    if (component == nullptr) {
        return;
    }
    // The shared copy keeps the controller alive while publishDetonation destroys the entity it
    // belongs to.
    const std::shared_ptr<IEntityController> controller = component->controller;
    if (auto* self = dynamic_cast<BombController*>(controller.get())) {
        self->publishDetonation(world);
    }
}

void BombController::publishDetonation(grelt::World& world) {
    events::BombDetonated event;
    event.bomb = m_entity;
    event.position = world.sceneGraph().getWorldPosition(m_entity);
    event.damage = m_damage;
    // Half the damage radius: a radius of 10 gives a scale of 5.
    event.scale = m_damageRad * 0.5f;
    if (m_damageSensor) {
        // The sphere stands where the last onUpdate put it. The tag that sets the bomb off also
        // picks the targets.
        m_damageSensor->overlaps(world, m_overlaps);
        const auto& tags = world.tags();
        for (grelt::Entity entity : m_overlaps) {
            if (tags.hasTag(entity, m_awareTag)) {
                event.targets.push_back(entity);
            }
        }
    }
    // Published before the destroy call, so the bomb has not yet been removed when the event goes
    // out.
    publish(event);
    // Run by the time manager, where no record is being walked.
    world.destroyWithChildren(m_entity);
}

} // namespace zorva
