#pragma once

#include <cstdint>
#include <unordered_map>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"

namespace grelt {
class World;
} // namespace grelt

namespace zorva {

// One AI agent's view of the world, shared between the AI component (which
// refreshes the fields below every frame), the agent's behaviour, its tree
// leaves and the scripts. The typed maps are the behaviours' and scripts'
// own named values; the AI component itself reads only the float
// "focus_on_player_damage_perc" from them.
class AIAgentState {
public:
    // The stored value, or the default when the key is absent.
    float getFloat(grelt::Id key, float fallback) const;
    std::int32_t getInt(grelt::Id key, std::int32_t fallback) const;
    // Booleans live in the int map: a non-zero int reads as true.
    bool getBool(grelt::Id key, bool fallback) const;
    glm::vec3 getVec3(grelt::Id key, const glm::vec3& fallback) const;
    grelt::Id getId(grelt::Id key, grelt::Id fallback) const;

    // Insert or replace.
    void setFloat(grelt::Id key, float value) { floats[key] = value; }
    void setInt(grelt::Id key, std::int32_t value) { ints[key] = value; }
    // Stored as 1 or 0 in the int map.
    void setBool(grelt::Id key, bool value) { ints[key] = value ? 1 : 0; }
    void setVec3(grelt::Id key, const glm::vec3& value) { vectors[key] = value; }
    void setId(grelt::Id key, grelt::Id value) { ids[key] = value; }

    std::unordered_map<grelt::Id, float> floats;
    std::unordered_map<grelt::Id, std::int32_t> ints;
    std::unordered_map<grelt::Id, glm::vec3> vectors;
    std::unordered_map<grelt::Id, grelt::Id> ids;

    grelt::Entity self;
    // The world the agent lives in, set by the AI component that adds it;
    // the behaviour works on this one.
    grelt::World* world = nullptr;
    // Unit vector from the agent towards targetPosition.
    glm::vec3 toTarget{0.0f};
    glm::vec3 targetPosition{0.0f};
    glm::vec3 targetVelocity{0.0f};
    glm::vec3 targetDirection{0.0f};
    glm::vec3 targetUp{0.0f};
    // The agent's own world forward and up.
    glm::vec3 direction{0.0f};
    glm::vec3 up{0.0f};
    glm::vec3 position{0.0f};
    // Read once, when the agent is added; not refreshed.
    float defaultThrust = 0.0f;
    // Health fraction in [0, 1]; 0 without a health component.
    float health = 1.0f;
    // Kept as it was when the agent has no movement component.
    glm::vec3 velocity{0.0f};
    float distanceToTarget = 0.0f;
    // dot(direction, toTarget).
    float facingTarget = 0.0f;
    // Set by damage: the last hit came from the player / the player has hit
    // this agent at least once (never cleared) / the player's damage so far.
    bool lastHitByPlayer = false;
    bool damagedByPlayer = false;
    float playerDamage = 0.0f;
    // Null when there is none.
    grelt::Entity target;
    // The empty Id: the agent never has a target.
    grelt::Id targetsTag;
    // The target is the player's ship and its boost is running.
    bool targetIsBoostingPlayer = false;
};

} // namespace zorva
