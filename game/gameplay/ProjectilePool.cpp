/*
 * Flies shots as physics bodies that push nothing, and finds what they hit. shoot() creates the
 * entity, its picture and its body; afterSubstep() then looks for hits after every physics
 * substep, first among the contacts and then with a ray along the path flown. Hits are only
 * recorded there, and update() publishes them later, so listeners do not run inside the physics
 * step. The lifetime ties the stages together: above 0 the shot flies, recordHit() sets it to -1,
 * and update() removes whatever is at 0 or below.
 */
#include "game/app/RigidBodies.h"
#include "game/gameplay/ProjectilePool.h"

#include <optional>
#include <string>

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>

#include "engine/controller/EngineController.h"
#include "engine/physics/PhysicsComponentMotionState.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/EventBus.h"
#include "game/app/GameServices.h"
#include "game/app/Geometry.h"
#include "game/database/ScriptValue.h"
#include "game/gameplay/EngineAccess.h"
#include "sqrat.h"

namespace zorva {

namespace {

// These numbers are compared with the shapeType of weapon descriptions, so they have to stay in
// step with that data.
constexpr std::int32_t kSphereShape = 1;
constexpr std::int32_t kCapsuleShape = 0;
// Index 2 is the z axis. shoot() turns the entity's -z towards the target, so the capsule lies
// lengthwise along its flight.
constexpr int kCapsuleAlongZ = 2;

// A body marks itself as a projectile through its user pointer, which the
// physics component leaves empty on every other body.
bool isProjectileBody(const btCollisionObject* object) { return object != nullptr && object->getUserPointer() != nullptr; }

// An unknown shape type gives null; shoot() then leaves the projectile without a body, so it hits
// nothing and just lives out its time.
btCollisionShape* makeShape(grelt::PhysicsComponentProcessor& physics, const ProjectileWeaponDescription& shot) {
    switch (shot.shapeType) {
        case kSphereShape:
            return physics.createSphereShape(shot.shapeRadius);
        case kCapsuleShape:
            return physics.createCapsuleShape(kCapsuleAlongZ, shot.shapeRadius, shot.shapeHeight);
        default:
            return nullptr;
    }
}

} // namespace

// Sounds and renderers are both optional in the presentation. A kind without a renderer keeps a
// null slot, and its shots fly unseen.
ProjectilePool::ProjectilePool(grelt::World& world, const GameplayPresentation& presentation) : m_world(world) {
    if (grelt::PhysicsComponentProcessor* physics = physicsOf(world)) {
        m_substeps = physics->addSubstepListener([this](float seconds) { afterSubstep(seconds); });
    }
    if (presentation.shotSounds) m_shotSounds = presentation.shotSounds(world);
    if (presentation.projectileRenderers) {
        for (std::size_t kind = 0; kind < kRenderKinds; ++kind) {
            setRenderer(static_cast<std::int32_t>(kind),
                        presentation.projectileRenderers(world, static_cast<std::int32_t>(kind)));
        }
    }
}

// Asks the script's global function for the data. Without a script machine, without that function,
// or when it returns nothing, the result is an empty ScriptValue.
ScriptValue ProjectilePool::getRenderData(const std::string& renderName) {
    HSQUIRRELVM vm = Sqrat::DefaultVM::Get();
    if (vm == nullptr) {
        return ScriptValue();
    }
    Sqrat::Function renderData(Sqrat::RootTable(vm), "GetProjectileRenderData");
    if (renderData.IsNull()) {
        return ScriptValue();
    }
    Sqrat::SharedPtr<Sqrat::Object> result = renderData.Evaluate<Sqrat::Object>(renderName);
    return result ? ScriptValue(*result) : ScriptValue();
}

ProjectilePool::~ProjectilePool() {
    // The world's game processors, this pool's owner among them, go before
    // its physics.
    if (grelt::PhysicsComponentProcessor* physics = m_substeps != 0 ? physicsOf(m_world) : nullptr) {
        physics->removeSubstepListener(m_substeps);
    }
}

// Replaces the renderer of that kind; for a kind out of range the one handed in is destroyed.
// Flying projectiles borrow a plain pointer to their renderer, so it should not be replaced while
// any of them still use it.
void ProjectilePool::setRenderer(std::int32_t renderKind, std::unique_ptr<IProjectilesRender> renderer) {
    if (renderKind >= 0 && static_cast<std::size_t>(renderKind) < kRenderKinds) {
        m_renderers[static_cast<std::size_t>(renderKind)] = std::move(renderer);
    }
}

// Places the entity first, because the renderer and the body are set up on it afterwards. The
// projectile joins m_projectiles before WeaponShot is published, so listeners find the pool
// complete.
void ProjectilePool::shoot(grelt::Entity shooter, const glm::vec3& position, const glm::vec3& direction,
                           ProjectileShot& shot, std::int16_t collisionGroup, std::int16_t collisionMask,
                           bool playSound) {
    const ProjectileWeaponDescription& params = shot.params;
    const grelt::Entity entity = m_world.spawn();
    // A zero direction (a target exactly at the muzzle) keeps the default
    // orientation instead of turning by a rotation built from NaNs.
    const float length = glm::length(direction);
    if (grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(m_world)) {
        sceneGraph->setPosition(entity, position);
        if (length > 0.0f) {
            sceneGraph->setOrientation(entity, utils::rotationBetween(glm::vec3(0.0f, 0.0f, -1.0f), direction / length));
        }
    }

    Projectile projectile;
    projectile.entity = entity;
    projectile.shooter = shooter;
    projectile.damage = params.bulletDamage;
    projectile.impactEffect = params.renderImpact;
    projectile.renderId = params.renderProjectile;
    projectile.collisionGroup = collisionGroup;
    projectile.collisionMask = collisionMask;
    if (params.renderKind >= 0 && static_cast<std::size_t>(params.renderKind) < kRenderKinds) {
        projectile.renderer = m_renderers[static_cast<std::size_t>(params.renderKind)].get();
    }
    if (projectile.renderer != nullptr) {
        const float offset = projectile.renderer->add(params, entity);
        if (grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(m_world)) {
            // The renderer decides how far ahead of the muzzle its picture starts; the entity
            // moves by that offset along the shot's direction.
            sceneGraph->translate(entity, direction * offset);
        }
    }

    grelt::PhysicsComponentProcessor* physics = physicsOf(m_world);
    btCollisionShape* shape = physics != nullptr ? makeShape(*physics, params) : nullptr;
    if (shape != nullptr) {
        RigidBodySettings settings;
        settings.mass = 1.0f;
        settings.friction = 0.0f;
        // Contacts are still reported but not resolved, so neither the shot nor its target is
        // pushed by the touch; damage travels through the hit events instead.
        settings.noContactResponse = true;
        settings.alwaysActive = true;
        btRigidBody* body = buildRigidBody(*physics, entity, shape, settings);
        body->setAngularFactor(0.0f);
        physics->addBodyWithMask(entity, body, collisionGroup, collisionMask);
        // With a mass of 1 the impulse equals the change in speed: a unit direction and a
        // magnitude of 200 give 200 units per second.
        body->applyCentralImpulse(btVector3(direction.x, direction.y, direction.z) * params.impulseMagnitude);
        // Only whether this pointer is null is ever tested, not what it points to.
        body->setUserPointer(this);
        // The first sweep starts here, so the stretch flown in the first substep is covered too.
        projectile.lastPosition = fromBullet(body->getWorldTransform().getOrigin());
    }
    projectile.lifetime = params.bulletLifeTime;

    if (playSound) {
        playShotSound(shot, position);
    }
    m_projectiles.add(entity, projectile);
    publish(events::WeaponShot{shooter, position});
}

void ProjectilePool::playShotSound(ProjectileShot& shot, const glm::vec3& position) {
    // The counter moves on only when a sound was really played.
    if (m_shotSounds != nullptr && m_shotSounds->play(shot.params, shot.soundCounter, position)) {
        shot.soundCounter += 1;
    }
}

// Copies everything the event needs, so the hit stays complete after the projectile is gone. The
// negative lifetime ends the flight, and the substep number lets further contacts of this same
// substep still count.
void ProjectilePool::recordHit(Projectile& projectile, grelt::Entity target, const glm::vec3& at) {
    events::BulletCollision hit;
    hit.target = target;
    hit.shooter = projectile.shooter;
    hit.position = at;
    hit.damage = projectile.damage;
    hit.impactEffect = projectile.impactEffect;
    m_hits.push_back(hit);
    projectile.lifetime = -1.0f;
    projectile.hitInSubstep = m_substepCount;
}

// Catches what a fast shot jumps over: at 300 units per second and substeps of 1/60 s it moves 5
// units at a time and could pass a wall 1 unit thick without any contact. The end of this stretch
// is stored before the early return, so the next one starts where this one stopped.
void ProjectilePool::sweep(Projectile& projectile, const glm::vec3& to) {
    const glm::vec3 from = projectile.lastPosition;
    projectile.lastPosition = to;
    if (!(glm::length(to - from) > 0.0f)) {
        return;
    }
    const btCollisionWorld* bodies = physicsOf(m_world)->getPhysicsWorld();
    // The filter bits as the body's own, widened without their sign.
    const auto bits = [](std::int16_t value) { return static_cast<int>(static_cast<std::uint16_t>(value)); };
    const std::optional<grelt::PhysicsRayHit> met =
        grelt::rayTestClosest(*bodies, from, to, bits(projectile.collisionGroup), bits(projectile.collisionMask));
    if (met && met->entity.isValid() && !isProjectileBody(met->object)) {
        recordHit(projectile, met->entity, met->point);
    }
}

// Contacts are handled before sweeps, so a shot that already touched something is not swept as
// well and does not report the same target twice.
void ProjectilePool::afterSubstep(float seconds) {
    grelt::PhysicsComponentProcessor* physics = physicsOf(m_world);
    btDiscreteDynamicsWorld* dynamics = physics != nullptr ? physics->getPhysicsWorld() : nullptr;
    if (dynamics == nullptr || m_projectiles.empty()) {
        return;
    }
    // Advanced before any hit is recorded, so the number stamped by recordHit() belongs to this
    // substep.
    ++m_substepCount;
    // What the substep's contacts show: a projectile in flight (or one that
    // has just hit something else in this same substep) touching a body.
    btDispatcher& dispatcher = *dynamics->getDispatcher();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        if (manifold->getNumContacts() < 1) {
            continue;
        }
        const btCollisionObject* first = manifold->getBody0();
        const btCollisionObject* second = manifold->getBody1();
        const bool firstIsProjectile = isProjectileBody(first);
        // Equal answers mean two projectiles or none, and neither pair is a hit.
        if (firstIsProjectile == isProjectileBody(second)) {
            continue;
        }
        const grelt::Entity projectileEntity = grelt::entityOfCollisionObject(firstIsProjectile ? first : second);
        const grelt::Entity target = grelt::entityOfCollisionObject(firstIsProjectile ? second : first);
        Projectile* projectile = m_projectiles.find(projectileEntity);
        if (!target.isValid() || projectile == nullptr) {
            continue;
        }
        // Lets one shot hit several bodies, but within one substep only. Touching A and B in
        // substep 7, the first hit sets the lifetime to -1 and the stamp to 7, and the second
        // passes because the stamp matches; in substep 8 both contacts are skipped.
        if (!(projectile->lifetime > 0.0f) && projectile->hitInSubstep != m_substepCount) {
            continue;
        }
        recordHit(*projectile, target, fromBullet(manifold->getContactPoint(0).getPositionWorldOnA()));
    }
    // What lay on the way each one flew in the substep and touched nothing.
    auto& records = m_projectiles.records();
    // Records and entities run in parallel: the same index means the same projectile.
    const auto& entities = m_projectiles.entities();
    for (std::size_t i = 0; i < records.size(); ++i) {
        Projectile& projectile = records[i];
        if (!(projectile.lifetime > 0.0f)) {
            continue;
        }
        if (const btRigidBody* body = physics->getBody(entities[i])) {
            sweep(projectile, fromBullet(body->getWorldTransform().getOrigin()));
        }
        // Time is counted for shots without a body as well, so they also expire. A shot hit just
        // above keeps its -1.
        if (projectile.lifetime > 0.0f) {
            projectile.lifetime -= seconds;
        }
    }
}

