#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/world/ComponentDataStore.h"
#include "engine/world/EntityComponentLoader.h"
#include "engine/world/EntityComponentProcessor.h"
#include "game/gameplay/IWeapon.h"
#include "game/gameplay/ProjectilePool.h"

namespace grelt {
class World;
}

namespace zorva {

// One gun mount of an entity: a point of its body and at most one weapon.
struct WeaponSlot {
    std::shared_ptr<IWeapon> weapon;
    // In the entity's own space; w is 1.
    glm::vec4 localPosition{0.0f, 0.0f, 0.0f, 1.0f};
    // The collision filter of the weapon put in last (0 until one is found).
    grelt::CollisionGroup collisionFilter;
};

// The gun mounts of armed entities: creates weapons from the game
// database's weapon catalog, fires them from their muzzles (along a
// direction or at a target, leading it), advances them every game frame and
// owns the world's projectile pool, which it updates after the weapons.
//
// Slot indices count from 0 in the order the mounts were given. An index
// beyond an entity's slots, or an entity without the component, is refused
// (false, 0 or nothing). Guns and lasers are made here; missile launchers
// are no weapons of this component (they give an empty slot). Main thread
// only.
class WeaponComponentProcessor final : public grelt::EntityComponentProcessor {
public:

    struct Data {
        std::vector<WeaponSlot> slots;
        grelt::Entity entity;
    };

    // The projectiles are drawn by the presentation's renderers.
    explicit WeaponComponentProcessor(grelt::World& world, const GameplayPresentation& presentation = {});
    ~WeaponComponentProcessor() override;

    // Every weapon, then the projectile pool.
    void update(float frameTime) override;
    void draw(grelt::RenderQueue& queue) override { m_pool.draw(queue); }
    bool has(grelt::Entity entity) const override { return m_store.has(entity); }
    // A weapon whose last owner lets go is destroyed, once the record has
    // gone (a laser then removes entities of its own).
    void remove(grelt::Entity entity) override;

    // One empty slot per mount position; an entity that has the component
    // keeps its slots.
    void add(grelt::Entity entity, const std::vector<glm::vec3>& mountPositions);
    // Replaces the slot's weapon (also with none, when the id makes no
    // weapon), then takes the filter's group and mask into the slot when the
    // physics settings have it. False when the slot does not exist.
    bool setWeapon(grelt::Entity entity, grelt::Id weaponId, std::size_t slot, grelt::Id collisionFilter,
                   std::int32_t upgradeLevel);
    void removeWeapon(grelt::Entity entity, std::size_t slot);

    // Every slot in order along the same direction.
    void fire(grelt::Entity entity, const glm::vec3& direction);
    // False when the slot is missing or empty, or its weapon refused.
    bool fireSlot(grelt::Entity entity, const glm::vec3& direction, std::int32_t slot);
    // Every slot in order, each along its own weapon's aim at the target.
    void fireAtTarget(grelt::Entity entity, grelt::Entity target);
    bool fireSlotAtTarget(grelt::Entity entity, grelt::Entity target, std::int32_t slot);
    // While held, no slot of any entity fires (every fire call refuses):
    // the battle holds everyone's fire while its intro takes the player's
    // controls away.
    void setHoldFire(bool hold) { m_holdFire = hold; }
    bool isHoldingFire() const { return m_holdFire; }

    // Mean over the armed slots; 0 without any.
    float getLockOnDistance(grelt::Entity entity) const;
    // How far every armed slot's shots get (the shortest reach among them);
    // 0 without any.
    float getReach(grelt::Entity entity) const;
    // Where the shooter's projectiles would meet the target flying on at its
    // present velocity, reckoned from the shooter's origin; (0, 0, 0) when
    // the shooter has no weapon or its projectiles have no speed.
    glm::vec3 getAimPoint(grelt::Entity shooter, grelt::Entity target) const;
    // The slot's muzzle in world space; the entity's origin for a missing
    // slot.
    glm::vec3 getSlotPosition(grelt::Entity entity, std::int32_t slot) const;
    // Null for a missing slot.
    const grelt::CollisionGroup* getSlotCollisionFilter(grelt::Entity entity, std::int32_t slot) const;
    // Slots that hold a weapon.
    std::int32_t getWeaponsCount(grelt::Entity entity) const;
    // Null for a missing or empty slot.
    IWeapon* getWeapon(grelt::Entity entity, std::int32_t slot) const;

    // The weapon factory: a gun or laser of the database's weapon at the
    // upgrade level (its base values at level 0 and below), or none for an
    // id the database does not know or a missile launcher.
    std::shared_ptr<IWeapon> createWeapon(grelt::Entity entity, grelt::Id weaponId, std::int32_t upgradeLevel,
                                          grelt::Id collisionFilter);

    ProjectilePool& getProjectilePool() { return m_pool; }

private:
    const WeaponSlot* findSlot(grelt::Entity entity, std::int32_t slot) const;
    bool fireSlot(grelt::Entity entity, const WeaponSlot& slot, const glm::vec3& direction);
    bool fireSlotAt(grelt::Entity entity, const WeaponSlot& slot, grelt::Entity target);
    glm::vec3 muzzleOf(grelt::Entity entity, const WeaponSlot& slot) const;

    grelt::World& m_world;
    grelt::ComponentDataStore<Data> m_store;
    ProjectilePool m_pool;
    // The weapons being updated this frame; empty between updates.
    std::vector<std::shared_ptr<IWeapon>> m_updating;
    bool m_holdFire = false;
};

// The component "weapon":
//   {"slots": [{"position": [x, y, z], "gun": "<weapon id>", "collision_filter": "<group>"}, ...]}
// Slots in the order given, each mounted at its "position" ((0, 0, 0)
// without one); a slot with "gun" is armed at upgrade level 0 with its
// "collision_filter". Without "slots" the entity gets a component without
// slots.
//
// Refused whole, and reported: a component that is not an object, "slots"
// that is not an array, a slot that is not an object, a "position" that is
// not three numbers. Arming stops at a slot whose "gun" is not a text or
// that has no text "collision_filter" (the slots armed before keep their
// weapons), reported. A gun the database does not know leaves its slot
// empty, and a filter the physics settings do not know arms the gun with
// group and mask 0; both are reported. In a world without the processor
// the component is skipped.
class WeaponComponentLoader final : public grelt::EntityComponentLoader {
public:
    void loadComponent(const Json::Value& data, grelt::Entity entity, grelt::World& world) override;
};

} // namespace zorva
