#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "game/app/IEntityController.h"

class btGhostObject;
class btSphereShape;

namespace grelt {
class World;
}

namespace zorva {

class HealthComponentProcessor;

// A proximity mine, the "native_code" class "BombController". It watches a
// sphere of "awareRad" for carriers of "awareTag"; the first one to enter
// plays the charging sound and starts a countdown of "detonateTime"
// seconds, which nothing stops. It goes off at once when its own health
// runs out or when a tagged entity comes within "detonateImmediatelyRadius".
// The detonation, posted to the world's time manager, gathers the tagged
// entities inside the "damageRad" sphere, publishes BombDetonated with them
// and destroys the bomb with its children. The bomb applies no damage
// itself: the explosion made for the event does.
//
// Both spheres are ghost objects of the "sensorTag" collision group. A
// bomb without a health component, or whose "sensorTag" names no collision
// group, makes no spheres and is never shot down; it can still go off by
// direct contact, then with nobody listed.
class BombController final : public IEntityController {
public:
    static inline const RObject::TypeInfoOf<BombController> MyTypeInfo{"BombController"};

    enum State : std::int32_t { WATCHING = 0, COUNTING_DOWN = 1, DETONATED = 2 };

    static constexpr const char* kChargeSound = "event:/Gameplay/detonator_charge";

    BombController();
    ~BombController() override;

    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    // Reads the settings (a missing or mistyped key keeps 0 or the empty
    // Id) and makes both spheres where the bomb is, replacing those of an
    // earlier init.
    void init(grelt::World* world, grelt::Entity entity, const Json::Value& data) override;
    void onUpdate(float dt) override;
    void onDestroying() override {}

    // A dropped bomb goes off by itself after the seconds, as when its
    // health runs out, unless something sets it off first.
    void armSelfDestruct(float seconds);
    bool isSelfDestructArmed() const { return m_selfDestructArmed; }

    std::int32_t getState() const { return m_state; }
    float getDetonateTime() const { return m_detonateTime; }
    bool hasAwareSensor() const { return m_awareSensor != nullptr; }
    bool hasDamageSensor() const { return m_damageSensor != nullptr; }

private:
    // A ghost sphere of the physics world; removed from it and freed with
    // the object.
    class SphereSensor;

    void trigger();
    bool anyTaggedWithin(float radius, const glm::vec3& position) const;
    // Runs from the world's time manager, outside the controllers' update.
    static void detonate(grelt::World& world, grelt::Entity bomb);
    void publishDetonation(grelt::World& world);

    grelt::World* m_world = nullptr;
    grelt::Entity m_entity;
    float m_detonateTime = 0.0f;
    float m_awareRad = 0.0f;
    float m_damageRad = 0.0f;
    grelt::Id m_awareTag;
    float m_damage = 0.0f;
    float m_detonateImmediatelyRadius = 0.0f;
    std::int32_t m_state = WATCHING;
    float m_selfDestructTimer = 0.0f;
    bool m_selfDestructArmed = false;
    grelt::Id m_sensorTag;
    std::unique_ptr<SphereSensor> m_awareSensor;
    // Scratch list of overlap queries.
    std::vector<grelt::Entity> m_overlaps;
    // Made only for a bomb with hit points and a sensor group, which is
    // what lets it be shot down.
    std::unique_ptr<SphereSensor> m_damageSensor;
    // Null unless the bomb can be shot down.
    const HealthComponentProcessor* m_health = nullptr;
};

} // namespace zorva
