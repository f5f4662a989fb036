#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"

namespace zorva {
class Inventory;
}

// The events of the gameplay simulation. Each is published synchronously on
// the game's event bus (services().eventBus) on the main thread: handlers run
// inside the publisher's call and see its state of that moment, and may
// remove components or destroy entities, so publishers read nothing of their
// own records after publishing.
namespace zorva::events {

// Damage went through the health component (also damage of 0 or less).
struct EntityDamageApplied {
    grelt::Entity entity;
    // The shooter, the colliding ship...; null when there is none.
    grelt::Entity source;
    // After the damage, in [0, 1].
    float healthFraction = 0.0f;
    // As passed in, not reduced by any clamping.
    float damage = 0.0f;
};

// Hit points were set or healed, or damage was applied.
struct EntityHealthChanged {
    grelt::Entity entity;
    // In [0, 1].
    float healthFraction = 0.0f;
};

// A projectile touched a body.
struct BulletCollision {
    grelt::Entity target;
    grelt::Entity shooter;
    // On the contact pair's first body, of the pair's first contact point.
    glm::vec3 position{0.0f};
    float damage = 0.0f;
    grelt::Id impactEffect;
};

// A projectile was spawned.
struct WeaponShot {
    grelt::Entity shooter;
    glm::vec3 position{0.0f};
};

// A missile exploded on contact.
struct RocketExplosion {
    // The contact point on the missile's side.
    glm::vec3 position{0.0f};
    // The launcher entity.
    grelt::Entity shooter;
    grelt::Entity hitEntity;
    float damage = 0.0f;
};

// The player's boost started (enabled, with the amount left) or ended
// (amount 0).
struct AccelerationEnabled {
    bool enabled = false;
    float amount = 0.0f;
};

// A light contact of the player's ship.
struct PlayerCollidesWithObstacle {
    // On the other body's surface.
    glm::vec3 position{0.0f};
};

struct PlayerGetsIntel {
    glm::vec3 position{0.0f};
    grelt::Entity entity;
};

struct PlayerGetsExplorationContainer {
    glm::vec3 position{0.0f};
    grelt::Entity entity;
};

// Here the entity comes first, unlike the two pick-ups above.
struct PlayerGetsPowerup {
    grelt::Entity entity;
    glm::vec3 position{0.0f};
    // The empty Id when the power-up carries no item.
    grelt::Id itemId;
};

struct BombDetonated {
    // Destroyed right after the event.
    grelt::Entity bomb;
    glm::vec3 position{0.0f};
    float damage = 0.0f;
    // Half the damage radius.
    float scale = 0.0f;
    // Alive carriers of the bomb's aware tag inside its damage sphere, in
    // overlap order.
    std::vector<grelt::Entity> targets;
};

struct MiningAsteroidDepleted {
    // Still alive while the event is delivered; destroyed right after.
    grelt::Entity asteroid;
};

struct PlayerGetsOreBunch {
    // What one bunch loaded into the cargo.
    std::shared_ptr<Inventory> ore;
    glm::vec3 position{0.0f};
};

// Published by the battle mode just before an NPC ship is destroyed.
struct NpcShipWillBeDestroyed {
    grelt::Entity entity;
    glm::vec3 position{0.0f};
    // The player's damage destroyed it.
    bool destroyedByPlayer = false;
};

// The SimpleEvent ids the gameplay simulation publishes.
namespace simple_event_ids {
// Every frame the player's ship touches a mining portal.
inline constexpr std::int32_t kPlayerTouchesMiningPortal = 2;
inline constexpr std::int32_t kMissileVolleyAtPlayer = 21;
inline constexpr std::int32_t kBoostBrokeMissileLock = 22;
inline constexpr std::int32_t kNoMissileAtPlayerLeft = 23;
} // namespace simple_event_ids

} // namespace zorva::events
