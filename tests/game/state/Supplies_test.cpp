#include "game/state/Supplies.h"

#include <gtest/gtest.h>

#include "StateFixture.h"
#include "game/state/PlayerInventory.h"

namespace zorva::testing {
namespace {

// A probe a mission uses up is written off with its record, or not at all.
TEST_F(StateFixture, AProbeIsUsedUpOnlyWithItsRecord) {
    loadData("g_goods.append(goods(\"scanning_probe\", ItemType.EQUIPMENT, 0));");
    test::RecordingGameFlow flow;
    services_.flow = &flow;
    GameState& state = newGame();
    Inventory& goods = state.m_playerInventory->m_otherItems;
    EXPECT_EQ(Supplies::useScanningProbe(state), TransactionOutcome::NotOffered) << "none held";
    goods.addItem(Supplies::kScanningProbe, 2);
    expectRefusedWhole(state, flow, [&] { return Supplies::useScanningProbe(state); });
    EXPECT_EQ(goods.getItemCount(Supplies::kScanningProbe), 2);
    EXPECT_EQ(Supplies::useScanningProbe(state), TransactionOutcome::Done);
    EXPECT_EQ(goods.getItemCount(Supplies::kScanningProbe), 1);
    services_.flow = nullptr;
}

} // namespace
} // namespace zorva::testing