// Publishes first and removes afterwards, so a listener runs while the projectile that made the
// hit is still in the pool.
void ProjectilePool::update(float dt) {
    m_removeList.clear();
    // The listeners may fire, which adds projectiles but no hits; the list
    // is swapped out so that it stays as it was while it is walked.
    m_publishing.swap(m_hits);
    m_hits.clear();
    for (const events::BulletCollision& hit : m_publishing) {
        publish(hit);
    }
    m_publishing.clear();

    auto& records = m_projectiles.records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Without physics to fly in, a projectile's lifetime counts frames.
        if (m_substeps == 0) {
            records[i].lifetime -= dt;
        }
        // Takes both the shots that hit something and those whose time ran out. They are removed
        // in a second loop because removing changes the records being walked.
        if (records[i].lifetime <= 0.0f) {
            m_removeList.push_back(m_projectiles.entities()[i]);
        }
    }

    for (grelt::Entity entity : m_removeList) {
        const Projectile* projectile = m_projectiles.find(entity);
        if (projectile == nullptr) {
            continue;
        }
        if (projectile->renderer != nullptr) {
            // The renderer lets go before the entity is destroyed, as it was given that entity in
            // shoot().
            projectile->renderer->remove(projectile->renderId, entity);
        }
        m_world.destroyWhenSafe(entity, true);
        m_projectiles.remove(entity);
    }
}

void ProjectilePool::draw(grelt::RenderQueue& queue) {
    for (const std::unique_ptr<IProjectilesRender>& renderer : m_renderers) {
        if (renderer) {
            renderer->draw(queue);
        }
    }
}

} // namespace zorva
