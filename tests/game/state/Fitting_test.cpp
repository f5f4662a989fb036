#include "game/state/Fitting.h"

#include <gtest/gtest.h>

#include "StateFixture.h"
#include "game/state/PlayerInventory.h"
#include "game/state/UniquePlayerItem.h"

namespace zorva::testing {
namespace {

const grelt::Id kGun("gun");
const grelt::Id kTwoSlots("two_slots");

// A new game (the pixel gun fitted on its one-slot ship) holding a spare
// gun, still marked new, and a second ship with two slots; the flow counts
// the saves.
class FittingTest : public StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        loadData();
        services_.flow = &flow_;
        GameState& state = newGame();
        state.addShip(kTwoSlots);
        state.m_playerInventory->addItem(kGun, 1, true);
    }
    UniquePlayerItem held(grelt::Id goods) const {
        for (const UniquePlayerItem& item : state_->m_playerInventory->m_uniqueItems) {
            if (item.m_name == goods) return item;
        }
        return UniquePlayerItem();
    }
    const std::vector<UniquePlayerItem>& fitted() const { return state_->m_playerInventory->getEquipment().getItems(); }

    test::RecordingGameFlow flow_;
};

// Fitting, unfitting and flying a ship each change the state and write it;
// what the ship has no place for, what is not held and the ship flown are
// not offered, change nothing and write nothing.
TEST_F(FittingTest, EachChangeIsWrittenAndWhatCannotBeDoneIsNotOffered) {
    GameState& state = *state_;
    const UniquePlayerItem gun = held(kGun);
    const Json::Value before = savedDocument(state);
    EXPECT_EQ(Fitting::equip(state, gun), TransactionOutcome::NotOffered) << "the one slot is taken";
    EXPECT_EQ(savedDocument(state), before) << "refused, the gun is held as it was, still new";
    EXPECT_EQ(flow_.saves, 0);
    EXPECT_EQ(Fitting::flyShip(state, state.getPlayerShip()), TransactionOutcome::NotOffered) << "flown already";
    EXPECT_EQ(Fitting::flyShip(state, grelt::Id("three_slots")), TransactionOutcome::NotOffered) << "not owned";
    EXPECT_EQ(Fitting::flyShip(state, kTwoSlots), TransactionOutcome::Done);
    EXPECT_EQ(state.getPlayerShip(), kTwoSlots);
    EXPECT_EQ(Fitting::equip(state, gun), TransactionOutcome::Done);
    EXPECT_EQ(fitted().size(), 2u);
    EXPECT_EQ(Fitting::equip(state, gun), TransactionOutcome::NotOffered) << "fitted already";
    EXPECT_EQ(Fitting::unequip(state, gun), TransactionOutcome::Done);
    EXPECT_EQ(fitted().size(), 1u);
    EXPECT_EQ(Fitting::unequip(state, gun), TransactionOutcome::NotOffered) << "not fitted";
    EXPECT_EQ(flow_.saves, 3);
}

// A change whose record cannot be written is taken back whole.
TEST_F(FittingTest, AChangeWhoseRecordCannotBeWrittenIsTakenBackWhole) {
    GameState& state = *state_;
    expectRefusedWhole(state, flow_, [&] { return Fitting::flyShip(state, kTwoSlots); });
    EXPECT_NE(state.getPlayerShip(), kTwoSlots);
    expectRefusedWhole(state, flow_, [&] { return Fitting::unequip(state, fitted().front()); });
    EXPECT_EQ(fitted().size(), 1u);
    ASSERT_EQ(Fitting::unequip(state, fitted().front()), TransactionOutcome::Done);
    expectRefusedWhole(state, flow_, [&] { return Fitting::equip(state, held(kGun)); });
    EXPECT_TRUE(fitted().empty());
}

} // namespace
} // namespace zorva::testing
