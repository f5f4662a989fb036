/*
 * Plays the purchase of ship offers from the craft window to the saved game, with a scripted store
 * in place of a real one. A tap on the buy-now button asks for the product list, the store's
 * answer opens an offer popup, and a tap there starts the purchase. Store answers are held until
 * deliver() is called, which lets the tests look at the spinner in between. The outcomes covered
 * are a purchase, a failure, a cancel, a busy store and a product that is not listed.
 */
#include "game/ui/hangar/ShipSpecialOfferPopup.h"

#include "game/online/IAPHelpers.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/PlayerStats.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/ModalSpinner.h"
#include "game/ui/hangar/CraftShipWindow.h"
#include "game/ui/hangar/PurchaseUniqueShipPopup.h"
#include "tests/game/ui/hangar/ShipScreensFixture.h"
#include "tests/support/ScriptedStore.h"

namespace zorva::test {
namespace {

// The free-to-play edition with a store that sells both ship offers.
class ShipOffersTest : public ShipScreensTest {
protected:
    // The products are listed and the store installed before the IAPHelpers that works with them
    // is made; the test with the empty store keeps the same order.
    void SetUp() override {
        ShipScreensTest::SetUp();
        platformHooks.setFreeToPlay(true);
        store.list("blueprint_01", "$4.99");
        store.list("blueprint_02", "$2.99");
        installed.purchases = &store;
        front = std::make_unique<IAPHelpers>();
        installed.store = front.get();
    }
    // Undone in reverse: the installed pointer is cleared before the object behind it is
    // destroyed, and the scripted store is taken out last.
    void TearDown() override {
        installed.store = nullptr;
        front.reset();
        installed.purchases = nullptr;
        ShipScreensTest::TearDown();
    }
    CraftShipWindow* openCraft() {
        auto* window = new CraftShipWindow(kAvalon);
        window->SetRect(root()->GetRect());
        root()->AddChild(window);
        frames(1);
        return window;
    }
    // The buy-now button, then the product list answers.
    void askForOffer(CraftShipWindow* window) {
        tb::TBWidget* buyNow = window->GetWidgetByID(tb::TBID("btn_get_ship_now"));
        // A failed ASSERT leaves this helper but not the test that called it, so the tests check
        // the number of popups themselves before they take the first one.
        ASSERT_EQ(buyNow->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE);
        tapOn(buyNow);
        store.deliver();
        EXPECT_FALSE(utils::isModalSpinnerShown());
        frames(1);
    }
    void buy(ShipOfferPopup* offer) {
        tapOn(offer->GetWidgetByID(tb::TBID("btn_buy")));
        // The purchase is under way but unanswered here, the one moment when the spinner has to be
        // up.
        EXPECT_TRUE(utils::isModalSpinnerShown());
        store.deliver();
        EXPECT_FALSE(utils::isModalSpinnerShown()) << "the spinner always goes";
        frames(2);
    }
    int infoPopupsSaying(const char* text) {
        int count = 0;
        for (InformationPopup* popup : all<InformationPopup>()) {
            count += textOf(popup->GetWidgetByID(tb::TBID("txt_info"))) == text ? 1 : 0;
        }
        return count;
    }

