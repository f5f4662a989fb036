#include "game/state/ShipUpgradesContainer.h"

namespace zorva {

void GameState::ShipUpgradesContainer::addShip(grelt::Id ship) {
    m_states.try_emplace(ship, ship);
}

Json::Value GameState::ShipUpgradesContainer::toJson() const {
    Json::Value states(Json::objectValue);
    for (const auto& [ship, state] : m_states) states[ship.toString()] = state.toJson();
    Json::Value value(Json::objectValue);
    value["m_states"] = std::move(states);
    return value;
}

void GameState::ShipUpgradesContainer::fromJson(const Json::Value& value) {
    utils::expectObject(value, "m_shipUpgrades");
    m_states.clear();
    if (!value.isMember("m_states")) return;
    const Json::Value& states = utils::expectObject(value["m_states"], "m_states");
    for (auto it = states.begin(); it != states.end(); ++it) {
        // Keyed by the ship: the record is that ship's, whatever it names.
        const grelt::Id ship = grelt::Id::fromString(it.name());
        ShipUpgradeState state(ship);
        state.fromJson(*it);
        m_states.insert_or_assign(ship, std::move(state));
    }
}

} // namespace zorva
