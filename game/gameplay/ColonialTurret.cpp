/*
 * Builds and runs a two-part physical turret: a rack and a gun joined by a hinge, with the gun
 * steered by dragging a point constraint at its tip. onUpdate caches the frame time and the gun's
 * position and direction, checks the target, keeps the matching state machine, scanning or
 * fighting, and runs it once. The state functions set the aim, aimGun turns it into a new pivot,
 * and fire tests each weapon slot against the pose cached at the start of the frame. Damage to
 * either part is passed on to a separate health entity, which alone decides isAlive.
 */
#include "game/gameplay/ColonialTurret.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>
#include <json/value.h>

#include "engine/core/Random.h"
#include "engine/physics/PhysicsComponentCreationParams.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/resources/JsonFileReader.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/SceneMath.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Easing.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/GameServices.h"
#include "game/app/Geometry.h"
#include "game/app/GlobalIds.h"
#include "game/app/LenientJson.h"
#include "game/gameplay/EngineAccess.h"
#include "game/app/Events.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/WeaponComponentProcessor.h"

namespace zorva {

namespace {

constexpr float kHingeSoftness = 0.9f;
constexpr float kHingeBias = 0.3f;
constexpr float kHingeRelaxation = 1.0f;
// 2^-23: nearer than this there is no direction to aim along.
constexpr float kAimEpsilon = 1.1920929e-7f;
constexpr float kRayLength = 10000.0f;
constexpr float kSlotCooldownMin = 0.7f;
constexpr float kSlotCooldownMax = 0.9f;
// Scanning.
constexpr float kScanHomingSpeed = 5.0f;
constexpr float kNoPauseChance = 0.3f;
constexpr float kPauseMin = 1.0f;
constexpr float kPauseMax = 3.0f;
constexpr float kAimLimitMin = 2.5f;
constexpr float kAimLimitMax = 3.0f;
constexpr float kScanDistance = 10000.0f;
// Compared with |1 - dot|, so a scan counts as aimed once the dot product is above 0.9, which is
// within about 26 degrees.
constexpr float kAimedWithinScan = 0.1f;
// Fighting.
constexpr float kSnapWithin = 0.15f;
constexpr float kBoostingAccuracyFactor = 0.25f;

constexpr grelt::Id kChooseNewTarget{"choose_new_target"};
constexpr grelt::Id kAimAtTarget{"aim_at_target"};
constexpr grelt::Id kWaitOrContinue{"wait_or_continue"};
constexpr grelt::Id kAttack{"attack"};
constexpr grelt::Id kReload{"reload"};
constexpr grelt::Id kTargetAccelerating{"target_accelerating"};

// Exactly `count` numbers, or the fallback.
template <class Vec>
Vec readNumbers(const Json::Value& json, const char* key, const Vec& fallback) {
    // The json must be an object or null, since JsonCpp refuses a key lookup on other types. One
    // bad element discards the whole list, so a result never mixes read and fallback components:
    // for a three-component vector both [1, "a", 3] and [1, 2] give the fallback.
    const Json::Value& value = json[key];
    constexpr Json::ArrayIndex count = Vec::length();
    if (!value.isArray() || value.size() != count) {
        return fallback;
    }
    Vec result(0.0f);
    for (Json::ArrayIndex i = 0; i < count; ++i) {
        if (!value[i].isNumeric()) {
            return fallback;
        }
        result[static_cast<int>(i)] = value[i].asFloat();
    }
    return result;
}

float randomUnit() { return grelt::utils::randFloatRange(0.0f, 1.0f); }

// Equal points give the zero vector, which avoids a division by zero; its dot product with the
// gun's direction is 0, so it never counts as aimed.
glm::vec3 directionBetween(const glm::vec3& from, const glm::vec3& to) {
    const glm::vec3 offset = to - from;
    const float length = glm::length(offset);
    return length > 0.0f ? offset / length : glm::vec3(0.0f);
}

} // namespace

namespace turret {

glm::vec3 readVector(const Json::Value& json, const char* key, const glm::vec3& fallback) {
    return readNumbers(json, key, fallback);
}

// Searches by address first, so a constraint that was never added is simply left alone. It frees
// nothing: the owner resets its pointer afterwards.
void removeConstraintIfPresent(btDiscreteDynamicsWorld* world, btTypedConstraint* constraint) {
    if (world == nullptr || constraint == nullptr) {
        return;
    }
    for (int i = 0; i < world->getNumConstraints(); ++i) {
        if (world->getConstraint(i) == constraint) {
            world->removeConstraint(constraint);
            return;
        }
    }
}

void setHingeLimitDegrees(btHingeConstraint& hinge, float lower, float upper) {
    hinge.setLimit(lower * grelt::scenemath::kDegToRad, upper * grelt::scenemath::kDegToRad, kHingeSoftness,
                   kHingeBias, kHingeRelaxation);
}

} // namespace turret

namespace {


// The file system refuses paths that would leave the resource root, so an
// unsafe path reads as a missing file: the defaults.
ColonialTurretConfig configFromFile(const std::string& path) {
    return ColonialTurretConfig::fromJson(grelt::JsonUtils::fromFile(path));
}

// Without a scene graph the turret is built at the default transform.
grelt::Transform placementOf(const grelt::World& world, grelt::Entity entity) {
    const grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(world);
    return sceneGraph != nullptr ? sceneGraph->getWorldTransformRecord(entity) : grelt::Transform();
}

} // namespace

// Each key is read on its own over the struct's defaults, so a description needs to give only what
// differs. Vectors are taken whole or not at all, as readNumbers does it.
ColonialTurretConfig ColonialTurretConfig::fromJson(const Json::Value& json) {
    ColonialTurretConfig config;
    if (!json.isObject()) {
        return config;
    }
    config.rackMesh = lenient::readId(json, "rackMesh");
    config.rackMass = lenient::readFloat(json, "rackMass", config.rackMass);
    config.rackAngularDamping = lenient::readFloat(json, "rackAngularDamping", config.rackAngularDamping);
    config.rackLinearDamping = lenient::readFloat(json, "rackLinearDamping", config.rackLinearDamping);
    config.gunMesh = lenient::readId(json, "gunMesh");
    config.gunMass = lenient::readFloat(json, "gunMass", config.gunMass);
    config.gunAngularDamping = lenient::readFloat(json, "gunAngularDamping", config.gunAngularDamping);
    config.gunLinearDamping = lenient::readFloat(json, "gunLinearDamping", config.gunLinearDamping);
    config.collisionID = lenient::readId(json, "collisionID");
    config.hingeAxisRack = readNumbers(json, "hingeAxisRack", config.hingeAxisRack);
    config.hingeAxisGun = readNumbers(json, "hingeAxisGun", config.hingeAxisGun);
    config.hingePivotOnRack = readNumbers(json, "hingePivotOnRack", config.hingePivotOnRack);
    config.hingePivotOnGun = readNumbers(json, "hingePivotOnGun", config.hingePivotOnGun);
    config.gunTipLocalPivot = readNumbers(json, "gunTipLocalPivot", config.gunTipLocalPivot);
    config.hingeGunLimits = readNumbers(json, "hingeGunLimits", config.hingeGunLimits);
    config.p2pImpulseClamp = lenient::readFloat(json, "p2pImpulseClamp", config.p2pImpulseClamp);
    config.p2pTau = lenient::readFloat(json, "p2pTau", config.p2pTau);
    config.p2pDamping = lenient::readFloat(json, "p2pDamping", config.p2pDamping);
    config.homingSpeed = lenient::readFloat(json, "homingSpeed", config.homingSpeed);
    config.dotWhenCanFire = lenient::readFloat(json, "dotWhenCanFire", config.dotWhenCanFire);
    config.ammo = readNumbers(json, "ammo", config.ammo);
    config.reloadTime = readNumbers(json, "reloadTime", config.reloadTime);
    config.rackLinearFactor = readNumbers(json, "rackLinearFactor", config.rackLinearFactor);
    config.rackAngularFactor = readNumbers(json, "rackAngularFactor", config.rackAngularFactor);
    const Json::Value& weapons = json["weapons"];
    if (weapons.isArray()) {
        for (const Json::Value& entry : weapons) {
            // A skipped entry takes no slot, so slot numbers count only the objects: an object, a
            // number and another object make slots 0 and 1.
            if (!entry.isObject()) {
                continue;
            }
            Weapon weapon;
            weapon.localPos = readNumbers(entry, "local_pos", weapon.localPos);
            weapon.id = lenient::readId(entry, "id");
            weapon.collisionGroup = lenient::readId(entry, "collision_group");
            const Json::Value& level = entry["upgrade_level"];
            // Only a whole number is taken; a fractional or text level reads as 0.
            weapon.upgradeLevel = level.isInt() ? level.asInt() : 0;
            config.weapons.push_back(weapon);
        }
    }
    config.awareRadius = lenient::readFloat(json, "awareRadius", config.awareRadius);
    // Given in build to the gun, the rack and the health entity alike, not shared out among them.
    config.heath = lenient::readFloat(json, "heath", config.heath);
    config.minDistWhenShoot = lenient::readFloat(json, "minDistWhenShoot", config.minDistWhenShoot);
    config.accuracy = lenient::readFloat(json, "accuracy", config.accuracy);
    return config;
}

ColonialTurret::ColonialTurret(grelt::World& world, const grelt::Transform& placement,
                               const ColonialTurretConfig& config)
    : m_world(world) {
    build(placement, config);
}

ColonialTurret::ColonialTurret(grelt::World& world, grelt::Entity placement, const std::string& descriptionPath)
    : m_world(world) {
    build(placementOf(world, placement), configFromFile(descriptionPath));
}

// The order follows who depends on whom: first the subscription, so that no damage event reaches a
// turret half torn down, then the constraints, which refer to the bodies, then the entities those
// bodies belong to. Once the world is gone there is nothing left to remove them from, and the
// members' own destructors do the rest.
ColonialTurret::~ColonialTurret() {
    m_damageSubscription = EventBus::Subscription();
    if (m_worldGone) {
        return;
    }
    turret::removeConstraintIfPresent(m_physicsWorld, m_hinge.get());
    m_hinge.reset();
    turret::removeConstraintIfPresent(m_physicsWorld, m_tipConstraint.get());
    m_tipConstraint.reset();
    // Its entity may go inside the world's update: the parts are gone at
    // once and removed at the world's safe point.
    m_world.destroyWhenSafe(m_rack, true);
    m_world.destroyWhenSafe(m_gun, true);
    m_world.destroyWhenSafe(m_healthProxy, true);
}

// Makes one dynamic mesh part and hands its rigid body back through `body`, which stays untouched
// when the world has no physics, so callers must start it at null. The scene placement is written
// before the physics component is added, as the creation parameters carry no position.
grelt::Entity ColonialTurret::spawnPart(const grelt::Transform& placement, grelt::Id mesh, grelt::Id group,
                                        float mass, float linearDamping, float angularDamping, btRigidBody*& body) {
    const grelt::Entity entity = m_world.spawn();
    if (grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(m_world)) {
        sceneGraph->setPosition(entity, placement.position);
        sceneGraph->setScale(entity, placement.scale);
        sceneGraph->setOrientation(entity, placement.orientation);
    }
    if (!mesh.empty()) {
        if (auto* meshes = static_cast<grelt::StaticMeshComponentProcessor*>(
                m_world.builtin(grelt::BuiltinProcessor::StaticMesh))) {
            meshes->add(entity, mesh);
        }
    }
    if (grelt::PhysicsComponentProcessor* physics = physicsOf(m_world)) {
        grelt::PhysicsComponentCreationParams params;
        params.groupId = group;
        params.shape = grelt::PhysicsComponentCreationParams::DynamicMesh;
        params.mass = mass;
        params.friction = 1.0f;
        params.restitution = 1.0f;
        params.linearDamping = linearDamping;
        params.angularDamping = angularDamping;
        // Moving the tip pivot does not wake a sleeping body in Bullet, so a gun allowed to sleep
        // would stop following its aim.
        params.disableDeactivation = true;
        params.noContactResponse = false;
        physics->add(entity, params, mesh);
        body = physics->getBody(entity);
    }
    return entity;
}

// The order matters: bodies before the constraints that join them, the gun entity before its
// weapon slots, and the health entity before the damage subscription that writes to it. A missing
// processor skips only the steps that need it, and the rest of the turret is still built.
void ColonialTurret::build(const grelt::Transform& placement, const ColonialTurretConfig& config) {
    grelt::PhysicsComponentProcessor* physics = physicsOf(m_world);
    m_physicsWorld = physics != nullptr ? physics->getPhysicsWorld() : nullptr;
    m_weaponProcessor = m_world.findProcessor<WeaponComponentProcessor>();
    m_healthProcessor = m_world.findProcessor<HealthComponentProcessor>();
    m_homingSpeedCurrent = config.homingSpeed;
    m_awareRadius = config.awareRadius;
    m_minDistWhenShoot = config.minDistWhenShoot;
    m_accuracy = config.accuracy;
    m_target = grelt::Entity();
    m_preciseAim = true;
    m_blockerTags = {OBSTACLE_TAG};

    m_rack = spawnPart(placement, config.rackMesh, config.collisionID, config.rackMass, config.rackLinearDamping,
                       config.rackAngularDamping, m_rackBody);
    m_gun = spawnPart(placement, config.gunMesh, config.collisionID, config.gunMass, config.gunLinearDamping,
                      config.gunAngularDamping, m_gunBody);

    const glm::vec3 scale = placement.scale;
    // Pivots are scaled with the placement: a tip at (0, 0, 2) with a scale of 1.5 lies 3 from the
    // gun's origin, and that length becomes m_tipDistance. The hinge axes below are directions and
    // stay unscaled.
    const glm::vec3 tipPivot = config.gunTipLocalPivot * scale;
    if (m_physicsWorld != nullptr && m_rackBody != nullptr && m_gunBody != nullptr) {
        m_hinge = std::make_unique<btHingeConstraint>(
            *m_rackBody, *m_gunBody, toBullet(config.hingePivotOnRack * scale), toBullet(config.hingePivotOnGun * scale),
            toBullet(config.hingeAxisRack), toBullet(config.hingeAxisGun), false);
        turret::setHingeLimitDegrees(*m_hinge, config.hingeGunLimits.x, config.hingeGunLimits.y);
        // The true flag turns off collision between the two linked bodies, which could otherwise
        // push each other apart at the joint.
        m_physicsWorld->addConstraint(m_hinge.get(), true);
    }
    if (m_physicsWorld != nullptr && m_gunBody != nullptr) {
        // With one body given, the other end of the constraint is a point fixed in world space.
        // aimGun moves that point and the solver pulls the tip after it; until the first move it
        // holds the tip where it was built.
        m_tipConstraint = std::make_unique<btPoint2PointConstraint>(*m_gunBody, toBullet(tipPivot));
        m_tipConstraint->m_setting.m_impulseClamp = config.p2pImpulseClamp;
        m_tipConstraint->m_setting.m_tau = config.p2pTau;
        m_tipConstraint->m_setting.m_damping = config.p2pDamping;
        m_physicsWorld->addConstraint(m_tipConstraint.get(), true);
    }
    if (m_rackBody != nullptr) {
        // A factor of 0 on an axis keeps forces from moving the rack along it, or torques from
        // turning it about it.
        m_rackBody->setLinearFactor(toBullet(config.rackLinearFactor));
        m_rackBody->setAngularFactor(toBullet(config.rackAngularFactor));
    }
    m_tipDistance = glm::length(tipPivot);
    m_dotWhenCanFire = config.dotWhenCanFire;
    m_homingSpeed = config.homingSpeed;

    if (m_weaponProcessor != nullptr) {
        std::vector<glm::vec3> mounts;
        mounts.reserve(config.weapons.size());
        for (const ColonialTurretConfig::Weapon& weapon : config.weapons) {
            mounts.push_back(weapon.localPos);
        }
        // The slots are made together and then filled by index, so the config's weapon i, the
        // processor's slot i and m_slots[i] all mean the same weapon. Keep the three in step.
        m_weaponProcessor->add(m_gun, mounts);
        for (std::size_t i = 0; i < config.weapons.size(); ++i) {
            const ColonialTurretConfig::Weapon& weapon = config.weapons[i];
            m_weaponProcessor->setWeapon(m_gun, weapon.id, i, weapon.collisionGroup, weapon.upgradeLevel);
            SlotState slot;
            // The ray in castSlotRay uses this filter, so it meets what the slot's weapon is set
            // to meet. Without a filter the slot keeps SlotState's initial group and mask.
            if (const grelt::CollisionGroup* filter =
                    m_weaponProcessor->getSlotCollisionFilter(m_gun, static_cast<std::int32_t>(i))) {
                slot.collisionGroup = static_cast<std::uint16_t>(filter->group);
                slot.collisionMask = static_cast<std::uint16_t>(filter->mask);
            }
            slot.cooldown = grelt::utils::randFloatRange(kSlotCooldownMin, kSlotCooldownMax);
            m_slots.push_back(slot);
        }
    }

    if (grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(m_world)) {
        m_gunPosition = sceneGraph->getWorldPosition(m_gun);
    }
    m_ammoMin = config.ammo.x;
    m_ammoMax = config.ammo.y;
    m_reloadTimeMin = config.reloadTime.x;
    m_reloadTimeMax = config.reloadTime.y;

    // Holds the health of the turret as a whole. It gets neither mesh nor body, so its damage
    // comes through onDamage.
    m_healthProxy = m_world.spawn();
    if (m_healthProcessor != nullptr) {
        for (const grelt::Entity entity : {m_healthProxy, m_gun, m_rack}) {
            m_healthProcessor->add(entity, config.heath);
            // The game modes must not destroy a turret's parts on their own.
            m_healthProcessor->setDestroyWhenNoHealth(entity, false);
        }
    }
    m_damageSubscription = subscribe(this, &ColonialTurret::onDamage);
}

// Passes hits on either part on to the shared record, so damage to the gun and to the rack wears
// down one total. An event for the health entity itself fails the entity test, which keeps the
// forwarded damage from coming back here in a loop.
void ColonialTurret::onDamage(const events::EntityDamageApplied& event) {
    if (m_healthProcessor == nullptr || (event.entity != m_gun && event.entity != m_rack)) {
        return;
    }
    m_healthProcessor->applyDamage(m_healthProxy, event.source, event.damage);
}

// Looks only at the shared record, whatever the gun's and rack's own records say. Without a health
// processor the turret counts as dead.
bool ColonialTurret::isAlive() const {
    return m_healthProcessor != nullptr && m_healthProcessor->getHealthPercent(m_healthProxy) > 0.0f;
}

glm::vec3 ColonialTurret::getPosition() const {
    const grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(m_world);
    return sceneGraph != nullptr ? sceneGraph->getWorldPosition(m_rack) : glm::vec3(0.0f);
}

// All three records are switched together; protecting the parts alone would leave the shared one
// open to change.
void ColonialTurret::setGodMode(bool godMode) {
    if (m_healthProcessor == nullptr) {
        return;
    }
    for (const grelt::Entity entity : {m_gun, m_healthProxy, m_rack}) {
        m_healthProcessor->setGodMode(entity, godMode);
    }
}

void ColonialTurret::setHealth(float amount) {
    if (m_healthProcessor == nullptr) {
        return;
    }
    for (const grelt::Entity entity : {m_healthProxy, m_gun, m_rack}) {
        m_healthProcessor->setMaxHealth(entity, amount);
    }
}

// Finds the first thing in the line of fire of one slot, along the barrel direction cached by
// onUpdate. The result is an empty entity when nothing is hit, the slot number is out of range, or
// there are no weapons or physics, and fire treats that as a clear line.
grelt::Entity ColonialTurret::castSlotRay(std::int32_t slot) const {
    if (m_weaponProcessor == nullptr || m_physicsWorld == nullptr || slot < 0 ||
        static_cast<std::size_t>(slot) >= m_slots.size()) {
        return grelt::Entity();
    }
    const SlotState& state = m_slots[static_cast<std::size_t>(slot)];
    const glm::vec3 from = m_weaponProcessor->getSlotPosition(m_gun, slot);
    const std::optional<grelt::PhysicsRayHit> hit =
        grelt::rayTestClosest(*m_physicsWorld, from, from + m_gunDirection * kRayLength,
                              static_cast<std::int16_t>(state.collisionGroup),
                              static_cast<std::int16_t>(state.collisionMask));
    return hit ? hit->entity : grelt::Entity();
}

// A true result also means that a scene graph exists, and onUpdate relies on this when it reads
// the target's position without a check. Both limits are exclusive and measured from the rack:
// with limits of 50 and 800, a target at exactly 50 or 800 is not valid.
bool ColonialTurret::targetIsValid() const {
    if (!m_world.alive(m_target)) {
        return false;
    }
    const grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(m_world);
    if (sceneGraph == nullptr) {
        return false;
    }
    const float distance = glm::distance(sceneGraph->getWorldPosition(m_target), sceneGraph->getWorldPosition(m_rack));
    return m_minDistWhenShoot < distance && distance < m_awareRadius;
}

void ColonialTurret::onUpdate(float dt) {
    // Kept in a member because the state functions take no arguments.
    m_dt = dt;
    // Asked once per update, so every slot that fire visits gets the same answer.
    m_holdOffDue = m_holdOffChecks.due(dt);
    const bool targetAlive = m_world.alive(m_target);
    for (SlotState& slot : m_slots) {
        // Without a living target the delay is drawn anew in each update, so a newly given target
        // has 0.7 to 0.9 seconds before the first shot. A target that is alive but out of range
        // still lets the delay run down.
        slot.cooldown = targetAlive ? std::max(slot.cooldown - dt, 0.0f)
                                    : grelt::utils::randFloatRange(kSlotCooldownMin, kSlotCooldownMax);
    }
    grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(m_world);
    if (sceneGraph != nullptr) {
        m_gunPosition = sceneGraph->getWorldPosition(m_gun);
        m_gunDirection = sceneGraph->getWorldDirection(m_gun);
    }
    if (targetIsValid()) {
        // Brains are swapped here, before the update call. Resetting m_brain from inside a state
        // function would destroy that function while it runs.
        if (m_brain && m_brainTag == kIdleTag) {
            m_brain.reset();
        }
        if (!m_brain) {
            makeAttackBrain();
        }
        m_aimPoint = sceneGraph->getWorldPosition(m_target);
        m_desiredDirection = directionBetween(m_gunPosition, m_aimPoint);
    } else {
        if (m_brain && m_brainTag == kAttackTag) {
            m_brain.reset();
        }
        if (!m_brain) {
            makeIdleBrain();
        }
    }
    // Whichever branch ran above has made a brain if there was none, so the pointer is set here.
    m_brain->update();
    if (sceneGraph != nullptr) {
        sceneGraph->setPosition(m_healthProxy, sceneGraph->getWorldPosition(m_rack));
    }
}

// Starts in the reload state with no time left, so the first update only turns the gun and draws
// ammunition. Clearing m_reloadOwed keeps the overrun of an earlier fight out of this one.
void ColonialTurret::makeAttackBrain() {
    m_brain = std::make_unique<StateMachine>();
    m_brain->addState(kAttack);
    m_brain->replaceState(kAttack, [this] { attack(); });
    m_brain->addState(kReload);
    m_brain->replaceState(kReload, [this] { reload(); });
    m_brain->setState(kReload);
    m_reloadTimer = 0.0f;
    m_reloadOwed = 0.0f;
    m_brainTag = kAttackTag;
}

// Scanning goes round in a loop: pick a direction, turn towards it, pause, pick again.
void ColonialTurret::makeIdleBrain() {
    m_brain = std::make_unique<StateMachine>();
    m_brain->addState(kChooseNewTarget);
    m_brain->replaceState(kChooseNewTarget, [this] { chooseNewTarget(); });
    m_brain->addState(kAimAtTarget);
    m_brain->replaceState(kAimAtTarget, [this] { aimAtTarget(); });
    m_brain->addState(kWaitOrContinue);
    m_brain->replaceState(kWaitOrContinue, [this] { waitOrContinue(); });
    m_brain->setState(kChooseNewTarget);
    m_brainTag = kIdleTag;
}

void ColonialTurret::chooseNewTarget() {
    m_aimTime = 0.0f;
    // About three scans in ten go on without a pause; the others wait 1 to 3 seconds.
    m_waitTime = randomUnit() < kNoPauseChance ? 0.0f : grelt::utils::randFloatRange(kPauseMin, kPauseMax);
    m_aimTimeLimit = grelt::utils::randFloatRange(kAimLimitMin, kAimLimitMax);
    m_aimPoint = m_gunPosition + utils::randomUnitVector() * kScanDistance;
    m_desiredDirection = directionBetween(m_gunPosition, m_aimPoint);
    m_brain->setState(kAimAtTarget);
}

void ColonialTurret::aimAtTarget() {
    m_homingSpeedCurrent = kScanHomingSpeed;
    m_preciseAim = false;
    m_desiredDirection = directionBetween(m_gunPosition, m_aimPoint);
    aimGun(m_dt);
    m_aimTime += m_dt;
    // The time limit ends a turn the gun cannot finish, such as one towards a point outside the
    // hinge limits.
    if (std::fabs(1.0f - glm::dot(m_gunDirection, m_desiredDirection)) < kAimedWithinScan ||
        m_aimTime > m_aimTimeLimit) {
        m_brain->setState(kWaitOrContinue);
    }
}

// The gun is not steered here, so the tip constraint keeps pulling towards its last pivot. A wait
// of 0 ends on the first run.
void ColonialTurret::waitOrContinue() {
    m_waitTime -= m_dt;
    if (m_waitTime <= 0.0f) {
        m_brain->setState(kChooseNewTarget);
    }
}

void ColonialTurret::attack() {
    // fire uses the weapon processor without a check of its own, so each caller must test it
    // first, as reload also does.
    if (m_weaponProcessor == nullptr) {
        return;
    }
    m_homingSpeedCurrent = m_homingSpeed;
    m_preciseAim = true;
    aimGun(m_dt);
    fire();
}

void ColonialTurret::reload() {
    m_homingSpeedCurrent = m_homingSpeed;
    m_preciseAim = false;
    aimGun(m_dt);
    // Tells a real reload from the start of a fight, where the timer is already 0. For example, a
    // timer at 0.02 with a step of 0.05 ends at -0.03, so 0.03 is owed, and a next reload drawn as
    // 2 seconds starts at 1.97.
    const bool reloading = m_reloadTimer > 0.0f;
    m_reloadTimer -= m_dt;
    if (m_reloadTimer <= 0.0f) {
        m_ammoLeft = grelt::utils::randFloatRange(m_ammoMin, m_ammoMax);
        m_brain->setState(kAttack);
        if (reloading && m_weaponProcessor != nullptr) {
            // A reload that ends within the frame fights in that frame, and
            // the time it ran past its end comes off the next one: the
            // bursts keep their pace in seconds at any frame rate rather
            // than a frame late each. A fight that has just begun still
            // shoots from the next frame.
            m_reloadOwed = std::min(-m_reloadTimer, m_dt);
            m_homingSpeedCurrent = m_homingSpeed;
            m_preciseAim = true;
            fire();
        }
    }
}

// Moves only the tip's pivot; the gun follows through the physics. With a share of 0.25, a barrel
// along (0, 0, 1) and a wanted direction of (1, 0, 0), the move is (0.25, 0, 0.75), or about
// (0.32, 0, 0.95) at unit length. Scaling that to m_tipDistance keeps the pivot at a distance the
// tip can reach.
void ColonialTurret::aimGun(float dt) {
    if (glm::distance(m_gunPosition, m_aimPoint) < kAimEpsilon) {
        return;
    }
    // A step along the straight line between the two directions, of the
    // share a closing rate of homingSpeedCurrent a second covers in the
    // frame: the barrel swings as fast at any frame rate, and a long frame
    // never steps past the wanted direction.
    glm::vec3 move = m_gunDirection +
                     (m_desiredDirection - m_gunDirection) * utils::approachShare(m_homingSpeedCurrent, dt);
    // In a fight, once the barrel is within about 32 degrees (a dot product above 0.85), the pivot
    // goes straight onto the line to the target and no longer eases towards it.
    if (m_preciseAim && std::fabs(glm::dot(m_desiredDirection, m_gunDirection) - 1.0f) < kSnapWithin) {
        move = m_aimPoint - m_gunPosition;
    }
    const float length = glm::length(move);
    // Opposite directions with a share of one half cancel out to a zero move, which has no
    // direction; the pivot then stays where it was.
    if (m_tipConstraint == nullptr || !(length > 0.0f)) {
        return;
    }
    m_tipConstraint->setPivotB(toBullet(m_gunPosition + move / length * m_tipDistance));
}

// Takes each slot through the same gates in order: obstacle, delay, alignment, then the accuracy
// roll. A shot does not restart the slot's delay here, so once that has run out, fireSlot and
// fireSlotAtTarget decide by their result whether a shot was made. Ammunition is checked after the
// loop, so several slots firing in one update can take it below 0.
void ColonialTurret::fire() {
    const grelt::World& world = m_world;
    const auto* tags = static_cast<const grelt::TagComponentProcessor*>(world.builtin(grelt::BuiltinProcessor::Tags));
    DataComponentProcessor* data = world.findProcessor<DataComponentProcessor>();
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const auto slot = static_cast<std::int32_t>(i);
        const grelt::Entity blocker = castSlotRay(slot);
        // The turret's own parts never block a slot, and neither does a hit entity without a
        // blocker tag, so the target itself can stand in the ray.
        if (world.alive(blocker) && blocker != m_rack && blocker != m_gun) {
            const bool blocks = tags != nullptr && std::any_of(m_blockerTags.begin(), m_blockerTags.end(),
                                                               [&](grelt::Id tag) { return tags->hasTag(blocker, tag); });
            if (blocks && m_holdOffDue) {
                // A fresh delay holds the slot back for a while after the obstacle clears. Between
                // due checks the old delay keeps running down in onUpdate.
                m_slots[i].cooldown = grelt::utils::randFloatRange(kSlotCooldownMin, kSlotCooldownMax);
            }
            if (blocks) {
                continue;
            }
        }
        if (m_slots[i].cooldown > 0.0f) {
            continue;
        }
        // m_dotWhenCanFire is the allowed gap from a dot product of 1, not the product itself: a
        // value of 0.02 lets the slot fire above 0.98, within about 11 degrees. Raising it makes
        // the turret less strict.
        if (std::fabs(1.0f - glm::dot(m_gunDirection, m_desiredDirection)) >= m_dotWhenCanFire) {
            continue;
        }
        float chance = m_accuracy;
        if (data != nullptr && data->getBool(m_target, kTargetAccelerating, false)) {
            chance *= kBoostingAccuracyFactor;
        }
        // The roll picks how the shot is made, not whether: an accuracy of 0.8 drops to 0.2
        // against an accelerating target, and a failed roll still fires along the barrel.
        const bool aimed = randomUnit() < chance;
        const bool fired = aimed ? m_weaponProcessor->fireSlotAtTarget(m_gun, m_target, slot)
                                 : m_weaponProcessor->fireSlot(m_gun, m_gunDirection, slot);
        if (fired) {
            // Only a shot that was made costs ammunition. The count is drawn as a fraction, so 3.4
            // lasts for four shots, the fourth taking it to -0.6.
            m_ammoLeft -= 1.0f;
        }
    }
    if (m_ammoLeft <= 0.0f) {
        // The overrun kept by reload is taken off once and then cleared, so it cannot shorten a
        // later reload as well.
        m_reloadTimer = grelt::utils::randFloatRange(m_reloadTimeMin, m_reloadTimeMax) - m_reloadOwed;
        m_reloadOwed = 0.0f;
        m_brain->setState(kReload);
    }
}

} // namespace zorva
