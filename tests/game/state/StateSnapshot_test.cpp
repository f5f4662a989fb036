#include "game/state/StateSnapshot.h"

#include <gtest/gtest.h>

#include "StateFixture.h"
#include "game/state/DailyBonus.h"
#include "game/state/PlayerInventory.h"
#include "game/state/PlayerLevel.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/ShipUpgradeState.h"

namespace zorva::testing {
namespace {

// Put back, the state is exactly what it was when the snapshot was taken:
// its saved document, the flags never saved, the currency and the ids its
// document would leave out (a mission the game data does not know), and
// the save time the document was not written with.
TEST_F(StateFixture, ARestoredStateIsExactlyWhatItWas) {
    loadData();
    GameState& state = newGame();
    state.m_currency[0] = MakeCurrency(1234, CurrencyKind::SOFT);
    state.m_playerInventory->m_otherItems.addItem(grelt::Id("ore"), 3);
    state.m_newShipObtained = true;
    state.m_equipReminderCount = 2;
    state.m_completeMissions.insert(grelt::Id("a_mission_of_another_data_set"));
    const Json::Value before = savedDocument(state);
    state.m_saveMeta.saveTimeStr = "the last save";
    const PlayerInventory* inventory = state.m_playerInventory.get();
    StateSnapshot snapshot(state);
    EXPECT_EQ(state.m_saveMeta.saveTimeStr, "the last save") << "taking it writes nothing into the state";

    state.addCurrency(MakeCurrency(500, CurrencyKind::SOFT));
    state.m_playerInventory->removeOtherItem(grelt::Id("ore"), 3);
    state.m_playerInventory->addItem(grelt::Id("gun"), 1, true);
    state.m_level->addExperience(150);
    state.addShip(grelt::Id("two_slots"));
    state.m_newShipObtained = false;
    state.m_newShipCrafted = true;
    state.m_equipReminderCount = 0;
    state.m_completeMissions.clear();
    state.m_dailyBonus->m_timepoint = 1'773'100'801;
    state.m_saveMeta.saveTimeStr = "another";
    snapshot.restore(state);

    EXPECT_EQ(state.m_saveMeta.saveTimeStr, "the last save");
    EXPECT_EQ(savedDocument(state).toStyledString(), before.toStyledString());
    EXPECT_EQ(state.getCurrency(CurrencyKind::SOFT).amount, 1234);
    EXPECT_TRUE(state.m_newShipObtained);
    EXPECT_FALSE(state.m_newShipCrafted);
    EXPECT_EQ(state.m_equipReminderCount, 2);
    EXPECT_TRUE(state.isMissionComplete(grelt::Id("a_mission_of_another_data_set")));
    EXPECT_EQ(state.m_playerInventory->getEquipment().getItems().size(), 1u);
    EXPECT_EQ(state.m_playerInventory.get(), inventory) << "the inventory the windows read stays the same object";

    state.addCurrency(MakeCurrency(1, CurrencyKind::SOFT));
    snapshot.restore(state);
    EXPECT_EQ(state.getCurrency(CurrencyKind::SOFT).amount, 1235) << "once only";
}

} // namespace
} // namespace zorva::testing
