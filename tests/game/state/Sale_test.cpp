#include "game/state/Sale.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "StateFixture.h"
#include "game/app/Events.h"
#include "game/state/PlayerInventory.h"
#include "game/state/ShipUpgradeState.h"
#include "game/state/UniquePlayerItem.h"
#include "tests/support/RecordingGameFlow.h"

namespace zorva::testing {
namespace {

const grelt::Id kSpareGun("gun");
const grelt::Id kSoldOre("ore");
const grelt::Id kSoldBoxes("loot_box_1");
const grelt::Id kSecondShip("two_slots");
const grelt::Id kFreeShip("endurance");

// Every sale of the hangar against a new game holding 1,000 credits, a
// second ship bought for 5,000, three ore (40 each), four loot boxes (100
// each) and a spare gun (1,000) upgraded once (300); the game's flow counts
// the saves and the bus records the gains, in order with the saves.
class SaleTest : public StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        loadData("g_playerShips.two_slots.price = zorva.MakeCurrency(5000, CurrencyKind.SOFT);");
        services_.flow = &flow_;
        flow_.onSave = [this] { heard_.push_back("save"); };
    }

    GameState& startGame() {
        GameState& state = newGame();
        state.m_currency[0] = MakeCurrency(1000, CurrencyKind::SOFT);
        state.addShip(kSecondShip);
        PlayerInventory& owned = *state.m_playerInventory;
        owned.m_otherItems.addItem(kSoldOre, 3);
        owned.m_otherItems.addItem(kSoldBoxes, 4);
        owned.addItem(kSpareGun, 1, false);
        for (UniquePlayerItem& item : owned.m_uniqueItems) {
            if (item.m_name == kSpareGun) item.m_upgradeLevel = 2;
        }
        heard_.clear();
        flow_.saves = 0;
        return state;
    }

    const UniquePlayerItem* spareGun() const {
        for (const UniquePlayerItem& item : state_->m_playerInventory->m_uniqueItems) {
            if (item.m_name == kSpareGun) return &item;
        }
        return nullptr;
    }

    test::RecordingGameFlow flow_;
    std::vector<std::string> heard_;
    EventBus::Subscription earned_ =
        bus_.subscribe<events::EarnedCurrency>([this](const auto& e) { heard_.push_back("earned " + std::to_string(e.amount)); });
};

struct SaleCase {
    const char* name;
    std::function<TransactionOutcome(GameState&)> sell;
    // What the sale takes, as the player would see it.
    std::function<std::string(const GameState&)> held;
    std::string before;
    std::string after;
    std::int64_t paid;
};

std::vector<SaleCase> sales() {
    const auto count = [](grelt::Id goods) {
        return [goods](const GameState& s) { return std::to_string(s.m_playerInventory->m_otherItems.getItemCount(goods)); };
    };
    const auto guns = [](const GameState& s) {
        int held = 0;
        for (const UniquePlayerItem& item : s.m_playerInventory->m_uniqueItems) held += item.m_name == kSpareGun ? 1 : 0;
        return std::to_string(held);
    };
    return {
        // Half its price; the upgrades it was never given are worth nothing.
        {"ship", [](GameState& s) { return Sale::ship(s, kSecondShip); },
         [](const GameState& s) { return std::to_string(s.hasShip(kSecondShip)); }, "1", "0", 2500},
        // Ore at its full price, two of the three.
        {"ore", [](GameState& s) { return Sale::goods(s, kSoldOre, 2); }, count(kSoldOre), "3", "1", 80},
        // More than are held: only the four held, at 15 of 100 each.
        {"loot boxes", [](GameState& s) { return Sale::goods(s, kSoldBoxes, 9); }, count(kSoldBoxes), "4", "0", 60},
        // Half its price and half its one upgrade.
        {"weapon",
         [](GameState& s) {
             for (const UniquePlayerItem& item : s.m_playerInventory->m_uniqueItems) {
                 if (item.m_name == kSpareGun) return Sale::weapon(s, item);
             }
             return TransactionOutcome::NotOffered;
         },
         guns, "1", "0", 650},
    };
}

