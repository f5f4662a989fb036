#pragma once

#include <unordered_map>

#include "engine/core/Id.h"
#include "game/database/ISerializable.h"
#include "game/state/GameState.h"
#include "game/state/ShipUpgradeState.h"

namespace zorva {

// One upgrade record per owned ship, by ship Id.
class GameState::ShipUpgradesContainer : public ISerializable {
public:
    // A fresh record for a ship that has none; an existing one stays.
    void addShip(grelt::Id ship);
    void removeShip(grelt::Id ship) { m_states.erase(ship); }

    // {"m_states": {"<ship Id hash>": record, ...}}.
    Json::Value toJson() const override;
    // Empties the records, then reads every member of "m_states" into a
    // default record stored under the member name's Id.
    void fromJson(const Json::Value& value) override;

    std::unordered_map<grelt::Id, ShipUpgradeState> m_states;
};

} // namespace zorva
