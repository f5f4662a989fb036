#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"

namespace grelt {
class World;
}

namespace zorva {
class DefaultWindow;
class FullScreenWindow;
class Inventory;
class MissionDescription;
class UniquePlayerItem;
// game/database/GameCurrency.h; 0 is SOFT.
enum class CurrencyKind : std::int32_t;
} // namespace zorva

// Every event of the game, in one place: the SimpleEvent ids, then the typed
// events by the layer that publishes them. Events travel on the game's bus
// (services().eventBus) through publish() of game/app/GameServices.h:
//
//   publish(events::SimpleEvent{events::simple_event::QUEST_CLAIMED});
//   publish(events::MissionComplete{mission, true});
//
// Delivery is synchronous on the main thread: handlers run inside the
// publisher's call and see its state of that moment, and may remove
// components or destroy entities, so publishers read nothing of their own
// records after publishing. A new event is a new structure here (or a new id
// in simple_event), under the layer that publishes it.
namespace zorva::events {

// A bare number agreed between publisher and subscriber; every SimpleEvent
// handler hears every id and decides by the id whether it cares.
struct SimpleEvent {
    std::int32_t id = 0;
};

// The SimpleEvent ids, with who publishes them: news that any number of
// listeners may hear. A request to one receiver is a call on its interface
// instead (HangarHost, ShipsViewHost, MissionHost, GameScene). The numbers
// are fixed, the event log writes them; the ones left out were such
// requests.
namespace simple_event {
enum Id : std::int32_t {
    // Game state: currency was added or spent.
    CURRENCY_CHANGED = 0,
    // Player level: the player reached a new level.
    PLAYER_LEVEL_UP = 1,
    // Gameplay: every frame the player's ship touches a mining portal.
    PLAYER_TOUCHES_MINING_PORTAL = 2,
    // Galaxy-map scene: the galaxy map is opening / has been made.
    GALAXY_MAP_OPENING = 3,
    GALAXY_MAP_SHOWN = 4,
    // Galaxy-map scene: a solar-system view is opening / has been made.
    SOLAR_SYSTEM_OPENING = 5,
    SOLAR_SYSTEM_SHOWN = 6,
    // Weapon upgrade: a fitted weapon rose a level; the inventory rebuilds
    // and the HUD refreshes its inventory badge.
    WEAPON_UPGRADED = 18,
    // Quest manager: the daily quests were renewed.
    DAILY_QUESTS_RENEWED = 20,
    // Gameplay: a missile volley was launched at the player.
    MISSILE_VOLLEY_AT_PLAYER = 21,
    // Gameplay: the player's boost broke the lock of the missiles on it.
    BOOST_BROKE_MISSILE_LOCK = 22,
    // Gameplay: no missile flies at the player any more.
    NO_MISSILE_AT_PLAYER_LEFT = 23,
    // Game controller: a game controller was connected / disconnected.
    GAMEPAD_CONNECTED = 28,
    GAMEPAD_DISCONNECTED = 29,
    // Player inventory: items were added marked new / a new mark was cleared.
    ITEMS_ADDED = 32,
    ITEM_SEEN = 33,
    // Level: a mining mission ended with a full cargo.
    MINING_WITH_FULL_CARGO = 36,
    // Level: the player's ship was destroyed (the game mode's playerDestroy).
    PLAYER_SHIP_DESTROYED = 37,
    // Galaxy map: free hunt was unlocked.
    FREE_HUNT_UNLOCKED = 38,
    // Quest manager: a quest was claimed / a quest's progress changed.
    QUEST_CLAIMED = 39,
    QUEST_PROGRESS = 40,
    // The platform's social service: signed in; signed out; signed out from
    // the options window.
    SOCIAL_SIGNED_IN = 41,
    SOCIAL_SIGNED_OUT = 42,
    SOCIAL_SIGNED_OUT_BY_OPTIONS = 43,
    // AI: the flame boss rams; the engine flames of every "boss_1" visuals
    // flare up for five seconds.
    BOSS_ENGINE_BOOST = 44,
};
} // namespace simple_event

// Texts published as plain std::string events: the game controller hands
// every one to the scripts' "OnStringEvent", so the missions' scripts hear
// them by these words, and the scripts send theirs with zorva.sendString.
namespace string_event {
// AI, the relay's boss: a count of turrets left that calls for support (4, 2
// and 1), none left, and one lost.
inline constexpr const char* BOSS2_REQUEST_SUPPORT = "script_boss2_request_support";
inline constexpr const char* BOSS2_ALL_TURRETS_DESTROYED = "script_boss2_all_turrets_destroyed";
inline constexpr const char* BOSS2_TURRET_DESTROYED = "script_boss2_turret_destroyed";
// AI, the cat's-eye boss: a weapon lost, support asked for, every weapon
// lost.
inline constexpr const char* BOSS3_WEAPON_DESTROYED = "script_boss3_weapon_destroyed";
inline constexpr const char* BOSS3_SUPPORT_REQUEST = "script_boss_3_support_request";
inline constexpr const char* BOSS3_ALL_WEAPONS_DESTROYED = "script_boss3_all_weapons_destroyed";
// AI, the Daar boss: a charging starts / the next stage is set up.
inline constexpr const char* DAAR_BOSS_ENTERS_CHARGING = "daar_boss_enters_charging";
inline constexpr const char* DAAR_BOSS_DONE_CHARGING = "daar_boss_done_charging";
// AI, the drone carrier: its shield goes up / down.
inline constexpr const char* DRONE_CARRIER_ENABLE_SHIELD = "drone_carrier_enable_shield";
inline constexpr const char* DRONE_CARRIER_DISABLE_SHIELD = "drone_carrier_disable_shield";
// Mission scripts: a free hunt's wave is over (the battle mode publishes
// FreeHuntWaveComplete); an exploration asks the battle HUD for its leave
// dialog.
inline constexpr const char* FREE_HUNT_WAVE_COMPLETE = "script_free_hunt_wave_complete";
inline constexpr const char* EXPLORATION_TELEPORT_REQUEST = "script_exploration_teleport_request";
// The battle HUD's leave dialog: the player leaves / stays.
inline constexpr const char* EXPLORATION_LEAVE = "script_exploration_leave";
inline constexpr const char* EXPLORATION_CANCEL_EXIT = "script_exploration_cancel_exit";
} // namespace string_event

// ---- the application layer ------------------------------------------------

// A default window has died. Published by the window itself; the game's
// sounds play the closing popup sound for it. The window is valid only during
// the publish call.
struct UiDefaultWindowDied {
    DefaultWindow* window = nullptr;
};

// ---- the player's state ---------------------------------------------------

// After SimpleEvent CURRENCY_CHANGED, when currency was added: the amount
// added.
struct EarnedCurrency {
    std::int64_t amount = 0;
    CurrencyKind kind{};
};

// After SimpleEvent CURRENCY_CHANGED, when currency was spent: the amount
// asked for, which may be more than was taken.
struct SpentCurrency {
    std::int64_t amount = 0;
    CurrencyKind kind{};
};

struct TraveledToLocation {
    grelt::Id location;
};

// Only for a location that was locked before.
struct LocationUnlocked {
    grelt::Id location;
};

// A completed location opened at least one locked system; published once,
// after the LocationUnlocked events of those systems.
struct LocationCompleted {
    grelt::Id location;
};

// ---- what the statistics and the quests count ------------------------------
// Published by the level's game modes and the hangar's buy dialogs; a ship's
// destruction is NpcShipWillBeDestroyed below.

// A mission starts: published by the flow's launchMission before the level
// is asked for.
struct MissionStarted {
    std::shared_ptr<const MissionDescription> mission;
};

// A mission has ended, won or lost: published by the level scene with its
// game mode's result, in the frame the mode finished.
struct MissionComplete {
    MissionComplete() = default;
    MissionComplete(std::shared_ptr<const MissionDescription> played, bool wasWon)
        : mission(std::move(played)), won(wasWon) {}