TEST_F(SaleTest, ASaleTakesTheGoodsPaysExactlyTheirWorthAndIsWrittenBeforeItIsAnnounced) {
    for (const SaleCase& sale : sales()) {
        SCOPED_TRACE(sale.name);
        GameState& state = startGame();
        EXPECT_EQ(sale.held(state), sale.before);
        EXPECT_EQ(sale.sell(state), TransactionOutcome::Done);
        EXPECT_EQ(sale.held(state), sale.after);
        EXPECT_EQ(state.getCurrency(CurrencyKind::SOFT).getAmount(), 1000 + sale.paid);
        EXPECT_EQ(heard_, (std::vector<std::string>{"save", "earned " + std::to_string(sale.paid), "save"}))
            << "the gain is heard once written, and what it made of the quests written after it";
        EXPECT_EQ(flow_.saves, 2);
    }
}

// As a purchase is (APurchaseWhoseRecordCannotBeWrittenIsTakenBackWhole): a
// sale whose record cannot be written takes nothing, pays nothing and
// announces nothing.
TEST_F(SaleTest, ASaleWhoseRecordCannotBeWrittenIsTakenBackWhole) {
    for (const SaleCase& sale : sales()) {
        SCOPED_TRACE(sale.name);
        GameState& state = startGame();
        expectRefusedWhole(state, flow_, [&] { return sale.sell(state); });
        EXPECT_EQ(sale.held(state), sale.before);
        EXPECT_EQ(heard_, std::vector<std::string>{"save"}) << "the write tried, nothing announced";
    }
}

// The last primary weapon is never sold, whoever asks, until the mission
// after which the player may fly without one is won; a secondary weapon
// always sells.
TEST_F(SaleTest, TheLastPrimaryWeaponIsNotOfferedUntilItsMissionIsWon) {
    GameState& state = startGame();
    PlayerInventory& owned = *state.m_playerInventory;
    // Nothing fitted: the spare gun is the player's one primary weapon.
    owned.getEquipment().getItems().clear();
    const Json::Value before = savedDocument(state);
    EXPECT_FALSE(Sale::isWeaponSellable(state, *spareGun()));
    EXPECT_EQ(Sale::weapon(state, *spareGun()), TransactionOutcome::NotOffered);
    EXPECT_EQ(savedDocument(state), before);
    EXPECT_EQ(flow_.saves, 0);
    owned.addItem(grelt::Id("missile"), 1, false);
    for (const UniquePlayerItem& item : owned.m_uniqueItems) {
        if (item.m_name == grelt::Id("missile")) {
            EXPECT_TRUE(Sale::isWeaponSellable(state, item));
        }
    }
    state.m_completeMissions.insert(grelt::Id(Sale::kLastWeaponMission));
    EXPECT_EQ(Sale::weapon(state, *spareGun()), TransactionOutcome::Done);
}

// What the player does not hold, or could not buy back, is never sold: the
// ship flown, a ship not owned, a free ship, goods none of which are held
// and a weapon already gone.
TEST_F(SaleTest, WhatIsNotHeldOrCouldNotBeBoughtBackIsNotOffered) {
    GameState& state = startGame();
    const UniquePlayerItem gone = *spareGun();
    state.m_playerInventory->removeUniqueItem(gone);
    state.setPlayerShip(kSecondShip);
    const Json::Value before = savedDocument(state);
    EXPECT_EQ(Sale::ship(state, kSecondShip), TransactionOutcome::NotOffered) << "flown";
    EXPECT_EQ(Sale::ship(state, grelt::Id("three_slots")), TransactionOutcome::NotOffered) << "not owned";
    EXPECT_EQ(Sale::ship(state, kFreeShip), TransactionOutcome::NotOffered) << "free: never bought back";
    EXPECT_EQ(Sale::goods(state, grelt::Id("trinket"), 1), TransactionOutcome::NotOffered);
    EXPECT_EQ(Sale::goods(state, kSoldOre, 0), TransactionOutcome::NotOffered);
    EXPECT_EQ(Sale::weapon(state, gone), TransactionOutcome::NotOffered);
    EXPECT_EQ(savedDocument(state), before);
    EXPECT_TRUE(heard_.empty());
    EXPECT_EQ(flow_.saves, 0);
}

} // namespace
} // namespace zorva::testing
