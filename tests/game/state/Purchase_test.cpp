/*
 * Runs each kind of purchase through the same three situations: one unit short of the price,
 * exactly the price, and exactly the price with a save that fails. The kinds are rows of a table,
 * each knowing how to fund the player, how to buy and how to describe the result, and the tests
 * loop over the rows with a new game for each. Saves and bus events go into one list, so their
 * order relative to each other is checked too. A last test covers purchases that are refused
 * before price matters.
 */
#include "game/state/Purchase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "StateFixture.h"
#include "game/app/Events.h"
#include "game/state/PlayerInventory.h"
#include "game/state/PlayerStats.h"
#include "game/state/SaveGameCodec.h"
#include "game/state/ShipUpgradeState.h"
#include "tests/support/RecordingGameFlow.h"

namespace zorva::testing {
namespace {

const grelt::Id kGun("gun");
const grelt::Id kLootBox("loot_box_1");
const grelt::Id kOre("ore");
const grelt::Id kTwoSlots("two_slots");
const grelt::Id kEndurance("endurance");
const grelt::Id kCrafted("three_slots");
constexpr std::int64_t kTwoSlotsPrice = 5000;
// A new game has skin 0, so 1 differs from what the ship starts with.
constexpr std::int32_t kSkin = 1;

// Every purchase of the hangar against a new game whose second ship has a
// price, with the game's flow counting the saves and the bus recording what
// is announced, in order with the saves.
class PurchaseTest : public StateFixture {
protected:
    // Sets up prices and recipes before the first game starts, as the purchases read them from the
    // loaded data.
    void SetUp() override {
        StateFixture::SetUp();
        // The starting ship's uniform and the three-slot ship's craft cost
        // 700 credits and three ore each.
        loadData("g_playerShips.two_slots.price = zorva.MakeCurrency(" + std::to_string(kTwoSlotsPrice) +
                 ", CurrencyKind.SOFT);"
                 "g_playerShips.endurance.pirate_skin_recipe <- { currency = 700, ore = 3 };"
                 "g_playerShips.endurance.pirate_buffs <- {};"
                 "g_playerShips.three_slots.craft_data <- { recipe = { currency = 700, ore = 3 },"
                 "    craft_window_preview = \"p\", craft_description_lng_id = \"d\" };");
        services_.flow = &flow_;
        // Writes into the list the bus handlers use, which is what lets a test see whether a save
        // came before or after an announcement.
        flow_.onSave = [this] { heard_.push_back("save"); };
        startGame();
    }

    // A new game with the gun fitted in place of the starting weapon, for
    // its upgrades; nothing heard or saved yet.
    GameState& startGame() {
        // The starting weapon has to come off first, since this ship has one slot and would refuse
        // the gun. Afterwards the gun is the first equipped item, which the weapon rows rely on.
        GameState& state = newGame();
        PlayerInventory& owned = *state.m_playerInventory;
        owned.unequipItem(owned.getEquipment().getItems().front());
        owned.addItem(kGun, 1, false);
        owned.equipItem(kGun);
        // Cleared last, so that nothing from fitting the gun counts. toldSaves is not reset here;
        // the loops that check it set it back themselves.
        heard_.clear();
        flow_.saves = 0;
        return state;
    }

    // Returns a copy, so a test can change the id without touching the game.
    UniquePlayerItem fittedGun() const { return state_->m_playerInventory->getEquipment().getItems().front(); }

