#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "game/database/GameCurrency.h"
#include "game/database/Inventory.h"

namespace zorva {

class ScriptValue;

// The four upgrade kinds of a ship (script enumeration "ShipUpgrade").
enum class ShipUpgrade : std::int32_t {
    ARMOR = 0,
    ACCELERATION = 1,
    MINING = 2,
    CARGO = 3,
};

// What crafting a ship takes: the goods of its recipe (this inventory), the
// picture of the craft window and the language key of the craft text.
struct ShipCraftData : Inventory {
    std::string previewPath;
    std::string descriptionLngId;
};

// One ship the player can own, from one entry of the script table
// "g_playerShips". Built once while the game data loads and never changed.
//
// Per-level values are tables keyed by level number from 1 ({[1] = 100,
// [2] = 150}); levels the table skips are 0. Getters take a level from 1 and
// a skin number, where skin 1 is the pirate skin and any other number the
// normal look. A level outside the list, and a "maximum" of an empty list,
// answer 0 rather than reading past the list.
class PlayerShipDescription {
public:
    // Levels above this are not kept: a key like 1e9 would otherwise size a
    // list of a billion zeros.
    static constexpr std::int64_t kMaxLevel = 1000;

    // Reads the entry's table; the id text is the entry's key. Throws
    // ScriptDataError when a required key is missing or a vector, price or
    // per-level table holds the wrong kind of value. Per-level keys below 1
    // or above kMaxLevel are left out, each reported through warn.
    PlayerShipDescription(const ScriptValue& table, std::string idText,
                          const std::function<void(const std::string&)>& warn = {});

    std::int32_t getUpgradeLevelsCount(ShipUpgrade kind) const;
    float getShields(std::int32_t level, std::int32_t skin) const;
    float getMaxShields() const;
    float getAccelerationRestoreTime(std::int32_t level) const;
    float getAccelerationThrust(std::int32_t level, std::int32_t skin) const;
    float getMaxAccelerationThrust() const;
    float getAccelerationTime(std::int32_t level) const;
    float getMaxAccelerationTime() const;
    float getMiningDamage(std::int32_t level) const;
    float getMaxMiningDamage() const;
    float getMiningProbModifier(std::int32_t level) const;
    glm::vec2 getMiningAddResources(std::int32_t level) const;
    std::uint32_t getCargo(std::int32_t level, std::int32_t skin) const;
    std::uint32_t getMaxCargo() const;

    std::string getModel(std::int32_t skin) const;
    std::string getHangarModel(std::int32_t skin) const;
    bool hasPirateSkin() const { return !m_pirateModel.empty(); }
    bool isCraftable() const { return m_craftData != nullptr; }
    // Whether the ship is ever sold: only a ship the player could buy again.
    // A crafted ship, and one priced at nothing (the starter ship: a price of
    // 0 is never affordable), would be gone for good.
    bool isSellable() const { return !isCraftable() && m_price.kind == CurrencyKind::SOFT && m_price.amount > 0; }
    const ShipCraftData* getCraftData() const { return m_craftData.get(); }
    // A copy; empty for a skin without a recipe.
    Inventory getSkinRecipe(std::int32_t skin) const;

    std::int32_t m_sortingId = 0;
    std::int32_t m_levelRequired = 0;
    std::string m_model;
    std::string m_modelPirateInGame;
    std::string m_hangarModel;
    std::string m_pirateModel;
    std::string m_previewIcon;
    std::string m_idText;
    float m_scale = 0.0f;
    std::int64_t m_tier = 0;
    std::int64_t m_weaponSlots = 0;
    // Points (x, y, z, 1).
    glm::vec4 m_camPositionOffset{0.0f};
    glm::vec4 m_miningToolPosition{0.0f};
    float m_maxSpeed = 0.0f;
    float m_defaultThrust = 0.0f;
    float m_miningThrust = 0.0f;
    GameCurrency m_price;
    bool m_missiles = false;

    std::vector<float> m_shields;
    std::vector<float> m_accelerationRestoreTime;
    std::vector<float> m_accelerationThrust;
    std::vector<float> m_accelerationTime;
    std::vector<float> m_miningDamage;
    std::vector<float> m_miningProbModifier;
    std::vector<glm::vec2> m_miningAddResources;
    std::vector<std::uint32_t> m_cargo;

    std::unique_ptr<ShipCraftData> m_craftData;
    std::unordered_map<std::int32_t, Inventory> m_skinRecipes;
    std::int32_t m_pirateBuffShields = 0;
    std::int32_t m_pirateBuffAccelerationThrust = 0;
    std::int32_t m_pirateBuffCargo = 0;
};

} // namespace zorva
