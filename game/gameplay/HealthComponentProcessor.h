#pragma once

#include <cstdint>

#include "engine/core/Entity.h"
#include "engine/world/ComponentDataStore.h"
#include "engine/world/EntityComponentLoader.h"
#include "engine/world/EntityComponentProcessor.h"
#include "game/app/EventBus.h"

namespace zorva {

namespace events {
struct BulletCollision;
struct RocketExplosion;
} // namespace events

// Hit points of entities, and the one place where damage is applied:
// projectile hits and missile explosions arrive as events, collisions,
// beams, explosions and scripts call applyDamage. Every damage publishes
// EntityDamageApplied and then EntityHealthChanged; setting or healing hit
// points publishes EntityHealthChanged.
//
// It never removes or destroys an entity. What happens at a health fraction
// of 0 is up to the listeners of EntityDamageApplied (the battle mode removes
// the component and starts the death when getDestroyWhenNoHealth says so).
// God mode ignores damage entirely (it only counts the hits it turned away,
// so the HUD can show a player that the ship was hit all the same); an
// unkillable entity never drops below 0.01 hit points.
//
// Operations on an entity without the component do nothing and answer 0 or
// false. Main thread only.
class HealthComponentProcessor final : public grelt::EntityComponentProcessor {
public:
    struct Data {
        grelt::Entity entity;
        float maxHitPoints = 0.0f;
        // Never negative after damage; setHealthPercent may raise it above
        // the maximum.
        float hitPoints = 0.0f;
        bool godMode = false;
        // Hits of positive damage that god mode turned away.
        std::uint32_t hitsTurnedAway = 0;
        bool destroyWhenNoHealth = true;
        bool unkillable = false;
    };

    static constexpr float kUnkillableFloor = 0.01f;

    // Subscribes to projectile hits and missile explosions on the installed
    // bus, when there is one.
    HealthComponentProcessor();
    ~HealthComponentProcessor() override;

    // Hit points change only through the operations below.
    void update(float) override {}
    void draw(grelt::RenderQueue&) override {}
    bool has(grelt::Entity entity) const override { return m_store.has(entity); }
    void remove(grelt::Entity entity) override { m_store.remove(entity); }

    // Full health of `amount`; publishes nothing. An entity that has the
    // component keeps its record.
    void add(grelt::Entity entity, float amount);

    void applyDamage(grelt::Entity entity, grelt::Entity source, float damage);
    // Damage of the maximum plus one from no source.
    void applyCriticalDamage(grelt::Entity entity);
    // Up to the maximum; nothing for an amount of 0 or less.
    void heal(grelt::Entity entity, float amount);
    void restoreHealth(grelt::Entity entity);
    // Maximum and current hit points both.
    void setMaxHealth(grelt::Entity entity, float amount);
    // The maximum times the fraction, not clamped: 1.5 gives one and a half
    // times the maximum. The event carries the clamped fraction.
    void setHealthPercent(grelt::Entity entity, float fraction);

    // In [0, 1].
    float getHealthPercent(grelt::Entity entity) const;
    float getMaxHealth(grelt::Entity entity) const;
    void setGodMode(grelt::Entity entity, bool godMode);
    bool isGodMode(grelt::Entity entity) const;
    // How many hits of positive damage god mode has turned away from the
    // entity; a reader compares it with the count it saw last.
    std::uint32_t getHitsTurnedAway(grelt::Entity entity) const;
    void setDestroyWhenNoHealth(grelt::Entity entity, bool destroy);
    bool getDestroyWhenNoHealth(grelt::Entity entity) const;
    void setUnkillable(grelt::Entity entity, bool unkillable);

    // Null when the entity has no record.
    const Data* find(grelt::Entity entity) const { return m_store.find(entity); }

    void onBulletCollision(const events::BulletCollision& event);
    void onRocketExplosion(const events::RocketExplosion& event);

private:
    void publishHealthChanged(grelt::Entity entity, float fraction) const;

    grelt::ComponentDataStore<Data> m_store;
    // Declared after the store: they go first when the processor does.
    EventBus::Subscription m_bulletCollision;
    EventBus::Subscription m_rocketExplosion;
};

// The component "health": {"hp": number, "destroyWhenNoHealth": bool}.
// A missing "hp" gives 0 hit points. A component that is not an object, or
// whose "hp" is not a number, is left out and reported; a
// "destroyWhenNoHealth" that is not a boolean is ignored (and reported).
// An "hp" below 0 loads as 0 and one above kMaxHitPoints (a number past the
// float range included) as kMaxHitPoints, each with a line.
// In a world without the processor the component is skipped.
class HealthComponentLoader final : public grelt::EntityComponentLoader {
public:
    // The most hit points a file may give: the hardiest boss has 600, so
    // this leaves room for any tougher one while no file can make a ship
    // that no weapon can bring down within a mission.
    static constexpr float kMaxHitPoints = 100000.0f;

    void loadComponent(const Json::Value& data, grelt::Entity entity, grelt::World& world) override;
};

} // namespace zorva
