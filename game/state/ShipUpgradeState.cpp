/*
 * Keeps the upgrade levels and skins of one ship, with each level stored at the index equal to its
 * ShipUpgrade value. The highest level comes from the game database and the price from the boot
 * script, both looked up at each call, so a ship the database does not know counts as fully
 * upgraded. Loading settles the ship's identity first, then reads the levels, and last holds them
 * to that ship's table.
 */
#include "game/state/ShipUpgradeState.h"

#include <algorithm>

#include "game/app/GameServices.h"
#include "game/database/GameDatabase.h"
#include "game/state/GameState.h"
#include "game/state/ScriptData.h"
#include "game/state/SerializationUtils.h"

namespace zorva {

namespace {

// The order must follow the enum's values: keepLevelsInTable pairs kKinds[k] with
// m_upgradeLevels[k], while getUpgradeLevel uses the enum value as the index.
constexpr ShipUpgrade kKinds[] = {ShipUpgrade::ARMOR, ShipUpgrade::ACCELERATION, ShipUpgrade::MINING,
                                  ShipUpgrade::CARGO};
// Runs parallel to kKinds and is used only in report lines.
constexpr const char* kKindNames[] = {"ARMOR", "ACCELERATION", "MINING", "CARGO"};

// Parameter index -> upgrade kind.
constexpr std::int32_t kParamKinds[ShipUpgradeState::kParamCount] = {0, 1, 1, 1, 2, 2, 2, 3};

// A ShipUpgrade can hold any number after a cast, so a kind is checked before it serves as an
// index.
bool validKind(ShipUpgrade kind) {
    const auto k = static_cast<std::int32_t>(kind);
    return k >= 0 && k < ShipUpgradeState::kKindCount;
}

} // namespace

ShipUpgradeState::ShipUpgradeState() : m_upgradeLevels(kKindCount, 1) {}

ShipUpgradeState::ShipUpgradeState(grelt::Id shipId) : m_upgradeLevels(kKindCount, 1), m_shipId(shipId) {}

const PlayerShipDescription* ShipUpgradeState::ship() const {
    const GameDatabase* database = services().database;
    return database ? database->getPlayerShip(m_shipId) : nullptr;
}

std::int32_t ShipUpgradeState::getUpgradeLevel(ShipUpgrade kind) const {
    const auto index = static_cast<std::size_t>(kind);
    if (!validKind(kind) || index >= m_upgradeLevels.size()) return 1;
    return m_upgradeLevels[index];
}

std::int32_t ShipUpgradeState::getLevelForParam(std::int32_t param) const {
    if (param < 0 || param >= kParamCount) return 1;
    return getUpgradeLevel(static_cast<ShipUpgrade>(kParamKinds[param]));
}

std::int32_t ShipUpgradeState::getParamGroup(std::int32_t param) {
    // 4 is one past the last kind in kParamKinds, so it matches no real group.
    if (param < 0 || param >= kParamCount) return 4;
    return kParamKinds[param];
}

// Inverts kParamKinds: the kind of value 1 gives parameters 1, 2 and 3, in rising order.
std::vector<std::int32_t> ShipUpgradeState::getParamsOfUpgrade(ShipUpgrade kind) {
    std::vector<std::int32_t> params;
    for (std::int32_t p = 0; p < kParamCount; ++p) {
        if (kParamKinds[p] == static_cast<std::int32_t>(kind)) params.push_back(p);
    }
    return params;
}

std::int32_t ShipUpgradeState::getMaxLevel(ShipUpgrade kind) const {
    const PlayerShipDescription* description = ship();
    // With 0 for an unknown ship, isMaxLevel holds even at level 1, so no upgrade is offered or
    // priced for it.
    return description ? description->getUpgradeLevelsCount(kind) : 0;
}

GameCurrency ShipUpgradeState::getNextUpgradePrice(ShipUpgrade kind) const {
    // Levels of an unknown ship stay as saved and may be the largest int, so the sum must not
    // overflow.
    return GetShipUpgradePrice(*this, kind, utils::addSaturated(getUpgradeLevel(kind), 1));
}

bool ShipUpgradeState::isMaxLevel(ShipUpgrade kind) const {
    return getUpgradeLevel(kind) >= getMaxLevel(kind);
}

bool ShipUpgradeState::isFullyUpgraded() const {
    return std::all_of(std::begin(kKinds), std::end(kKinds), [this](ShipUpgrade k) { return isMaxLevel(k); });
}

bool ShipUpgradeState::canAffordAnyUpgrade() const {
    const GameState* state = services().gameState;
    if (state == nullptr) return false;
    for (ShipUpgrade kind : kKinds) {
        // The maximum is tested first, which spares a script call for a kind that has no next
        // level.
        if (!isMaxLevel(kind) && state->canAfford(getNextUpgradePrice(kind))) return true;
    }
    return false;
}

// Only raises the level; it neither checks nor takes the price.
void ShipUpgradeState::upgrade(ShipUpgrade kind) {
    if (!validKind(kind)) return;
    if (m_upgradeLevels.size() < static_cast<std::size_t>(kKindCount)) m_upgradeLevels.resize(kKindCount, 1);
    std::int32_t& level = m_upgradeLevels[static_cast<std::size_t>(kind)];
    // A level of 0 or less goes to 1 rather than up by one. With a maximum of 5, level 3 becomes
    // 4, 5 stays 5 and 7 stays 7; for an unknown ship, whose maximum is 0, level 1 stays 1.
    const std::int32_t next = level <= 0 ? 1 : utils::addSaturated(level, 1);
    // Never lowers a level that is already above the maximum.
    level = std::max(level, std::min(next, getMaxLevel(kind)));
}

// Choosing a skin also adds it to the owned ones. 0 is ignored, so this cannot reset the current
// skin.
void ShipUpgradeState::setSkin(std::int32_t skin) {
    if (skin == 0) return;
    m_skins.insert(skin);
    m_currentSkin = skin;
}

Json::Value ShipUpgradeState::toJson() const {
    Json::Value value(Json::objectValue);
    Json::Value levels(Json::arrayValue);
    // Written by position, since the index says which kind a level belongs to.
    for (std::int32_t level : m_upgradeLevels) levels.append(level);
    value["m_upgradeLevels"] = std::move(levels);
    utils::writeIntSet(value, "m_skins", m_skins);
    value["m_currentSkin"] = m_currentSkin;
    utils::writeId(value, "m_shipId", m_shipId);
    return value;
}

void ShipUpgradeState::fromJson(const Json::Value& value) {
    utils::expectObject(value, "ship upgrade state");
    // A record read for a ship (its container's key) stays that ship's, and
    // its levels are held to that ship's table whatever the record names.
    grelt::Id named = m_shipId;
    // `named` starts as this ship's own Id, so a missing or unreadable key leaves the two equal
    // and raises no mismatch line.
    utils::readField(value, "m_shipId", named);
    if (m_shipId.empty()) {
        m_shipId = named;
    } else if (named != m_shipId) {
        const GameDatabase* database = services().database;
        const auto name = [database](grelt::Id id) {
            const PlayerShipDescription* known = database ? database->getPlayerShip(id) : nullptr;
            return known ? known->m_idText : id.toString();
        };
        utils::reportSavedValue("m_shipUpgrades: the record of ship " + name(m_shipId) + " names ship " + name(named) +
                                "; it is kept as " + name(m_shipId) + "'s");
    }
    // Without this test a missing key would empty the levels; with it they stay as they were. A
    // short list such as [3, 2] becomes [3, 2, 1, 1].
    if (value.isMember("m_upgradeLevels")) {
        utils::readIntList(value, "m_upgradeLevels", m_upgradeLevels);
        // Older or edited saves may hold fewer kinds than there are.
        if (m_upgradeLevels.size() < static_cast<std::size_t>(kKindCount)) m_upgradeLevels.resize(kKindCount, 1);
    }
    utils::readIntSet(value, "m_skins", m_skins);
    utils::readField(value, "m_currentSkin", m_currentSkin);
    // Comes last because it needs both the final m_shipId, to find the table, and the levels just
    // read.
    keepLevelsInTable();
}

void ShipUpgradeState::keepLevelsInTable() {
    // A ship the data does not know has no table to hold its levels to;
    // they stay as saved (nothing shows them, and nothing prices them).
    const PlayerShipDescription* description = ship();
    if (description == nullptr) return;
    // Entries past kKindCount are left untouched.
    for (std::size_t k = 0; k < static_cast<std::size_t>(kKindCount) && k < m_upgradeLevels.size(); ++k) {
        // At least 1, so that the range below never has its low end above its high end. With a
        // table of 5 levels, a saved 9 becomes 5 and a saved 0 becomes 1.
        const std::int32_t top = std::max(description->getUpgradeLevelsCount(kKinds[k]), 1);
        m_upgradeLevels[k] = utils::keepInRange("m_shipUpgrades: ship " + description->m_idText + " " + kKindNames[k] +
                                                    " level",
                                                m_upgradeLevels[k], 1, top);
    }
}

// Gives a default GameCurrency when there is no script machine, the function is missing or fails,
// or its answer is not a GameCurrency.
GameCurrency GetShipUpgradePrice(const ShipUpgradeState& state, ShipUpgrade kind, std::int32_t level) {
    const ScriptValue price = callScriptFunction("GetShipUpgradePrice", state.getShipId(), kind, level);
    const GameCurrency* currency = price.instanceOf<GameCurrency>();
    return currency ? *currency : GameCurrency();
}

} // namespace zorva
