#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"
#include "engine/scene/Transform.h"
#include "game/app/EventBus.h"
#include "game/app/Pacing.h"
#include "game/app/StateMachine.h"

class btDiscreteDynamicsWorld;
class btTypedConstraint;
class btHingeConstraint;
class btPoint2PointConstraint;
class btRigidBody;
class btVector3;

namespace Json {
class Value;
}

namespace grelt {
class PhysicsComponentProcessor;
class SceneGraphComponentProcessor;
class World;
} // namespace grelt

namespace zorva {

class HealthComponentProcessor;
class WeaponComponentProcessor;

namespace events {
struct EntityDamageApplied;
}

// A turret's description file. Every key is optional and a value of the
// wrong type counts as absent, so a broken file still gives a turret built
// from the defaults.
struct ColonialTurretConfig {
    struct Weapon {
        glm::vec3 localPos{0.0f};
        grelt::Id id;
        grelt::Id collisionGroup;
        std::int32_t upgradeLevel = 0;
    };

    grelt::Id rackMesh;
    float rackMass = 1.0f;
    float rackAngularDamping = 1.0f;
    float rackLinearDamping = 1.0f;
    grelt::Id gunMesh;
    float gunMass = 1.0f;
    float gunAngularDamping = 1.0f;
    float gunLinearDamping = 1.0f;
    grelt::Id collisionID;
    glm::vec3 hingeAxisRack{1.0f, 0.0f, 0.0f};
    glm::vec3 hingeAxisGun{1.0f, 0.0f, 0.0f};
    glm::vec3 hingePivotOnRack{0.0f, 1.0f, 0.0f};
    glm::vec3 hingePivotOnGun{0.0f};
    glm::vec3 gunTipLocalPivot{0.0f, 0.0f, -1.0f};
    // Degrees.
    glm::vec2 hingeGunLimits{-60.0f, 60.0f};
    float p2pImpulseClamp = 30.0f;
    float p2pTau = 0.1f;
    float p2pDamping = 0.5f;
    float homingSpeed = 10.0f;
    float dotWhenCanFire = 0.5f;
    glm::vec2 ammo{1.0f, 2.0f};
    glm::vec2 reloadTime{1.0f, 2.0f};
    glm::vec3 rackLinearFactor{1.0f};
    glm::vec3 rackAngularFactor{1.0f};
    std::vector<Weapon> weapons;
    float awareRadius = 100.0f;
    // Hit points of each health entity (the key is spelled so in the files).
    float heath = 1.0f;
    float minDistWhenShoot = 1.0f;
    float accuracy = 0.6f;

    // The defaults overlaid with what the JSON object gives; anything that is
    // not an object gives the defaults alone.
    static ColonialTurretConfig fromJson(const Json::Value& json);
};

// A gun that physically turns: a rack body and a barrel body joined by a
// limited hinge, the barrel's tip pulled toward an aim point by a
// point-to-point constraint. The barrel carries the weapon slots; the rack
// and the barrel take hits, which are forwarded to a bodiless health proxy
// whose hit points alone decide whether the turret lives.
//
// Its brain runs once per onUpdate: while the target is valid (alive and
// strictly between the minimum shooting distance and the aware radius) an
// "attack" machine aims and fires bursts with reloads between them; while it
// is not, an "idle" machine scans random directions. A mode change discards
// the old machine: a fight always starts with a fresh burst. All timing uses
// the frame time given to onUpdate.
//
// The turret never destroys itself; its owner decides what a dead turret
// means. A mesh that gives no body leaves the turret without that body and
// without the constraints that need it: it then cannot turn, but still
// counts its hit points and fires along the barrel. Main thread only.
class ColonialTurret : public grelt::NonCopyable {
public:
    struct SlotState {
        std::uint16_t collisionGroup = 0;
        std::uint16_t collisionMask = 0;
        // Seconds before the slot may fire.
        float cooldown = 0.0f;
    };

    static constexpr grelt::Id kAttackTag{"attack"};
    static constexpr grelt::Id kIdleTag{"idle"};

    // Builds the turret in `world` at the transform (position, orientation,
    // scale).
    ColonialTurret(grelt::World& world, const grelt::Transform& placement, const ColonialTurretConfig& config);
    // At the placement entity's world transform, from a description file
    // read through the resource file system (an unreadable or unsafe path
    // gives the defaults).
    ColonialTurret(grelt::World& world, grelt::Entity placement, const std::string& descriptionPath);
    ~ColonialTurret();

    void onUpdate(float dt);
    void setTarget(grelt::Entity target) { m_target = target; }
    grelt::Entity getTarget() const { return m_target; }
    // The proxy's health fraction is above 0.
    bool isAlive() const;
    // The rack's world position.
    glm::vec3 getPosition() const;
    void setGodMode(bool godMode);
    // Maximum and current hit points of all three health entities; nothing
    // without a health processor.
    void setHealth(float amount);

