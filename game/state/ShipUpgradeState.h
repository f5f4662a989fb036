#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/core/Id.h"
#include "game/database/GameCurrency.h"
#include "game/database/ISerializable.h"
#include "game/database/PlayerShipDescription.h"

namespace zorva {

// One owned ship's upgrade levels in the four kinds (ShipUpgrade), its
// bought skins and the skin in use.
//
// Maxima come from the ship's catalog record: the number of entries of its
// per-level list for the kind. A ship missing from the catalog (an old save,
// edited data) has a maximum of 0 in every kind, so it counts as fully
// upgraded and cannot be upgraded further.
//
// A saved level list shorter than the four kinds is padded with level 1 when
// read, so every kind always has a level; a saved level outside 1 to the
// ship's number of levels is brought to the nearer end, in one line naming
// the ship and the kind (an edited save must not sell a ship for more than
// its upgrades cost, nor show stars past the fifth).
class ShipUpgradeState : public ISerializable {
public:
    static constexpr std::int32_t kKindCount = 4;
    // The number of ship parameters the upgrade window and the level read.
    static constexpr std::int32_t kParamCount = 8;

    ShipUpgradeState();
    explicit ShipUpgradeState(grelt::Id shipId);

    std::int32_t getUpgradeLevel(ShipUpgrade kind) const;
    // The level of the parameter's kind; 1 for an index outside 0 to 7.
    std::int32_t getLevelForParam(std::int32_t param) const;
    // The parameter's kind; 4 (no kind) for an index outside 0 to 7.
    static std::int32_t getParamGroup(std::int32_t param);
    static std::vector<std::int32_t> getParamsOfUpgrade(ShipUpgrade kind);

    GameCurrency getNextUpgradePrice(ShipUpgrade kind) const;
    bool isMaxLevel(ShipUpgrade kind) const;
    bool isFullyUpgraded() const;
    // Some kind is below its maximum and its next price is affordable for
    // the installed game state.
    bool canAffordAnyUpgrade() const;
    // One level up (a level of 0 or less becomes 1), capped at the maximum.
    void upgrade(ShipUpgrade kind);

    std::int32_t getCurrentSkin() const { return m_skins.empty() ? 0 : m_currentSkin; }
    // Skin 0, the standard look, is never stored: setting it changes nothing.
    void setSkin(std::int32_t skin);

    grelt::Id getShipId() const { return m_shipId; }
    std::int32_t getMaxLevel(ShipUpgrade kind) const;

    Json::Value toJson() const override;
    void fromJson(const Json::Value& value) override;

    std::vector<std::int32_t> m_upgradeLevels;
    std::unordered_set<std::int32_t> m_skins;
    std::int32_t m_currentSkin = 0;
    grelt::Id m_shipId;

private:
    const PlayerShipDescription* ship() const;
    void keepLevelsInTable();
};

// The script's price of bringing the ship's kind to that level
// ("GetShipUpgradePrice"); amount 0 of kind value 1 (never affordable) when
// the script has no such function or answers anything but a GameCurrency.
GameCurrency GetShipUpgradePrice(const ShipUpgradeState& state, ShipUpgrade kind, std::int32_t level);

} // namespace zorva
