/*
 * Runs missile launchers and the missiles they fire. A successful fire() spends one of the
 * launcher's volleys and appends its missiles to m_missiles, which owns them. Each update() first
 * drops the missiles that are no longer alive, then steers the others with forces and tests the
 * homing ones for contact. A missile that explodes or leaves the view sets its lifetime below
 * zero, and the sweep of the next update removes it. The player entity, looked up by name in
 * update(), decides which missiles raise the warning and lose their lock to a boost. The loader
 * attaches a launcher from JSON.
 */
#include "game/app/RigidBodies.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"

#include <algorithm>

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>
#include <glm/vec4.hpp>
#include <json/value.h>

#include "engine/core/Random.h"
#include "engine/physics/PhysicsComponentMotionState.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/ContactSensorCallback.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/Geometry.h"
#include "game/app/GlobalIds.h"
#include "game/database/GameDatabase.h"
#include "game/gameplay/EngineAccess.h"
#include "game/gameplay/GameplayPresentation.h"
#include "game/gameplay/LoaderReports.h"
#include "game/gameplay/VisualComponentProcessor.h"

namespace zorva {

namespace {

// The jitter ranges are force per unit of distance, before the cap set in fire(). At distance 2 a
// lone missile draws between 14 and 20, one of a volley between 60 and 80, which drives the
// missiles of a volley apart although they share a start point.
constexpr float kSingleJitterMin = 7.0f;
constexpr float kSingleJitterMax = 10.0f;
constexpr float kVolleyJitterMin = 30.0f;
constexpr float kVolleyJitterMax = 40.0f;
constexpr float kMissileLifetime = 30.0f;

} // namespace

// Each processor is optional. Without physics the missile has no body, so it can neither be pushed
// nor explode and ends when its lifetime runs out or its launcher is gone.
Missile::Missile(grelt::World& world, const glm::vec3& position, grelt::Entity target, grelt::Entity launcher,
                 const MissileParams& params)
    : m_world(world),
      m_data(world.findProcessor<DataComponentProcessor>()),
      m_lifetime(params.lifetime),
      m_damage(params.damage),
      m_jitter(params.jitter),
      m_homingForce(params.homing),
      m_collisionGroup(params.collisionGroup),
      m_collisionMask(params.collisionMask),
      m_target(target),
      m_launcher(launcher) {
    m_entity = world.spawn();
    if (grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(world)) {
        sceneGraph->setPosition(m_entity, position);
    }
    if (auto* physics = builtinOf<grelt::PhysicsComponentProcessor>(world, grelt::BuiltinProcessor::Physics)) {
        // The body passes through what it meets; hits are found by the contact test in
        // checkExplosion() instead. It has to stay active because applyCentralForce does not wake
        // a sleeping Bullet body.
        RigidBodySettings settings;
        settings.mass = params.missileMass;
        settings.noContactResponse = true;
        settings.alwaysActive = true;
        btRigidBody* body =
            buildRigidBody(*physics, m_entity, physics->createSphereShape(params.missileRadius), settings);
        // m_body is kept only when the body was really added; push() and checkExplosion() take
        // null as "no body" and do nothing.
        if (physics->addBodyWithMask(m_entity, body, params.collisionGroup, params.collisionMask)) {
            m_body = body;
        }
    }
    if (const GameplayPresentation& presentation = presentationOf(world); presentation.trails) {
        presentation.trails(world, m_entity, params.trails);
    }
    showEffect(world, m_entity, params.warheadVfx);
    // Read once at launch, from the first target: by the time retarget() needs the answer, that
    // target may be gone and its tags with it.
    if (auto* tags = builtinOf<grelt::TagComponentProcessor>(world, grelt::BuiltinProcessor::Tags)) {
        m_retargetToEnemies = tags->hasTag(target, NPC_ENEMY_TAG);
    }
}

// Spent missiles are dropped inside the launcher's update: the body is gone
// at once and removed at the world's safe point.
Missile::~Missile() { m_world.destroyWhenSafe(m_entity, true); }

// A missile does not outlive its launcher's entity, whatever lifetime it has left.
bool Missile::isAlive() const { return m_lifetime > 0.0f && m_world.alive(m_launcher); }

// A target that is still alive but flagged "npc_dying" no longer counts, so missiles turn away
// before its entity is destroyed. Without the data processor, being alive is enough.
bool Missile::isTargetValid() const {
    if (!m_world.alive(m_target)) {
        return false;
    }
    return m_data == nullptr || !m_data->getBool(m_target, grelt::Id("npc_dying"), false);
}

void Missile::push(const glm::vec3& force) {
    if (m_body != nullptr) {
        m_body->applyCentralForce(btVector3(force.x, force.y, force.z));
    }
}

void Missile::update(float dt) {
    grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(m_world);
    if (sceneGraph == nullptr) {
        return;
    }
    m_lifetime -= dt;
    const glm::vec3 position = sceneGraph->getWorldPosition(m_entity);
    if (m_homing) {
        if (isTargetValid()) {
            const glm::vec3 towards = sceneGraph->getWorldPosition(m_target) - position;
            const float distance = glm::length(towards);
            // On top of the target there is no direction to push in, and the division would be by
            // zero.
            if (distance > 0.0f) {
                push(towards / distance * m_homingForce(distance));
            }
            // due(dt) stands first so that it is called on the first frame too; the flag then
            // forces a draw even if nothing is due yet. The strength follows the distance at the
            // moment of the draw and is not adjusted until the next one.
            if (m_jitterPace.due(dt) || !m_jitterDrawn) {
                m_jitterForce = utils::randomUnitVector() * m_jitter(distance);
                m_jitterDrawn = true;
            }
            // Bullet clears applied forces after stepping, so the held jitter has to be applied
            // again each frame.
            push(m_jitterForce);
        } else if (m_volleyRetarget && retarget()) {
            // On the new target from the next frame.
        } else if (m_body != nullptr) {
            // With no target to steer for, the missile keeps accelerating gently along its own
            // forward axis, the negative Z axis of its body.
            const btVector3 forward = -m_body->getWorldTransform().getBasis().getColumn(2);
            if (forward.length2() > 0.0f) {
                push(fromBullet(forward.normalized()) * kStraightForce);
            }
        }
    } else {
        // The chase of the point behind the target, while the camera sees it.
        if (m_world.alive(m_target)) {
            // With the target at the origin and facing (0, 0, -1), the point aimed at is (0, 0,
            // 10).
            const glm::vec3 aim =
                sceneGraph->getWorldPosition(m_target) - kChaseBehind * sceneGraph->getWorldDirection(m_target);
            const float distance = glm::length(aim - position);
            if (distance > 0.0f) {
                push((aim - position) / distance * m_homingForce(distance));
            }
        }
        // Starts as false, so a missile without a lock also ends when there is no camera or no
        // body to test.
        bool seen = false;
        const std::shared_ptr<grelt::Camera> camera = m_world.getCamera();
        if (camera != nullptr && m_body != nullptr) {
            btVector3 low;
            btVector3 high;
            // The bounding sphere of the body's box: its centre is the middle of the two corners
            // and its radius half the diagonal. Corners (-1, -1, -1) and (1, 1, 1) give radius
            // 1.73.
            m_body->getAabb(low, high);
            const glm::vec3 centre = fromBullet((low + high) * 0.5f);
            seen = camera->getFrustum().sphereInFrustum(centre, 0.5f * (high - low).length());
        }
        if (!seen) {
            m_lifetime = -1.0f;
        }
    }
    // Once the lock is lost the missile can no longer explode, even if it flies through its
    // target.
    if (m_homing) {
        checkExplosion();
    }
}

// Swaps the lost target for a random entity tagged as an enemy, if the first target was one. On
// false the missile flies straight for this frame and update() asks again on the next.
bool Missile::retarget() {
    if (!m_retargetToEnemies) {
        return false;
    }
    auto* tags = builtinOf<grelt::TagComponentProcessor>(m_world, grelt::BuiltinProcessor::Tags);
    if (tags == nullptr) {
        return false;
    }
    const grelt::TagComponentProcessor::EntitySet& enemies = tags->getEntitiesWithTag(NPC_ENEMY_TAG);
    // Also keeps the modulo below from dividing by zero.
    if (enemies.size() == 0) {
        return false;
    }
    auto pick = enemies.begin();
    // The set is reached by iterator, so the random index is walked to. A dying enemy can be
    // picked; isTargetValid() then rejects it on the next frame and another is drawn.
    std::advance(pick, static_cast<std::size_t>(grelt::utils::rand()) % enemies.size());
    if (!m_world.alive(*pick)) {
        return false;
    }
    m_target = *pick;
    return true;
}

void Missile::checkExplosion() {
    auto* physics = builtinOf<grelt::PhysicsComponentProcessor>(m_world, grelt::BuiltinProcessor::Physics);
    if (physics == nullptr || m_body == nullptr || physics->getPhysicsWorld() == nullptr) {
        return;
    }
    utils::ContactSensorCallback sensor(*m_body);
    // contactTest filters by the callback's group and mask, so the missile's own are copied into
    // it.
    sensor.m_collisionFilterGroup = m_collisionGroup;
    sensor.m_collisionFilterMask = m_collisionMask;
    physics->getPhysicsWorld()->contactTest(m_body, sensor);
    if (!sensor.hit) {
        return;
    }
    m_lifetime = -1.0f;
    // Listeners may destroy entities (this missile's launcher too): nothing
    // of the missile is read after this.
    publish(events::RocketExplosion{sensor.pointOnA, m_launcher, sensor.otherEntity, m_damage});
}

MissileLauncherComponentProcessor::MissileLauncherComponentProcessor(grelt::World& world) : m_world(world) {
    m_accelerationEnabled = subscribe(this, &MissileLauncherComponentProcessor::onAccelerationEnabled);
}

MissileLauncherComponentProcessor::~MissileLauncherComponentProcessor() {
    // The subscription goes first, so no boost event can arrive while the missiles are being
    // destroyed.
    m_accelerationEnabled = EventBus::Subscription();
    m_missiles.clear();
}

void MissileLauncherComponentProcessor::add(grelt::Entity entity, const MissileLauncherWeaponDescription& description,
                                            grelt::Id collisionGroup, const glm::vec3& launchOffset) {
    Data data;
    data.description = description;
    data.launchOffset = launchOffset;
    data.missilesLeft = description.maxMissiles;
    data.launcherEntity = entity;
    auto* physics = builtinOf<grelt::PhysicsComponentProcessor>(m_world, grelt::BuiltinProcessor::Physics);
    if (const grelt::CollisionGroup* group = physics != nullptr ? physics->findCollisionGroup(collisionGroup) : nullptr) {
        data.collisionGroup = group->group;
        data.collisionMask = group->mask;
    }
    m_store.add(entity, std::move(data));
}

// An entity without a launcher reports 0, the same as an empty one.
std::int32_t MissileLauncherComponentProcessor::getMissilesLeft(grelt::Entity entity) const {
    const Data* data = m_store.find(entity);
    return data != nullptr ? data->missilesLeft : 0;
}

void MissileLauncherComponentProcessor::setMissilesLeft(grelt::Entity entity, std::int32_t volleys) {
    if (Data* data = m_store.find(entity)) {
        data->missilesLeft = volleys;
    }
}

// All refusals come before the count goes down, so a refused shot costs nothing. A launcher with 3
// volleys and a count of 4 sends out 4 missiles and has 2 volleys left.
bool MissileLauncherComponentProcessor::fire(grelt::Entity launcher, grelt::Entity target) {
    Data* data = m_store.find(launcher);
    if (data == nullptr || m_holdFire || !m_world.alive(target) || data->missilesLeft < 1) {
        return false;
    }
    grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(m_world);
    // launchOffset is in the launcher's local space; the w of 1 makes the transform apply the
    // launcher's position as well as its rotation.
    const glm::vec3 start = sceneGraph != nullptr
                                ? glm::vec3(sceneGraph->getWorldTransform(launcher) * glm::vec4(data->launchOffset, 1.0f))
                                : data->launchOffset;
    data->missilesLeft -= 1;

    const MissileLauncherWeaponDescription& description = data->description;
    const bool volley = description.count >= 2;
    const float jitterMin = volley ? kVolleyJitterMin : kSingleJitterMin;
    const float jitterMax = volley ? kVolleyJitterMax : kSingleJitterMax;
    // Despite its name, randForceMin is an upper limit here. With a cap of 20, a lone missile at
    // distance 5 draws 35 to 50 and is always pushed with 20.
    const float cap = description.randForceMin;
    MissileParams params;
    params.lifetime = kMissileLifetime;
    params.damage = description.damage;
    params.missileRadius = description.missileRadius;
    params.missileMass = description.missileMass;
    // Captures plain copies, not the launcher's Data, because the missile keeps this function and
    // may still fly after the component is removed.
    params.jitter = [jitterMin, jitterMax, cap](float distance) {
        return std::min(grelt::utils::randFloatRange(jitterMin, jitterMax) * distance, cap);
    };
    // Full force from distance 1 outwards, fading inside it: 140 at distance 3, 70 at distance
    // 0.5.
    params.homing = [](float distance) { return std::min(Missile::kHomingGain * distance, Missile::kHomingCap); };
    params.warheadVfx = description.warheadVfx;
    params.trails = description.trails;
    params.collisionGroup = data->collisionGroup;
    params.collisionMask = data->collisionMask;
    const std::int32_t count = description.count;
    for (std::int32_t i = 0; i < count; ++i) {
        auto missile = std::make_unique<Missile>(m_world, start, target, launcher, params);
        missile->setVolleyRetarget(volley);
        m_missiles.push_back(std::move(missile));
    }
    playSound3D(m_world, kLaunchSound, start);
    // m_player is unset until update() has found the player, and no volley raises the warning
    // before that.
    if (target == m_player && m_player.isValid()) {
        m_missileWarning = true;
        publish(events::SimpleEvent{events::simple_event::MISSILE_VOLLEY_AT_PLAYER});
    }
    return true;
}

void MissileLauncherComponentProcessor::onAccelerationEnabled(const events::AccelerationEnabled& event) {
    // Stored before the early return, since updateMissiles() needs it for volleys fired later in
    // the same boost.
    m_playerAccelerating = event.enabled;
    if (!m_playerAccelerating || m_missiles.empty() || !m_player.isValid()) {
        return;
    }
    bool broken = false;
    for (const std::unique_ptr<Missile>& missile : m_missiles) {
        if (missile->getTarget() == m_player) {
            missile->loseLock();
            broken = true;
        }
    }
    // Published after the loop, because a listener that fires would append to m_missiles while it
    // is being walked. The flag is cleared first, so update() does not also report that no missile
    // is left.
    if (broken) {
        m_missileWarning = false;
        publish(events::SimpleEvent{events::simple_event::BOOST_BROKE_MISSILE_LOCK});
    }
}

bool MissileLauncherComponentProcessor::updateMissiles(float dt) {
    if (m_missiles.empty()) {
        return false;
    }
    // Catches volleys fired at the player while a boost is already running, for which no new boost
    // event comes. loseLock() keeps the target, so these missiles still count as aimed at the
    // player until they are gone.
    if (m_playerAccelerating && m_player.isValid()) {
        for (const std::unique_ptr<Missile>& missile : m_missiles) {
            if (missile->getTarget() == m_player) {
                missile->loseLock();
            }
        }
    }
    // Sweeping before the update leaves a missile that explodes now in the list until the next
    // frame, so the end of the warning follows one frame after the last missile's end.
    m_missiles.erase(std::remove_if(m_missiles.begin(), m_missiles.end(),
                                    [](const std::unique_ptr<Missile>& missile) { return !missile->isAlive(); }),
                     m_missiles.end());
    bool atPlayer = false;
    // By index: an explosion's listener may fire a new volley, which appends.
    for (std::size_t i = 0; i < m_missiles.size(); ++i) {
        // The reference is to the missile itself, not to its slot, so it stays valid when an
        // append moves the vector's storage.
        Missile& missile = *m_missiles[i];
        missile.update(dt);
        atPlayer = atPlayer || (m_player.isValid() && missile.getTarget() == m_player);
    }
    return atPlayer;
}

void MissileLauncherComponentProcessor::update(float frameTime) {
    if (!m_player.isValid()) {
        if (grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(m_world)) {
            m_player = sceneGraph->getByName(ENTITY_NAME_PLAYER);
        }
    }
    const bool atPlayer = updateMissiles(frameTime);
    // A volley fired at the player by a listener during updateMissiles() is reached by the same
    // loop, so its fresh warning is not withdrawn here.
    if (m_missileWarning && !atPlayer) {
        m_missileWarning = false;
        publish(events::SimpleEvent{events::simple_event::NO_MISSILE_AT_PLAYER_LEFT});
    }
}

void MissileLauncherComponentLoader::loadComponent(const Json::Value& data, grelt::Entity entity,
                                                   grelt::World& world) {
    auto* processor = world.findProcessor<MissileLauncherComponentProcessor>();
    if (processor == nullptr) {
        return;
    }
    if (!data.isObject()) {
        reportLoaderProblem("missile_launcher", "the component is not an object; left out");
        return;
    }
    // A missing key yields a null value on a const Json::Value. asString() fails on arrays and
    // objects, hence the isString() checks.
    const Json::Value& id = data["id"];
    const Json::Value& group = data["collisionGroup"];
    const std::string weaponId = id.isString() ? id.asString() : std::string();
    const GameDatabase* database = services().database;
    const WeaponDescription* weapon = database != nullptr ? database->getWeapon(grelt::Id(weaponId)) : nullptr;
    if (weapon == nullptr || weapon->m_kind != WeaponKind::MissileLauncher) {
        reportLoaderProblem("missile_launcher", "\"" + weaponId + "\" is no missile launcher; left out");
        return;
    }
    // The zero offset makes missiles start at the launcher's own origin.
    processor->add(entity, weapon->getMissileLauncherParams(),
                   grelt::Id(group.isString() ? group.asString() : std::string()), glm::vec3(0.0f));
}

} // namespace zorva