    test::RecordingGameFlow flow_;
    // Declared ahead of the subscriptions, so it is destroyed after the handlers that write to it.
    std::vector<std::string> heard_;
    EventBus::Subscription items_ = bus_.subscribe<events::ItemBought>([this](const auto&) { heard_.push_back("item"); });
    EventBus::Subscription ships_ =
        bus_.subscribe<events::PlayerBoughtShip>([this](const auto&) { heard_.push_back("ship"); });
    EventBus::Subscription weapons_ =
        bus_.subscribe<events::WeaponUpgraded>([this](const auto&) { heard_.push_back("weapon"); });
    EventBus::Subscription upgrades_ =
        bus_.subscribe<events::ShipUpgraded>([this](const auto&) { heard_.push_back("upgrade"); });
    // The only entry with an amount, so the lists also check what was charged.
    EventBus::Subscription spent_ =
        bus_.subscribe<events::SpentCurrency>([this](const auto& e) { heard_.push_back("spent " + std::to_string(e.amount)); });
    EventBus::Subscription crafted_ =
        bus_.subscribe<events::PlayerCraftedShip>([this](const auto&) { heard_.push_back("crafted"); });
    EventBus::Subscription skins_ =
        bus_.subscribe<events::PirateSkinPurchased>([this](const auto&) { heard_.push_back("uniform"); });
};

struct Offer {
    const char* name;
    // Gives the player exactly what the purchase costs, or, when `shortOf`,
    // one unit less of one part of it.
    std::function<void(GameState&, bool shortOf)> hold;
    std::function<TransactionOutcome(GameState&)> buy;
    // What the purchase gives, as the player would see it.
    std::function<std::string(const GameState&)> given;
    // `before` describes the game after a hold that was one unit short, so it includes the goods
    // that hold handed out; `after` describes it once the purchase is done.
    std::string before;
    std::string after;
    // What the bus hears when it is bought: the record written first, then
    // the announcements, then the record again with what they made.
    std::vector<std::string> heard;
};

// One row for each purchase, and two where the price has two parts that are each tried short. The
// row functions capture the helpers by copy, because they are called after this function has
// returned.
std::vector<Offer> offers() {
    // Sets the balance instead of adding to it, so the starting money of a new game does not
    // matter.
    const auto soft = [](GameState& s, std::int64_t amount) { s.m_currency[0] = MakeCurrency(amount, CurrencyKind::SOFT); };
    const auto boxes = [](const GameState& s) { return std::to_string(s.m_playerInventory->m_otherItems.getItemCount(kLootBox)); };
    // Shows the level and the boxes left together, so an upgrade that forgot to take its goods
    // would not match.
    const auto gunLevel = [](const GameState& s) {
        return std::to_string(s.m_playerInventory->getEquipment().getItems().front().m_upgradeLevel) + " boxes " +
               std::to_string(s.m_playerInventory->m_otherItems.getItemCount(kLootBox));
    };
    const auto mining = [](const GameState& s) {
        return std::to_string(s.getShipUpgradeState(kEndurance)->getUpgradeLevel(ShipUpgrade::MINING));
    };
    // Pairs the skin with the ore left, for the same reason.
    const auto skinAndOre = [](const GameState& s) {
        return std::to_string(s.getShipSkin(kEndurance)) + " ore " +
               std::to_string(s.m_playerInventory->m_otherItems.getItemCount(kOre));
    };
    return {
        {"goods", [=](GameState& s, bool shortOf) { soft(s, 3 * 100 - (shortOf ? 1 : 0)); },
         [](GameState& s) { return Purchase::goods(s, kLootBox, 3); }, boxes, "0", "3",
         {"save", "spent 300", "item", "save"}},
        {"ship", [=](GameState& s, bool shortOf) { soft(s, kTwoSlotsPrice - (shortOf ? 1 : 0)); },
         [](GameState& s) { return Purchase::ship(s, kTwoSlots); },
         [](const GameState& s) { return std::to_string(s.hasShip(kTwoSlots)) + std::to_string(s.getPlayerShip() == kTwoSlots); },
         "00", "11", {"save", "spent 5000", "ship", "save"}},
        // "gun" to level 2: 300 and two loot boxes.
        {"weapon upgrade, currency short",
         [=](GameState& s, bool shortOf) {
             // One credit short, 299 of 300, with both boxes present. The boxes must survive the
             // refusal, hence "1 boxes 2".
             soft(s, 300 - (shortOf ? 1 : 0));
             s.m_playerInventory->m_otherItems.addItem(kLootBox, 2);
         },
         [](GameState& s) {
             // Looks the gun up at the time of buying, because each pass plays a different game
             // and a captured item would belong to an earlier one.
             return Purchase::weaponUpgrade(s, s.m_playerInventory->getEquipment().getItems().front());
         },
         gunLevel, "1 boxes 2", "2 boxes 0", {"save", "spent 300", "weapon", "save"}},
        {"weapon upgrade, goods short",
         [=](GameState& s, bool shortOf) {
             // The opposite case: the credits suffice and one box is missing, so a purchase that
             // took the money before checking the goods would be caught.
             soft(s, 300);
             s.m_playerInventory->m_otherItems.addItem(kLootBox, shortOf ? 1 : 2);
         },
         [](GameState& s) {
             return Purchase::weaponUpgrade(s, s.m_playerInventory->getEquipment().getItems().front());
         },
         gunLevel, "1 boxes 1", "2 boxes 0", {"save", "spent 300", "weapon", "save"}},
        // The mining tool to level 2: 100 per level, times the kind + 1.
        {"ship upgrade", [=](GameState& s, bool shortOf) { soft(s, 600 - (shortOf ? 1 : 0)); },
         [](GameState& s) { return Purchase::shipUpgrade(s, kEndurance, ShipUpgrade::MINING); }, mining, "1", "2",
         {"save", "spent 600", "upgrade", "save"}},
        {"uniform, goods short",
         [=](GameState& s, bool shortOf) {
             // Two ore of three with all 700 credits; the next row holds all the ore and 699
             // credits.
             soft(s, 700);
             s.m_playerInventory->m_otherItems.addItem(kOre, shortOf ? 2 : 3);
         },
         [](GameState& s) { return Purchase::uniform(s, kEndurance, kSkin); }, skinAndOre, "0 ore 2", "1 ore 0",
         {"save", "spent 700", "uniform", "save"}},
        {"uniform, currency short",
         [=](GameState& s, bool shortOf) {
             soft(s, 700 - (shortOf ? 1 : 0));
             s.m_playerInventory->m_otherItems.addItem(kOre, 3);
         },
         [](GameState& s) { return Purchase::uniform(s, kEndurance, kSkin); }, skinAndOre, "0 ore 3", "1 ore 0",
         {"save", "spent 700", "uniform", "save"}},
        {"crafted ship",
         [=](GameState& s, bool shortOf) {
             soft(s, 700 - (shortOf ? 1 : 0));
             s.m_playerInventory->m_otherItems.addItem(kOre, 3);
         },
         [](GameState& s) { return Purchase::craftedShip(s, kCrafted); },
         [](const GameState& s) {
             // Three digits for owned, flown and newly crafted. Crafting changes them together,
             // from 000 to 111, so the new ship is also the one flown afterwards.
             return std::to_string(s.hasShip(kCrafted)) + std::to_string(s.getPlayerShip() == kCrafted) +
                    std::to_string(s.m_newShipCrafted);
         },
         "000", "111", {"save", "spent 700", "crafted", "save"}},
    };
}

TEST_F(PurchaseTest, APurchaseShortOfAnyPartOfItsPriceIsRefusedWholeAndChangesNothing) {
    for (const Offer& offer : offers()) {
        SCOPED_TRACE(offer.name);
        GameState& state = startGame();
        // Funds the player one unit short, which must come before the snapshot, as the hold itself
        // changes the saved document.
        offer.hold(state, true);
        const Json::Value before = savedDocument(state);
        heard_.clear();
        EXPECT_EQ(offer.buy(state), TransactionOutcome::NotAffordable);
        EXPECT_EQ(offer.given(state), offer.before);
        // Compares the whole saved document, so a change in a part that `given` does not show is
        // found as well.
        EXPECT_EQ(savedDocument(state), before);
        EXPECT_TRUE(heard_.empty()) << "nothing spent, announced or saved";
        EXPECT_EQ(flow_.saves, 0);
    }
}

TEST_F(PurchaseTest, APurchaseSpendsItsPriceGivesSavesAndThenAnnounces) {
    for (const Offer& offer : offers()) {
        SCOPED_TRACE(offer.name);
        GameState& state = startGame();
        offer.hold(state, false);
        // Handing out the goods may publish events of its own; only what the purchase causes
        // should be compared.
        heard_.clear();
        EXPECT_EQ(offer.buy(state), TransactionOutcome::Done);
        EXPECT_EQ(offer.given(state), offer.after);
        EXPECT_EQ(state.getCurrency(CurrencyKind::SOFT).getAmount(), 0) << "exactly the price";
        // The first save comes before the announcements, because a purchase that could not be
        // written must be undone without anyone having heard of it. The second save stores what
        // the listeners changed in response.
        EXPECT_EQ(heard_, offer.heard);
        EXPECT_EQ(flow_.saves, 2);
        // Of the two saves only the second counts here, so a failure of the first is reported by
        // the purchase's own result.
        EXPECT_EQ(flow_.toldSaves, 1) << "the first save's failure is the purchase's to tell";
        flow_.toldSaves = 0;
    }
}

// A purchase whose record cannot be written (a disk full or read-only) is
// taken back whole: the state exactly as it was, the flags never saved
// among them, nothing announced, the refusal left to the window to show.
TEST_F(PurchaseTest, APurchaseWhoseRecordCannotBeWrittenIsTakenBackWhole) {
    for (const Offer& offer : offers()) {
        SCOPED_TRACE(offer.name);
        GameState& state = startGame();
        offer.hold(state, false);
        // These flags are not part of the saved document, so the comparison below cannot see them.
        // They start from a known false and are checked on their own.
        state.m_newShipObtained = false;
        state.m_itemBoughtSinceReminder = false;
        const Json::Value before = savedDocument(state);
        heard_.clear();
        // Makes the save fail for this one purchase; it is switched back on before the retry.
        flow_.writes = false;
        EXPECT_EQ(offer.buy(state), TransactionOutcome::NotSaved);
        flow_.writes = true;
        EXPECT_EQ(savedDocument(state), before);
        EXPECT_FALSE(state.m_newShipObtained);
        EXPECT_FALSE(state.m_newShipCrafted);
        EXPECT_FALSE(state.m_itemBoughtSinceReminder);
        // The hook runs for a failed write too, so one "save" shows that the write was attempted,
        // and that no second one followed.
        EXPECT_EQ(heard_, std::vector<std::string>{"save"}) << "the write tried, nothing announced";
        EXPECT_EQ(flow_.toldSaves, 0);
        // Bought again once the record can be written.
        heard_.clear();
        // No new funds are given, so this succeeds only if the failed attempt returned the exact
        // price in both credits and goods.
        EXPECT_EQ(offer.buy(state), TransactionOutcome::Done);
        EXPECT_EQ(offer.given(state), offer.after);
        EXPECT_EQ(heard_, offer.heard);
        flow_.toldSaves = 0;
    }
}

TEST_F(PurchaseTest, WhatIsNotOfferedIsRefusedBeforeAnyPayment) {
    GameState& state = *state_;
    // Plenty of money and enough ore, so lack of funds cannot be the reason for the NotOffered
    // results below.
    state.m_currency[0] = MakeCurrency(1'000'000, CurrencyKind::SOFT);
    state.m_playerInventory->m_otherItems.addItem(kOre, 3);
    state.setShipSkin(kEndurance, kSkin);
    // Taken after the preparations and compared once at the end, so a payment kept by any of the
    // refusals in between would show.
    const Json::Value before = savedDocument(state);
    EXPECT_EQ(Purchase::uniform(state, kEndurance, kSkin), TransactionOutcome::NotOffered) << "already the ship's";
    EXPECT_EQ(Purchase::goods(state, grelt::Id("no_such_goods"), 1), TransactionOutcome::NotOffered);
    EXPECT_EQ(Purchase::goods(state, kLootBox, 0), TransactionOutcome::NotOffered);
    EXPECT_EQ(Purchase::ship(state, kEndurance), TransactionOutcome::NotOffered) << "already owned";
    EXPECT_EQ(Purchase::ship(state, grelt::Id("no_such_ship")), TransactionOutcome::NotOffered);
    UniquePlayerItem unfitted = fittedGun();
    // Same weapon, different id: an upgrade needs the very item that is fitted, not one of the
    // same name.
    unfitted.m_id = 999;
    EXPECT_EQ(Purchase::weaponUpgrade(state, unfitted), TransactionOutcome::NotOffered);
    EXPECT_EQ(Purchase::shipUpgrade(state, kTwoSlots, ShipUpgrade::MINING), TransactionOutcome::NotOffered) << "not owned";
    EXPECT_EQ(Purchase::shipUpgrade(state, kEndurance, ShipUpgrade::ARMOR), TransactionOutcome::NotOffered) << "at its top";
    // A value outside the known upgrades is turned down like any other thing not on offer.
    EXPECT_EQ(Purchase::shipUpgrade(state, kEndurance, static_cast<ShipUpgrade>(7)), TransactionOutcome::NotOffered);
    // A count whose price would pass the 64-bit end is never affordable.
    EXPECT_EQ(Purchase::goods(state, kLootBox, 2'000'000'000), TransactionOutcome::NotAffordable);
    EXPECT_EQ(savedDocument(state), before);
    EXPECT_TRUE(heard_.empty());
    EXPECT_EQ(flow_.saves, 0);
}

} // namespace
} // namespace zorva::testing
