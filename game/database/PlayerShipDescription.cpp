/*
 * Turns a ship's script table into plain members, after which the getters answer without touching
 * the script. Per-level tables become dense lists in which level n sits at index n - 1, and the
 * getters read them through helpers that check the bounds. For the pirate skin, some getters add a
 * flat buff or choose another model. Most maximums come from the last entry of their own list,
 * while those for acceleration thrust and time depend on the length of the restore-time list.
 */
#include "game/database/PlayerShipDescription.h"

#include <algorithm>

#include <glm/vec3.hpp>

#include "game/database/ScriptValue.h"

namespace zorva {

namespace {

// Also the key under which the constructor stores the pirate recipe in m_skinRecipes.
constexpr std::int32_t kPirateSkin = 1;

using Warn = std::function<void(const std::string&)>;

// The level a per-level key addresses, or 0 when it addresses none. Only an
// integer key is a level: a fractional key such as 2.7 would otherwise be
// truncated onto level 2 and overwrite the value written there.
std::int64_t levelOfKey(const ScriptValue& key) {
    if (key.type() != OT_INTEGER) return 0;
    const std::int64_t n = key.toInteger();
    // Keys 1 to 1000 pass through, while 0, -3 or 1001 give 0. As 0 is no level, readPerLevel can
    // use the result directly as a condition.
    return n >= 1 && n <= PlayerShipDescription::kMaxLevel ? n : 0;
}

// A per-level table: integer keys are levels from 1. The list is as long as
// the largest kept key; skipped levels stay zero. Keys that address no
// level (not an integer, below 1, or above the cap) are reported and left out.
template <class T, class Convert>
std::vector<T> readPerLevel(const ScriptValue& ship, const char* key, const Warn& warn, Convert convert) {
    const ScriptValue table = ship.require(key);
    // A null value means no levels and gives an empty list; any other value without slots is an
    // error.
    if (table.isNull()) return {};
    if (!table.hasSlots()) throw ScriptDataError(std::string("\"") + key + "\" is not a per-level table");

    // Two passes are needed because a script table is not visited in level order, so the length
    // must be known before values are placed. With {[1] = 100, [4] = 250} the first pass finds 4
    // and the second fills 100, 0, 0, 250. Only the first pass warns, so a bad key is reported
    // once.
    std::int64_t largest = 0;
    table.forEach([&](const ScriptValue& level, const ScriptValue&) {
        if (const std::int64_t n = levelOfKey(level)) {
            largest = std::max(largest, n);
        } else if (warn) {
            warn(std::string("\"") + key + "\" level " + level.toText() + " ignored: levels are whole numbers from 1 to " +
                 std::to_string(PlayerShipDescription::kMaxLevel));
        }
    });
    std::vector<T> values(static_cast<std::size_t>(largest), T{});
    table.forEach([&](const ScriptValue& level, const ScriptValue& value) {
        // The index stays in range because the first pass applied the same levelOfKey test when it
        // found the largest level.
        if (const std::int64_t n = levelOfKey(level)) values[static_cast<std::size_t>(n - 1)] = convert(value);
    });
    return values;
}

float asFloat(const ScriptValue& v) { return v.toFloat(); }
std::uint32_t asUInt32(const ScriptValue& v) { return v.toUInt32(); }

glm::vec4 readPoint(const ScriptValue& ship, const char* key) {
    const glm::vec3 v = ship.require(key).instanceCopy<glm::vec3>(key, "vec3");
    // A fourth component of 1 makes this a point, so the translation in a 4x4 matrix applies to
    // it.
    return glm::vec4(v, 1.0f);
}

// Recipe tables map goods id texts to counts.
Inventory readRecipe(const ScriptValue& recipe, const char* key) {
    if (!recipe.hasSlots()) throw ScriptDataError(std::string("\"") + key + "\" is not a table");
    Inventory inventory;
    recipe.forEach([&](const ScriptValue& item, const ScriptValue& count) {
        inventory.addItem(item.toId(), count.toInt32());
    });
    return inventory;
}

template <class T>
T levelValue(const std::vector<T>& values, std::int32_t level) {
    // The check for levels below 1 comes first, because a negative level cast to size_t would
    // become a huge number. For {100, 150}, level 2 reads index 1 and gives 150, while levels 0
    // and 3 give 0.
    if (level < 1 || static_cast<std::size_t>(level) > values.size()) return T{};
    return values[static_cast<std::size_t>(level - 1)];
}

template <class T>
T lastValue(const std::vector<T>& values) {
    // This is the value at the highest kept level, not the largest number: {100, 150, 120} gives
    // 120.
    return values.empty() ? T{} : values.back();
}

} // namespace

PlayerShipDescription::PlayerShipDescription(const ScriptValue& table, std::string idText, const Warn& warn) {
    if (!table.hasSlots()) throw ScriptDataError("the ship entry is not a table");

    m_sortingId = table.require("sorting_id").toInt32();
    m_model = table.require("model").toText();
    // Optional: when absent the text stays empty, and getModel falls back to the normal model.
    if (table.has("model_pirate_in_game")) m_modelPirateInGame = table.get("model_pirate_in_game").toText();
    m_hangarModel = table.require("hangar_model").toText();
    // Optional too, but this text also decides hasPirateSkin, which does not look at
    // model_pirate_in_game.
    if (table.has("pirate_model")) m_pirateModel = table.get("pirate_model").toText();
    m_previewIcon = table.require("preview_icon").toText();
    m_scale = table.require("scale").toFloat();
    m_maxSpeed = table.require("max_speed").toFloat();
    m_defaultThrust = table.require("default_thrust").toFloat();
    m_miningThrust = table.require("mining_thrust").toFloat();
    m_weaponSlots = table.require("weapon_slots").toInteger();
    m_tier = table.require("tier").toInteger();
    m_price = table.require("price").instanceCopy<GameCurrency>("price", "GameCurrency");
    m_missiles = table.require("missiles").toBool();
    m_levelRequired = table.require("level_required").toInt32();
    m_camPositionOffset = readPoint(table, "cam_position_offset");
    m_miningToolPosition = readPoint(table, "mining_tool_position");
    m_idText = std::move(idText);

    // The lists are read independently and may differ in length; a level that one list has and
    // another lacks reads as 0 in the shorter one.
    m_shields = readPerLevel<float>(table, "shields", warn, asFloat);
    m_accelerationRestoreTime = readPerLevel<float>(table, "acceleration_restore_time", warn, asFloat);
    m_accelerationThrust = readPerLevel<float>(table, "acceleration_thrust", warn, asFloat);
    m_accelerationTime = readPerLevel<float>(table, "acceleration_time", warn, asFloat);
    m_miningDamage = readPerLevel<float>(table, "mining_damage", warn, asFloat);
    m_miningProbModifier = readPerLevel<float>(table, "mining_prob_modifier", warn, asFloat);
    m_miningAddResources = readPerLevel<glm::vec2>(table, "mining_add_resources", warn, [](const ScriptValue& v) {
        return v.instanceCopy<glm::vec2>("mining_add_resources", "vec2");
    });
    m_cargo = readPerLevel<std::uint32_t>(table, "cargo", warn, asUInt32);

    ScriptValue craft;
    // Having this slot is what makes the ship craftable, and therefore not sellable. Once it is
    // present, its recipe, preview and description are all required.
    if (table.find("craft_data", craft)) {
        auto data = std::make_unique<ShipCraftData>();
        // The cast assigns only the Inventory base of the craft data, leaving its two texts to be
        // filled below.
        static_cast<Inventory&>(*data) = readRecipe(craft.require("recipe"), "recipe");
        data->previewPath = craft.require("craft_window_preview").toText();
        data->descriptionLngId = craft.require("craft_description_lng_id").toText();
        m_craftData = std::move(data);
    }

    ScriptValue skinRecipe;
    if (table.find("pirate_skin_recipe", skinRecipe)) {
        m_skinRecipes[kPirateSkin] = readRecipe(skinRecipe, "pirate_skin_recipe");
        // The buffs are read only for a ship with a pirate recipe, and then the table itself is
        // required. Each buff inside it is optional and stays 0 when absent.
        const ScriptValue buffs = table.require("pirate_buffs");
        ScriptValue buff;
        if (buffs.find("shields", buff)) m_pirateBuffShields = buff.toInt32();
        if (buffs.find("acceleration_thrust", buff)) m_pirateBuffAccelerationThrust = buff.toInt32();
        if (buffs.find("cargo", buff)) m_pirateBuffCargo = buff.toInt32();
    }
}

// One list stands for each kind: acceleration is counted by its restore times and mining by its
// damage, whatever the length of the related lists. A value outside the four kinds counts as one
// level.
std::int32_t PlayerShipDescription::getUpgradeLevelsCount(ShipUpgrade kind) const {
    switch (kind) {
        case ShipUpgrade::ARMOR: return static_cast<std::int32_t>(m_shields.size());
        case ShipUpgrade::ACCELERATION: return static_cast<std::int32_t>(m_accelerationRestoreTime.size());
        case ShipUpgrade::MINING: return static_cast<std::int32_t>(m_miningDamage.size());
        case ShipUpgrade::CARGO: return static_cast<std::int32_t>(m_cargo.size());
    }
    return 1;
}

float PlayerShipDescription::getShields(std::int32_t level, std::int32_t skin) const {
    const float buff = skin == kPirateSkin ? static_cast<float>(m_pirateBuffShields) : 0.0f;
    // The buff is added after the lookup: with shields {100, 150} and a buff of 25, level 2 gives
    // 175 for the pirate skin and 150 for others. getMaxShields leaves the buff out.
    return levelValue(m_shields, level) + buff;
}

float PlayerShipDescription::getMaxShields() const { return lastValue(m_shields); }

float PlayerShipDescription::getAccelerationRestoreTime(std::int32_t level) const {
    return levelValue(m_accelerationRestoreTime, level);
}

float PlayerShipDescription::getAccelerationThrust(std::int32_t level, std::int32_t skin) const {
    const float buff = skin == kPirateSkin ? static_cast<float>(m_pirateBuffAccelerationThrust) : 0.0f;
    return levelValue(m_accelerationThrust, level) + buff;
}

// The acceleration kind counts its levels by the restore-time list, so the
// maximum thrust and time are read at that list's last level.
float PlayerShipDescription::getMaxAccelerationThrust() const {
    // With three restore times and five thrust values this reads the third thrust, not the fifth;
    // with only two thrust values it gives 0.
    return levelValue(m_accelerationThrust, static_cast<std::int32_t>(m_accelerationRestoreTime.size()));
}

float PlayerShipDescription::getAccelerationTime(std::int32_t level) const {
    return levelValue(m_accelerationTime, level);
}

float PlayerShipDescription::getMaxAccelerationTime() const {
    return levelValue(m_accelerationTime, static_cast<std::int32_t>(m_accelerationRestoreTime.size()));
}

float PlayerShipDescription::getMiningDamage(std::int32_t level) const { return levelValue(m_miningDamage, level); }

float PlayerShipDescription::getMaxMiningDamage() const { return lastValue(m_miningDamage); }

float PlayerShipDescription::getMiningProbModifier(std::int32_t level) const {
    return levelValue(m_miningProbModifier, level);
}

glm::vec2 PlayerShipDescription::getMiningAddResources(std::int32_t level) const {
    return levelValue(m_miningAddResources, level);
}

std::uint32_t PlayerShipDescription::getCargo(std::int32_t level, std::int32_t skin) const {
    // A negative buff still subtracts, because unsigned addition wraps: 100 with a buff of -20
    // gives 80. This holds only while the level's cargo is at least as large as the reduction.
    const std::uint32_t buff = skin == kPirateSkin ? static_cast<std::uint32_t>(m_pirateBuffCargo) : 0u;
    return levelValue(m_cargo, level) + buff;
}

std::uint32_t PlayerShipDescription::getMaxCargo() const { return lastValue(m_cargo); }

std::string PlayerShipDescription::getModel(std::int32_t skin) const {
    return skin == kPirateSkin && !m_modelPirateInGame.empty() ? m_modelPirateInGame : m_model;
}

std::string PlayerShipDescription::getHangarModel(std::int32_t skin) const {
    return skin == kPirateSkin && !m_pirateModel.empty() ? m_pirateModel : m_hangarModel;
}

Inventory PlayerShipDescription::getSkinRecipe(std::int32_t skin) const {
    // Looked up with find because operator[] would insert an entry and cannot be used in a const
    // method. The constructor stores a recipe for the pirate skin only.
    auto it = m_skinRecipes.find(skin);
    return it == m_skinRecipes.end() ? Inventory() : it->second;
}

} // namespace zorva