    grelt::Entity getHealthProxy() const { return m_healthProxy; }
    grelt::Entity getRack() const { return m_rack; }
    grelt::Entity getGun() const { return m_gun; }
    btRigidBody* getRackBody() const { return m_rackBody; }
    btRigidBody* getGunBody() const { return m_gunBody; }
    // Null when a body is missing.
    btHingeConstraint* getHinge() const { return m_hinge.get(); }
    btPoint2PointConstraint* getTipConstraint() const { return m_tipConstraint.get(); }
    float getTipDistance() const { return m_tipDistance; }
    const std::vector<SlotState>& getSlots() const { return m_slots; }
    float getAmmoLeft() const { return m_ammoLeft; }
    // kAttackTag, kIdleTag, or the empty Id before the first update.
    grelt::Id getBrainTag() const { return m_brain ? m_brainTag : grelt::Id(); }
    grelt::Id getBrainState() const { return m_brain ? m_brain->getCurrentState() : grelt::Id(); }

    // Where the slot's line of fire first meets a body: that body's entity,
    // or the null entity.
    grelt::Entity castSlotRay(std::int32_t slot) const;

    // The world it was built in has been torn down, its parts and bodies
    // with it: the destructor then leaves the world alone.
    void forgetWorld() { m_worldGone = true; }

private:
    void build(const grelt::Transform& placement, const ColonialTurretConfig& config);
    grelt::Entity spawnPart(const grelt::Transform& placement, grelt::Id mesh, grelt::Id group, float mass,
                            float linearDamping, float angularDamping, btRigidBody*& body);
    void onDamage(const events::EntityDamageApplied& event);

    bool targetIsValid() const;
    void makeAttackBrain();
    void makeIdleBrain();
    void aimGun(float dt);
    void fire();

    void chooseNewTarget();
    void aimAtTarget();
    void waitOrContinue();
    void attack();
    void reload();

    grelt::World& m_world;
    grelt::Entity m_healthProxy;
    grelt::Entity m_rack;
    grelt::Entity m_gun;
    btRigidBody* m_rackBody = nullptr;
    btRigidBody* m_gunBody = nullptr;
    std::unique_ptr<btHingeConstraint> m_hinge;
    std::unique_ptr<btPoint2PointConstraint> m_tipConstraint;
    btDiscreteDynamicsWorld* m_physicsWorld = nullptr;
    WeaponComponentProcessor* m_weaponProcessor = nullptr;
    HealthComponentProcessor* m_healthProcessor = nullptr;
    grelt::Entity m_target;
    float m_homingSpeedCurrent = 0.0f;
    float m_tipDistance = 0.0f;
    float m_dotWhenCanFire = 0.0f;
    float m_homingSpeed = 0.0f;
    bool m_preciseAim = true;
    float m_awareRadius = 0.0f;
    float m_minDistWhenShoot = 0.0f;
    float m_accuracy = 0.0f;
    std::vector<SlotState> m_slots;
    glm::vec3 m_aimPoint{0.0f};
    glm::vec3 m_gunPosition{0.0f};
    glm::vec3 m_gunDirection{0.0f};
    glm::vec3 m_desiredDirection{0.0f};
    float m_aimTime = 0.0f;
    float m_waitTime = 0.0f;
    float m_aimTimeLimit = 0.0f;
    float m_ammoMin = 0.0f;
    float m_ammoMax = 0.0f;
    float m_reloadTimeMin = 0.0f;
    float m_reloadTimeMax = 0.0f;
    float m_ammoLeft = 0.0f;
    float m_reloadTimer = 0.0f;
    // How late, within its frame, the burst under way began.
    float m_reloadOwed = 0.0f;
    // The frame time of the update in progress, for the state handlers.
    float m_dt = 0.0f;
    // A blocked line of fire holds a slot back for a fresh cooldown once a
    // tuned frame of game time: a line blocked for a moment holds the gun
    // back as often at any frame rate. A blocked slot never fires.
    utils::Cadence m_holdOffChecks;
    bool m_holdOffDue = false;
    std::unique_ptr<StateMachine> m_brain;
    grelt::Id m_brainTag;
    std::unordered_set<grelt::Id> m_blockerTags;
    EventBus::Subscription m_damageSubscription;
    bool m_worldGone = false;
};

namespace turret {

// Three numbers, or the fallback for anything else (absent, wrong type,
// wrong count).
glm::vec3 readVector(const Json::Value& json, const char* key, const glm::vec3& fallback);

// Destroying a body takes its constraints out of the world with it; a
// constraint is removed here only while the world still lists it, since a
// second removal would reach the freed body.
void removeConstraintIfPresent(btDiscreteDynamicsWorld* world, btTypedConstraint* constraint);

// Limits in degrees, with the softness, bias and relaxation every turret
// hinge shares.
void setHingeLimitDegrees(btHingeConstraint& hinge, float lower, float upper);

} // namespace turret

} // namespace zorva