    std::shared_ptr<const MissionDescription> mission;
    bool won = false;
    // A copy of the result's reward items, owned by the event.
    std::shared_ptr<Inventory> loot;
    std::int32_t xp = 0;
    std::int32_t soft = 0;
    // Serialization indices of the exploration containers collected.
    std::vector<std::int32_t> explorationContainers;
};

// A mining mission has ended; count is the units in the player's cargo.
struct MiningMissionEnded {
    std::int32_t count = 0;
};

struct ItemBought {
    grelt::Id item;
};

struct PlayerBoughtShip {
    grelt::Id ship;
};

struct PirateSkinPurchased {
    grelt::Id ship;
};

struct ShipUpgraded {
    grelt::Id ship;
    // The ShipUpgrade kind that rose.
    std::int32_t kind = 0;
};

// A crafted ship, or one bought with real money, was given to the player.
struct PlayerCraftedShip {
    grelt::Id ship;
};

// A fitted weapon gained a level: a copy of it as it now is, owned by the
// event (game/state/UniquePlayerItem.h).
struct WeaponUpgraded {
    std::shared_ptr<const UniquePlayerItem> item;
};

// ---- the gameplay simulation ----------------------------------------------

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
    // The world the ship lives in.
    grelt::World* world = nullptr;
};

// Published by the battle mode just before an entity that is not an NPC
// ship (a beacon, a destroyable object) is destroyed for lack of health.
struct EntityWillBeDestroyed {
    grelt::Entity entity;
};

// A free hunt's script says a wave is over ("script_free_hunt_wave_complete").
struct FreeHuntWaveComplete {
    grelt::Id mission;
};

// ---- the meta-game screens -------------------------------------------------

// A HUD's full-screen window stack showed a pushed window (the last step of
// the push) / is popping its top window (early in the pop, while the window
// is still the stack's last entry).
struct UiFullScreenWindowShown {
    FullScreenWindow* window = nullptr;
};
struct UiFullScreenWindowPopped {
    FullScreenWindow* window = nullptr;
};

// The story's full-screen dialogue has gone, however it closed. Published
// by the window as it is deleted, before what it leads on to opens.
struct NarrativeDialogueClosed {
    grelt::Id dialogue;
};

// ---- the AI ----------------------------------------------------------------

// A turret of a capital ship or a boss was lost: its health ran out, or its
// entity or turret went away. Published by the ship's behaviour before the
// turret's entity is destroyed (later in the same tick); the boss visuals
// set the hull on fire where it stood.
struct Boss_2_TurretDestroyed {
    grelt::Entity turretEntity;
    grelt::Entity shipEntity;
};

// One of a boss's two missile-launcher groups was destroyed (its hit box's
// health ran out). The launchers, in name order, stay in the world.
struct Boss_3_MissileLauncherGroupDestroyed {
    std::vector<grelt::Entity> launchers;
};

} // namespace zorva::events
