#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/world/ComponentDataStore.h"
#include "engine/world/EntityComponentLoader.h"
#include "engine/world/EntityComponentProcessor.h"
#include "game/app/EventBus.h"
#include "game/app/Pacing.h"
#include "game/database/WeaponDescription.h"

class btRigidBody;

namespace grelt {
class World;
}

namespace zorva {

class DataComponentProcessor;

namespace events {
struct AccelerationEnabled;
}

// The force a missile's steering adds, by the distance to its aim.
using MissileForce = std::function<float(float distance)>;

struct MissileParams {
    float lifetime = 30.0f;
    float damage = 0.0f;
    float missileRadius = 0.0f;
    float missileMass = 0.0f;
    MissileForce jitter;
    MissileForce homing;
    grelt::Id warheadVfx;
    TrailsCreationParams trails;
    std::int16_t collisionGroup = 0;
    std::int16_t collisionMask = 0;
};

// One homing missile in flight: an entity of its own with a contact-free
// sphere body, a trail and a warhead effect, pushed towards its target by
// forces every frame. It explodes on penetrating contact with something its
// collision filter accepts (RocketExplosion, which the health component
// turns into damage). A missile that lost its lock chases a point behind its
// target while the camera sees it and ends once it leaves the view.
class Missile {
public:
    static constexpr float kHomingGain = 140.0f;
    static constexpr float kHomingCap = 140.0f;
    static constexpr float kStraightForce = 10.0f;
    static constexpr float kChaseBehind = 10.0f;

    Missile(grelt::World& world, const glm::vec3& position, grelt::Entity target, grelt::Entity launcher,
            const MissileParams& params);
    // Destroys the missile's entity with its children.
    ~Missile();
    Missile(const Missile&) = delete;
    Missile& operator=(const Missile&) = delete;

    void update(float dt);
    bool isAlive() const;
    bool isTargetValid() const;
    void loseLock() { m_homing = false; }

    grelt::Entity getEntity() const { return m_entity; }
    grelt::Entity getTarget() const { return m_target; }
    bool isHoming() const { return m_homing; }
    float getLifetime() const { return m_lifetime; }
    void setVolleyRetarget(bool retarget) { m_volleyRetarget = retarget; }

private:
    bool retarget();
    void checkExplosion();
    void push(const glm::vec3& force);

    grelt::World& m_world;
    DataComponentProcessor* m_data;
    float m_lifetime;
    float m_damage;
    MissileForce m_jitter;
    MissileForce m_homingForce;
    std::int16_t m_collisionGroup;
    std::int16_t m_collisionMask;
    grelt::Entity m_entity;
    grelt::Entity m_target;
    grelt::Entity m_launcher;
    btRigidBody* m_body = nullptr;
    bool m_homing = true;
    bool m_retargetToEnemies = false;
    bool m_volleyRetarget = false;
    // The random sideways push, drawn afresh once a tuned frame of game
    // time and held between: the physics steps feel the same wander at any
    // frame rate.
    utils::Cadence m_jitterPace;
    glm::vec3 m_jitterForce{0.0f};
    bool m_jitterDrawn = false;
};

// Missile launchers of entities and every missile in flight. A volley fires
// `count` missiles from one point and costs one of the launcher's volleys.
// Missiles aimed at the player lose their lock when the player starts a
// boost. The player's missile warning goes through SimpleEvent: 21 when a
// volley is fired at the player, 22 when a boost broke the lock, 23 when no
// missile aimed at the player is left after a warning.
//
// Operations that take a launcher entity expect one with the component,
// except has. Main thread only.
class MissileLauncherComponentProcessor final : public grelt::EntityComponentProcessor {
public:

    struct Data {
        MissileLauncherWeaponDescription description;
        glm::vec3 launchOffset{0.0f};
        // Volleys left.
        std::int32_t missilesLeft = 0;
        grelt::Entity launcherEntity;
        std::int16_t collisionGroup = 0;
        std::int16_t collisionMask = 0;
    };

    static constexpr const char* kLaunchSound = "event:/Gameplay/weapon_missile";

    // Subscribes to boosts on the installed bus, when there is one.
    explicit MissileLauncherComponentProcessor(grelt::World& world);
    // Every missile in flight goes with it.
    ~MissileLauncherComponentProcessor() override;

    void update(float frameTime) override;
    void draw(grelt::RenderQueue&) override {}
    bool has(grelt::Entity entity) const override { return m_store.has(entity); }
    // Missiles already fired end at the next update.
    void remove(grelt::Entity entity) override { m_store.remove(entity); }

    // A collision group missing from the physics settings gives group and
    // mask 0: such missiles touch nothing.
    void add(grelt::Entity entity, const MissileLauncherWeaponDescription& description, grelt::Id collisionGroup,
             const glm::vec3& launchOffset);
    // False when the target is not alive or no volley is left.
    bool fire(grelt::Entity launcher, grelt::Entity target);
    // While held, no launcher fires (fire refuses): the battle holds
    // everyone's fire while its intro takes the player's controls away.
    void setHoldFire(bool hold) { m_holdFire = hold; }
    std::int32_t getMissilesLeft(grelt::Entity entity) const;
    void setMissilesLeft(grelt::Entity entity, std::int32_t volleys);

    const std::vector<std::unique_ptr<Missile>>& getMissiles() const { return m_missiles; }
    // A volley homes on the player: the HUD warns of it until a boost
    // breaks its lock or the last of it is gone.
    bool missileWarning() const { return m_missileWarning; }
    void onAccelerationEnabled(const events::AccelerationEnabled& event);

private:
    // Whether a missile aimed at the player is left.
    bool updateMissiles(float dt);

    grelt::World& m_world;
    grelt::ComponentDataStore<Data> m_store;
    grelt::Entity m_player;
    bool m_playerAccelerating = false;
    bool m_missileWarning = false;
    bool m_holdFire = false;
    std::vector<std::unique_ptr<Missile>> m_missiles;
    EventBus::Subscription m_accelerationEnabled;
};

// The component "missile_launcher": {"id": weapon id, "collisionGroup":
// group name}. The launcher gets the weapon's plain parameters, whose volley
// count is 0: whoever arms it sets the volleys. A weapon the database does
// not know, or one that is no missile launcher, adds nothing (reported).
class MissileLauncherComponentLoader final : public grelt::EntityComponentLoader {
public:
    void loadComponent(const Json::Value& data, grelt::Entity entity, grelt::World& world) override;
};

} // namespace zorva
