/*
 * Keeps the gun mounts of entities in m_store and turns weapon ids from the game database into the
 * projectile guns and lasers that sit in them. An entity needs its slots from add before setWeapon
 * can arm them by index, and the JSON loader at the end follows that path. The fire calls resolve
 * a slot, work out its muzzle and pass the shot to the weapon, unless m_holdFire refuses it.
 * Weapon code may call back into this processor, so records are looked up again, or weapons kept
 * alive by an extra shared pointer, around such calls.
 */
#include "game/gameplay/WeaponComponentProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <json/value.h>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GameServices.h"
#include "game/database/GameDatabase.h"
#include "game/database/WeaponDescription.h"
#include "game/gameplay/EngineAccess.h"
#include "game/gameplay/LaserWeapon.h"
#include "game/gameplay/LoaderReports.h"
#include "game/gameplay/ProjectileWeapon.h"

namespace zorva {

WeaponComponentProcessor::WeaponComponentProcessor(grelt::World& world, const GameplayPresentation& presentation)
    : m_world(world), m_pool(world, presentation) {}

WeaponComponentProcessor::~WeaponComponentProcessor() = default;

void WeaponComponentProcessor::add(grelt::Entity entity, const std::vector<glm::vec3>& mountPositions) {
    if (!entity.isValid() || m_store.has(entity)) {
        return;
    }
    Data data;
    data.entity = entity;
    data.slots.reserve(mountPositions.size());
    for (const glm::vec3& position : mountPositions) {
        WeaponSlot slot;
        // With w at 1 the matrix product in muzzleOf applies the entity's translation as well as
        // its rotation; with 0 the muzzle would ignore where the entity stands.
        slot.localPosition = glm::vec4(position, 1.0f);
        data.slots.push_back(std::move(slot));
    }
    m_store.add(entity, std::move(data));
}

// True means the slot existed, not that it is armed: an id that makes no weapon stores a null
// pointer, which disarms the slot, and still returns true. Callers who need to know ask getWeapon
// afterwards, as the loader does.
bool WeaponComponentProcessor::setWeapon(grelt::Entity entity, grelt::Id weaponId, std::size_t slot,
                                         grelt::Id collisionFilter, std::int32_t upgradeLevel) {
    Data* data = m_store.find(entity);
    if (data == nullptr || slot >= data->slots.size()) {
        return false;
    }
    std::shared_ptr<IWeapon> weapon = createWeapon(entity, weaponId, upgradeLevel, collisionFilter);
    // Making the weapon may have run script code: look the record up again.
    data = m_store.find(entity);
    // The slot index is tested again too, since the record found now may have fewer slots than the
    // one checked before the weapon was made.
    if (data == nullptr || slot >= data->slots.size()) {
        return false;
    }
    WeaponSlot& mount = data->slots[slot];
    mount.weapon = std::move(weapon);
    if (grelt::PhysicsComponentProcessor* physics = physicsOf(m_world)) {
        // The weapon got the filter's id when it was made; this copy of the group is what
        // getSlotCollisionFilter hands out. An id that physics does not know leaves the slot's
        // former value in place.
        if (const grelt::CollisionGroup* filter = physics->findCollisionGroup(collisionFilter)) {
            mount.collisionFilter = *filter;
        }
    }
    return true;
}

void WeaponComponentProcessor::remove(grelt::Entity entity) {
    Data* data = m_store.find(entity);
    if (data == nullptr) {
        return;
    }
    // Moving the slots out runs no weapon destructor. The local list outlives the store's removal
    // and lets go of the weapons as the function returns, so a destructor that calls back finds no
    // record for this entity. The data pointer must not be used after the removal.
    const std::vector<WeaponSlot> released = std::move(data->slots);
    m_store.remove(entity);
}

// Only the weapon goes. The mount's position and filter stay, so the indices of the other slots do
// not shift and setWeapon can arm this one again.
void WeaponComponentProcessor::removeWeapon(grelt::Entity entity, std::size_t slot) {
    Data* data = m_store.find(entity);
    if (data == nullptr || slot >= data->slots.size()) {
        return;
    }
    // The slot is empty before the weapon goes, should its destructor reach
    // back into the world.
    data->slots[slot].weapon.reset();
}

// Changes no slot: the caller decides where the weapon goes. Null comes back without a database,
// for an unknown id and for a kind the switch does not make, and setWeapon stores that null as an
// empty slot.
std::shared_ptr<IWeapon> WeaponComponentProcessor::createWeapon(grelt::Entity entity, grelt::Id weaponId,
                                                                std::int32_t upgradeLevel,
                                                                grelt::Id collisionFilter) {
    const GameDatabase* database = services().database;
    const WeaponDescription* description = database != nullptr ? database->getWeapon(weaponId) : nullptr;
    if (description == nullptr) {
        return nullptr;
    }
    switch (description->m_kind) {
        case WeaponKind::Projectile: {
            // Levels above 0 read the upgrade's values, the rest the base ones: level 2 asks for
            // upgrade 2, while 0 and -1 both get the base gun.
            const ProjectileWeaponDescription params = upgradeLevel > 0
                                                           ? description->getProjectileGunUpgrade(upgradeLevel)
                                                           : description->getProjectileGunParams();
            return std::make_shared<ProjectileWeapon>(m_world, entity, params, m_pool, collisionFilter);
        }
        case WeaponKind::Laser: {
            const LaserWeaponDescription params =
                upgradeLevel > 0 ? description->getLaserUpgrade(upgradeLevel) : description->getLaserParams();
            return std::make_shared<LaserWeapon>(m_world, entity, params, collisionFilter);
        }
        default:
            return nullptr;
    }
}

// The one bounds check behind the calls that take a signed index: with two slots, 0 and 1 give a
// pointer, while -1 and 2 give null. The pointer leads into the stored record, so it must not be
// kept across a call that may change the entity's slots or remove its component.
const WeaponSlot* WeaponComponentProcessor::findSlot(grelt::Entity entity, std::int32_t slot) const {
    const Data* data = m_store.find(entity);
    if (data == nullptr || slot < 0 || static_cast<std::size_t>(slot) >= data->slots.size()) {
        return nullptr;
    }
    return &data->slots[static_cast<std::size_t>(slot)];
}

glm::vec3 WeaponComponentProcessor::muzzleOf(grelt::Entity entity, const WeaponSlot& slot) const {
    grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(m_world);
    if (sceneGraph == nullptr) {
        return glm::vec3(slot.localPosition);
    }
    // A mount at (1, 0, 0) on an unrotated, unscaled entity standing at (10, 0, 0) gives a muzzle
    // at (11, 0, 0). Without a scene graph the local position is returned as it is.
    return glm::vec3(sceneGraph->getWorldTransform(entity) * slot.localPosition);
}

bool WeaponComponentProcessor::fireSlot(grelt::Entity entity, const WeaponSlot& slot, const glm::vec3& direction) {
    // Our own reference: firing may publish events whose listeners disarm
    // this very slot.
    const std::shared_ptr<IWeapon> weapon = slot.weapon;
    if (!weapon || m_holdFire) {
        return false;
    }
    // The muzzle is worked out before the weapon's fire is entered, so the slot reference, which a
    // listener may leave dangling, is not read again once the shot is under way.
    return weapon->fire(muzzleOf(entity, slot), direction);
}

bool WeaponComponentProcessor::fireSlotAt(grelt::Entity entity, const WeaponSlot& slot, grelt::Entity target) {
    // An own reference here as well, since the weapon is called twice and must outlive both calls.
    const std::shared_ptr<IWeapon> weapon = slot.weapon;
    if (!weapon || m_holdFire) {
        return false;
    }
    // One muzzle serves both calls, so the aim is reckoned from the very point the shot leaves.
    // The slot is not read after this.
    const glm::vec3 muzzle = muzzleOf(entity, slot);
    return weapon->fire(muzzle, weapon->getAimDirection(muzzle, target));
}

void WeaponComponentProcessor::fire(grelt::Entity entity, const glm::vec3& direction) {
    const Data* data = m_store.find(entity);
    // The count is fixed before the first shot. If a listener cuts three slots down to one,
    // findSlot returns null for indices 1 and 2 and they are passed over; slots added meanwhile
    // are not fired by this call.
    const std::size_t count = data != nullptr ? data->slots.size() : 0;
    // By index and looked up anew: listeners of the shots may change the
    // entity's slots or remove its component.
    for (std::size_t i = 0; i < count; ++i) {
        if (const WeaponSlot* slot = findSlot(entity, static_cast<std::int32_t>(i))) {
            fireSlot(entity, *slot, direction);
        }
    }
}

bool WeaponComponentProcessor::fireSlot(grelt::Entity entity, const glm::vec3& direction, std::int32_t slot) {
    const WeaponSlot* mount = findSlot(entity, slot);
    return mount != nullptr && fireSlot(entity, *mount, direction);
}

void WeaponComponentProcessor::fireAtTarget(grelt::Entity entity, grelt::Entity target) {
    const Data* data = m_store.find(entity);
    const std::size_t count = data != nullptr ? data->slots.size() : 0;
    // Walks by index for the same reason as fire. Each slot reckons its own direction, so guns
    // with different mounts or weapons may shoot along different lines at one target.
    for (std::size_t i = 0; i < count; ++i) {
        if (const WeaponSlot* slot = findSlot(entity, static_cast<std::int32_t>(i))) {
            fireSlotAt(entity, *slot, target);
        }
    }
}

bool WeaponComponentProcessor::fireSlotAtTarget(grelt::Entity entity, grelt::Entity target, std::int32_t slot) {
    const WeaponSlot* mount = findSlot(entity, slot);
    return mount != nullptr && fireSlotAt(entity, *mount, target);
}

float WeaponComponentProcessor::getLockOnDistance(grelt::Entity entity) const {
    const Data* data = m_store.find(entity);
    if (data == nullptr) {
        return 0.0f;
    }
    float sum = 0.0f;
    int armed = 0;
    for (const WeaponSlot& slot : data->slots) {
        if (slot.weapon) {
            sum += slot.weapon->getLockOnDistance();
            ++armed;
        }
    }
    // Empty slots do not weigh in: distances of 100 and 300 beside an empty mount give 200, not
    // 133. The test also avoids dividing by zero for an unarmed entity.
    return armed > 0 ? sum / static_cast<float>(armed) : 0.0f;
}

float WeaponComponentProcessor::getReach(grelt::Entity entity) const {
    const Data* data = m_store.find(entity);
    if (data == nullptr) {
        return 0.0f;
    }
    float reach = 0.0f;
    bool armed = false;
    for (const WeaponSlot& slot : data->slots) {
        if (slot.weapon) {
            // The first weapon sets the value outright, because a minimum taken against the
            // initial 0 would stay 0. Reaches of 400 and 250 give 250.
            reach = armed ? std::min(reach, slot.weapon->getReach()) : slot.weapon->getReach();
            armed = true;
        }
    }
    return reach;
}

// Uses one mean projectile speed for the whole ship, so with guns of different speeds the point is
// a compromise. For the aim of a single weapon, fireSlotAt asks that weapon instead.
glm::vec3 WeaponComponentProcessor::getAimPoint(grelt::Entity shooter, grelt::Entity target) const {
    const Data* data = m_store.find(shooter);
    grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(m_world);
    if (data == nullptr || sceneGraph == nullptr) {
        return glm::vec3(0.0f);
    }
    float speedSum = 0.0f;
    int armed = 0;
    for (const WeaponSlot& slot : data->slots) {
        if (slot.weapon) {
            speedSum += slot.weapon->getProjectileSpeed();
            ++armed;
        }
    }
    const float speed = armed > 0 ? speedSum / static_cast<float>(armed) : 0.0f;
    // Speed is the divisor of both flight times below, so a value of practically zero has to leave
    // here. The (0, 0, 0) returned is also a valid world position; the caller cannot tell the two
    // apart from the result.
    if (std::fabs(speed) < std::numeric_limits<float>::epsilon()) {
        return glm::vec3(0.0f);
    }
    const glm::vec3 targetPosition = sceneGraph->getWorldPosition(target);
    const glm::vec3 origin = sceneGraph->getWorldPosition(shooter);
    // Stays zero when the target has no rigid body or there is no physics, and the aim point is
    // then the target's present position.
    glm::vec3 velocity(0.0f);
    if (grelt::PhysicsComponentProcessor* physics = physicsOf(m_world)) {
        if (const btRigidBody* body = physics->getBody(target)) {
            const btVector3& v = body->getLinearVelocity();
            velocity = glm::vec3(v.x(), v.y(), v.z());
        }
    }
    // Two estimates of the flight time: to where the target is, then to
    // where it will be by then.
    float t = glm::length(origin - targetPosition) / speed;
    // With the shooter at the origin, speed 50, and a target at (100, 0, 0) flying away at 10, the
    // first estimate is 2 s. The target is then at 120, which makes 2.4 s and an aim point of 124.
    // The exact meeting point would be 125, so the result is close but not exact.
    t = glm::length(origin - (targetPosition + velocity * t)) / speed;
    return targetPosition + velocity * t;
}

glm::vec3 WeaponComponentProcessor::getSlotPosition(grelt::Entity entity, std::int32_t slot) const {
    if (const WeaponSlot* mount = findSlot(entity, slot)) {
        return muzzleOf(entity, *mount);
    }
    grelt::SceneGraphComponentProcessor* sceneGraph = sceneGraphOf(m_world);
    return sceneGraph != nullptr ? sceneGraph->getWorldPosition(entity) : glm::vec3(0.0f);
}

// Points into the stored slot, so a later setWeapon on it may change what the caller reads, and
// the pointer ends with the record.
const grelt::CollisionGroup* WeaponComponentProcessor::getSlotCollisionFilter(grelt::Entity entity,
                                                                            std::int32_t slot) const {
    const WeaponSlot* mount = findSlot(entity, slot);
    return mount != nullptr ? &mount->collisionFilter : nullptr;
}

std::int32_t WeaponComponentProcessor::getWeaponsCount(grelt::Entity entity) const {
    const Data* data = m_store.find(entity);
    if (data == nullptr) {
        return 0;
    }
    std::int32_t count = 0;
    for (const WeaponSlot& slot : data->slots) {
        count += slot.weapon ? 1 : 0;
    }
    return count;
}

// The slot keeps ownership: the pointer may dangle once the weapon is replaced or removed, so
// fetch it anew rather than storing it.
IWeapon* WeaponComponentProcessor::getWeapon(grelt::Entity entity, std::int32_t slot) const {
    const WeaponSlot* mount = findSlot(entity, slot);
    return mount != nullptr ? mount->weapon.get() : nullptr;
}

void WeaponComponentProcessor::update(float frameTime) {
    const float dt = frameTime;
    // A laser's damage is published from inside its update, and a listener
    // may remove records or re-arm slots: the weapons are gathered first and
    // held while they update, and one whose slot let go of it meanwhile is
    // skipped (and dies when the list is cleared, outside the walk).
    m_updating.clear();
    for (const Data& data : m_store.records()) {
        for (const WeaponSlot& slot : data.slots) {
            if (slot.weapon) {
                m_updating.push_back(slot.weapon);
            }
        }
    }
    for (const std::shared_ptr<IWeapon>& weapon : m_updating) {
        // The list itself holds one reference. A weapon still in its slot counts at least 2 and
        // updates; one whose slot was emptied by an earlier weapon's listener is down to 1, unless
        // someone else holds it, and is skipped.
        if (weapon.use_count() > 1) {
            weapon->update(dt);
        }
    }
    m_updating.clear();
    // Runs after the list is cleared, so weapons dropped during the walk are already released when
    // the projectiles advance.
    m_pool.update(dt);
}

// Works in two passes. The first reads every position before anything is added, so a malformed
// slot anywhere leaves the entity without a new component. The second arms slot by slot, and an
// error there keeps what was armed so far.
void WeaponComponentLoader::loadComponent(const Json::Value& data, grelt::Entity entity, grelt::World& world) {
    auto* processor = world.findProcessor<WeaponComponentProcessor>();
    if (processor == nullptr) {
        return;
    }
    if (!data.isObject()) {
        reportLoaderProblem("weapon", "the component is not an object; left out");
        return;
    }
    // A missing member reads as a null value of size 0, so both loops are skipped and the entity
    // gets a component with an empty slot list.
    const Json::Value& slots = data["slots"];
    if (!slots.isNull() && !slots.isArray()) {
        reportLoaderProblem("weapon", "\"slots\" is not an array; component left out");
        return;
    }
    std::vector<glm::vec3> positions;
    for (Json::ArrayIndex i = 0; i < slots.size(); ++i) {
        const Json::Value& slot = slots[i];
        const std::string where = "slot " + std::to_string(i);
        if (!slot.isObject()) {
            reportLoaderProblem("weapon", where + " is not an object; component left out");
            return;
        }
        const Json::Value& position = slot["position"];
        glm::vec3 mount(0.0f);
        if (!position.isNull()) {
            // The array and size tests come first, so the elements are looked at only when there
            // are exactly three.
            if (!position.isArray() || position.size() != 3 || !position[0].isNumeric() ||
                !position[1].isNumeric() || !position[2].isNumeric()) {
                reportLoaderProblem("weapon", where + ": \"position\" is not three numbers; component left out");
                return;
            }
            mount = glm::vec3(position[0].asFloat(), position[1].asFloat(), position[2].asFloat());
        }
        positions.push_back(mount);
    }
    // Each array element has given exactly one position, so index i in the second loop names the
    // same slot here. If the entity already had the component, add keeps its old slots and the
    // loop below arms those.
    processor->add(entity, positions);

    // Needed only to report an unknown filter; setWeapon looks up physics for itself.
    auto* physics = static_cast<grelt::PhysicsComponentProcessor*>(world.builtin(grelt::BuiltinProcessor::Physics));
    for (Json::ArrayIndex i = 0; i < slots.size(); ++i) {
        const Json::Value& slot = slots[i];
        const Json::Value& gun = slot["gun"];
        // A mount without a gun is legitimate: it stays empty without a report, and its filter is
        // not even checked.
        if (gun.isNull()) {
            continue;
        }
        const std::string where = "slot " + std::to_string(i);
        const Json::Value& filter = slot["collision_filter"];
        if (!gun.isString()) {
            reportLoaderProblem("weapon", where + ": \"gun\" is not a text; this slot and the ones after it stay empty");
            return;
        }
        if (!filter.isString()) {
            reportLoaderProblem("weapon",
                                where + " has no text \"collision_filter\"; this slot and the ones after it stay empty");
            return;
        }
        const grelt::Id filterId(filter.asString());
        processor->setWeapon(entity, grelt::Id(gun.asString()), i, filterId, 0);
        // The result of setWeapon would not show this, as it is true for a slot left empty too.
        if (processor->getWeapon(entity, static_cast<std::int32_t>(i)) == nullptr) {
            reportLoaderProblem("weapon", where + ": \"" + gun.asString() + "\" makes no gun; the slot stays empty");
        } else if (physics == nullptr || physics->findCollisionGroup(filterId) == nullptr) {
            reportLoaderProblem("weapon", where + ": collision filter \"" + filter.asString() +
                                              "\" is not a collision group; its projectiles hit nothing");
        }
    }
}

} // namespace zorva
