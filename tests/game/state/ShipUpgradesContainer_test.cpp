/*
 * Checks the container of upgrade records keyed by ship Id: adding, removing, and a JSON round
 * trip.
 */
#include "game/state/ShipUpgradesContainer.h"

#include <gtest/gtest.h>
#include <json/writer.h>

namespace zorva {
namespace {

TEST(ShipUpgradesContainerTest, KeepsOneRecordPerShipByIdText) {
    GameState::ShipUpgradesContainer ships;
    ships.addShip(grelt::Id("scout"));
    ships.m_states.at(grelt::Id("scout")).setSkin(1);
    // Adding a ship already present must keep its record; a fresh one would lose skin 1.
    ships.addShip(grelt::Id("scout"));
    EXPECT_EQ(ships.m_states.at(grelt::Id("scout")).getCurrentSkin(), 1);
    ships.addShip(grelt::Id("hauler"));

    const Json::Value saved = ships.toJson();
    ASSERT_TRUE(saved["m_states"].isMember(grelt::Id("scout").toString()));
    GameState::ShipUpgradesContainer back;
    // Reading replaces the contents, so this ship must be gone and two remain.
    back.addShip(grelt::Id("stale"));
    back.fromJson(saved);
    EXPECT_EQ(back.m_states.size(), 2u);
    EXPECT_EQ(back.m_states.at(grelt::Id("scout")).getCurrentSkin(), 1);
    EXPECT_EQ(back.toJson(), saved);

    ships.removeShip(grelt::Id("scout"));
    EXPECT_EQ(ships.m_states.count(grelt::Id("scout")), 0u);
}

} // namespace
} // namespace zorva
