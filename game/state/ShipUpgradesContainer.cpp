/*
 * Holds upgrade records keyed by ship Id and carries them to and from JSON. toJson writes each
 * record under the text form of its ship's Id, and fromJson turns that text back into the key, so
 * both must keep the same form. Loading replaces what was held.
 */
#include "game/state/ShipUpgradesContainer.h"

#include "game/app/GameServices.h"
#include "game/database/GameDatabase.h"
#include "game/database/PlayerShipDescription.h"
#include "game/state/SerializationUtils.h"

namespace zorva {

void GameState::ShipUpgradesContainer::addShip(grelt::Id ship) {
    // The first argument is the key, the second goes to the record's constructor, which runs only
    // when the key is absent.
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
    // The records are already cleared here, so a value without this member leaves the container
    // empty.
    if (!value.isMember("m_states")) return;
    const Json::Value& states = utils::expectObject(value["m_states"], "m_states");
    for (auto it = states.begin(); it != states.end(); ++it) {
        // Keyed by the ship: the record is that ship's, whatever it names.
        const grelt::Id ship = grelt::Id::fromString(it.name());
        ShipUpgradeState state(ship);
        // One ship's record of the wrong kind costs that ship's upgrades,
        // never another's.
        if (!utils::readWhole([&] { state.fromJson(*it); })) {
            const GameDatabase* database = services().database;
            const PlayerShipDescription* known = database ? database->getPlayerShip(ship) : nullptr;
            utils::reportSavedLoss("m_shipUpgrades: the record of ship " + (known ? known->m_idText : it.name()) + " " +
                                   utils::savedValueText(*it) + " is not a record; a new one is made");
            state = ShipUpgradeState(ship);
        }
        // Should two member names give the same Id, the later record replaces the earlier.
        m_states.insert_or_assign(ship, std::move(state));
    }
}

} // namespace zorva
