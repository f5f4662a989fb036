#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/world/ComponentDataStore.h"
#include "engine/world/EntityComponentProcessor.h"
#include "game/app/EventBus.h"

class btRigidBody;

namespace grelt {
class World;
}

namespace zorva {

class HealthComponentProcessor;

namespace events {
struct NpcShipWillBeDestroyed;
}

// What a floating box gives and how long it floats.
struct PowerupCreationParams {
    glm::vec3 pos{0.0f};
    std::string entityPath;
    // Goods given on pickup; empty for none.
    std::string itemId;
    // Restored on pickup; above 0 makes the box a health box.
    float health = 0.0f;
    // Seconds; negative: forever.
    float maxLifeTime = 60.0f;
};

// The boxes that destroyed ships leave behind. Each counts its life down,
// is pulled towards the player once the player comes within 25 units (and
// from then on for good), and keeps its effect running while it waits. It
// also drops the loot scripts promised for particular ships where they die,
// and a health box when the player is badly hurt (at most 40 % health, at
// most one box in the level, at most one every 12 s).
//
// The pickup itself belongs to the player component, which reads the
// record. There is no loader: boxes are made by the level's entity factory,
// which the level hands in as the dropper; without one nothing is dropped.
// Main thread only.
class PowerupComponentProcessor final : public grelt::EntityComponentProcessor {
public:
    // Makes a box from the record (at its pos) and returns it.
    using Dropper = std::function<grelt::Entity(const PowerupCreationParams&)>;

    struct Data {
        PowerupCreationParams params;
        grelt::Id effect;
        grelt::Entity entity;
        btRigidBody* body = nullptr;
        bool attracted = false;
        float lifeLeft = 0.0f;
        bool immortal = false;
    };

    static constexpr float kAttractionDistance = 25.0f;
    static constexpr float kAttractionForce = 300.0f;
    static constexpr float kHealthBoxThreshold = 0.4f;
    static constexpr float kHealthBoxCooldown = 12.0f;
    static constexpr float kHealthBoxMinHealth = 100.0f;
    static constexpr float kHealthBoxLifeTime = 60.0f;
    static constexpr const char* kHealthBoxEntity = "data/scene_nodes/powerups/box_red.entity";
    static constexpr const char* kHealthEffect = "data/vfx/powerups/get_health.vfx";
    static constexpr const char* kPowerupEffect = "data/vfx/powerups/get_powerup.vfx";

    // Subscribes to ship destructions on the installed bus, when there is one.
    PowerupComponentProcessor(grelt::World& world, HealthComponentProcessor* health);
    ~PowerupComponentProcessor() override;

    void update(float frameTime) override;
    void draw(grelt::RenderQueue&) override {}
    bool has(grelt::Entity entity) const override { return m_store.has(entity); }
    void remove(grelt::Entity entity) override { m_store.remove(entity); }

    void add(grelt::Entity entity, const PowerupCreationParams& params);
    // Appended to what the ship already carries, in order.
    void addLoot(grelt::Entity npc, const std::vector<PowerupCreationParams>& loot);
    void setDropper(Dropper dropper) { m_dropper = std::move(dropper); }
    // Null when the entity has no record.
    const Data* getPowerup(grelt::Entity entity) const { return m_store.find(entity); }
    float getHealthBoxCooldown() const { return m_healthBoxCooldown; }

    void onNpcShipWillBeDestroyed(const events::NpcShipWillBeDestroyed& event);

private:
    void dropHealthBox(const glm::vec3& position);
    void drop(const PowerupCreationParams& params);

    grelt::World& m_world;
    grelt::ComponentDataStore<Data> m_store;
    HealthComponentProcessor* m_health;
    grelt::Entity m_player;
    float m_healthBoxCooldown = 0.0f;
    std::unordered_map<grelt::Entity, std::vector<PowerupCreationParams>> m_loot;
    std::vector<grelt::Entity> m_expired;
    Dropper m_dropper;
    EventBus::Subscription m_npcDestroyed;
};

} // namespace zorva