    // Declared before front, so that it is destroyed after it.
    ScriptedStore store;
    std::unique_ptr<IAPHelpers> front;
};

TEST_F(ShipOffersTest, TheFirstPurchaseGrantsTheBonusesAndTheNextOfferIsTheUniqueShip) {
    store.answer("blueprint_01", os::AppStore::kPurchased);
    store.answer("blueprint_02", os::AppStore::kPurchased);
    // From a balance of 0, the 10,000 found later can come from the bonus alone.
    setSoft(0);
    saveRecords();
    CraftShipWindow* window = openCraft();
    askForOffer(window);
    ASSERT_EQ(all<ShipSpecialOfferPopup>().size(), 1u);
    ShipSpecialOfferPopup* offer = all<ShipSpecialOfferPopup>().front();
    EXPECT_EQ(textOf(offer->GetWidgetByID(tb::TBID("btn_buy"))), "$4.99");
    EXPECT_EQ(textOf(offer->GetWidgetByID(tb::TBID("txt_soft_bonus"))), "10,000 credits");
    // Empties the log, so that the order of events checked below is that of the purchase.
    logText.str("");
    buy(offer);
    EXPECT_EQ(store.purchased(), std::vector<std::string>{"blueprint_01"});
    EXPECT_TRUE(state->hasShip(kAvalon));
    EXPECT_EQ(state->getPlayerShip(), kAvalon);
    EXPECT_EQ(soft(), 10000);
    int launchers = 0;
    for (const UniquePlayerItem& item : state->m_playerInventory->m_uniqueItems) {
        launchers += item.m_name == grelt::Id("missile_launcher_swarm_1") ? 1 : 0;
    }
    EXPECT_EQ(launchers, 1);
    EXPECT_TRUE(state->m_playerProgressState->playerPurchasedExclusiveShip);
    EXPECT_FALSE(state->m_newShipCrafted) << "bought, not crafted";
    const std::string log = logText.str();
    EXPECT_LT(log.find("event PlayerCraftedShip"), log.find("event ItemBought"));
    const std::unique_ptr<GameState> saved = savedGame();
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(saved->hasShip(kAvalon));
    EXPECT_EQ(saved->m_stats->m_boughtWeapons.count(grelt::Id("missile_launcher_swarm_1")), 1u)
        << "the bought launcher among the weapons bought, saved with the offer";
    // A closing popup may still be in the tree while it fades, so one that is dying counts as
    // closed.
    EXPECT_TRUE(all<ShipSpecialOfferPopup>().empty() || all<ShipSpecialOfferPopup>().front()->GetIsDying());

    frames(12);
    askForOffer(window);
    EXPECT_TRUE(all<ShipSpecialOfferPopup>().empty());
    ASSERT_EQ(all<PurchaseUniqueShipPopup>().size(), 1u);
    PurchaseUniqueShipPopup* unique = all<PurchaseUniqueShipPopup>().front();
    EXPECT_EQ(unique->getProduct().product, grelt::Id("blueprint_02"));
    EXPECT_EQ(textOf(unique->GetWidgetByID(tb::TBID("txt_bonus"))), "10,000");
    logText.str("");
    buy(unique);
    // 10,000 from the first offer and 10,000 from this one.
    EXPECT_EQ(soft(), 20000);
    EXPECT_EQ(logText.str().find("event ItemBought"), std::string::npos);
}

// The three answers are used up in the order given, one for each tap on the same popup: failed,
// cancelled, purchased.
TEST_F(ShipOffersTest, AFailureSaysSoACancelSaysNothingAndARetryWorks) {
    store.answer("blueprint_01", os::AppStore::kFailed);
    store.answer("blueprint_01", os::AppStore::kCancelled);
    store.answer("blueprint_01", os::AppStore::kPurchased);
    CraftShipWindow* window = openCraft();
    askForOffer(window);
    ASSERT_EQ(all<ShipSpecialOfferPopup>().size(), 1u);
    ShipSpecialOfferPopup* offer = all<ShipSpecialOfferPopup>().front();

    buy(offer);
    EXPECT_EQ(infoPopupsSaying("The purchase failed"), 1);
    EXPECT_FALSE(state->hasShip(kAvalon));
    ASSERT_FALSE(offer->GetIsDying()) << "the offer stays for another try";
    // The popup about the failure has to go first, or the check that a cancel shows none would
    // find it.
    all<InformationPopup>().front()->Close();
    frames(12);

    buy(offer);
    EXPECT_TRUE(all<InformationPopup>().empty());
    EXPECT_FALSE(state->hasShip(kAvalon));

    buy(offer);
    EXPECT_TRUE(state->hasShip(kAvalon));
}

TEST_F(ShipOffersTest, NoSpinnerWaitsOnAStoreThatWillNotAnswer) {
    CraftShipWindow* window = openCraft();
    askForOffer(window);
    ShipSpecialOfferPopup* offer = all<ShipSpecialOfferPopup>().front();
    front->requestProducts({}); // answered at once: the list is loaded
    // This purchase stays unanswered until deliver(), and so holds the store busy while the
    // offer's button is tapped.
    front->purchase(grelt::Id("blueprint_02"), {}); // the store is busy now
    ASSERT_TRUE(front->isBusy());
    tapOn(offer->GetWidgetByID(tb::TBID("btn_buy")));
    EXPECT_FALSE(utils::isModalSpinnerShown());
    EXPECT_EQ(infoPopupsSaying("The purchase failed"), 0);
    EXPECT_FALSE(all<InformationPopup>().empty()) << "the store error popup";
    // Answers the purchase left pending, before TearDown destroys the helper that made it.
    store.deliver();
}

TEST_F(ShipOffersTest, AnUnlistedProductShowsTheStoreError) {
    ScriptedStore empty;
    installed.purchases = &empty;
    front = std::make_unique<IAPHelpers>();
    installed.store = front.get();
    CraftShipWindow* window = openCraft();
    // Tapped by hand because askForOffer delivers the answers of the fixture's store, not of this
    // one.
    tapOn(window->GetWidgetByID(tb::TBID("btn_get_ship_now")));
    empty.deliver();
    EXPECT_FALSE(utils::isModalSpinnerShown());
    frames(1);
    EXPECT_TRUE(all<ShipSpecialOfferPopup>().empty());
    EXPECT_EQ(all<InformationPopup>().size(), 1u);
    // The local store dies when the test body ends, before TearDown runs, so the helper built on
    // it has to go here. The second reset in TearDown then finds an empty pointer and does
    // nothing.
    installed.store = nullptr;
    front.reset();
}

} // namespace
} // namespace zorva::test
