/*
 * The currency store is run against a scripted shop that holds its replies until deliver() is
 * called, so the tests can look at the time between request and answer. A tap on a pack raises the
 * spinner and sends the request; the reply takes the spinner down and leads to credits and
 * congratulations, to a message, or to nothing after a cancel. The HUD's opener puts one more step
 * in front, fetching the product list before the window is shown. Both layers are reached through
 * the installed pointers, which tests that swap them must restore.
 */
#include "game/ui/hangar/CurrencyStoreWindow.h"

#include "game/database/LanguageText.h"
#include "game/online/IAPHelpers.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/ModalSpinner.h"
#include "game/ui/hangar/HangarTopHudCommon.h"
#include "tb/TBImageWidget.h"
#include "tests/game/ui/hangar/ShipScreensFixture.h"
#include "tests/support/ScriptedStore.h"

namespace zorva::test {
namespace {

// The free-to-play edition with a store that lists the five packs
// (50,000 credits for "blueprint_04", then 100,000, 210,000, 420,000 and
// 840,000).
class CurrencyStoreTest : public ShipScreensTest {
protected:
    // The order matters: the packs are listed and the shop installed before the front asks for
    // products, and the delivery completes that request before a window opens.
    void SetUp() override {
        ShipScreensTest::SetUp();
        platformHooks.setFreeToPlay(true);
        for (const char* id : {"blueprint_04", "blueprint_05", "blueprint_06", "blueprint_07", "blueprint_08"}) {
            // Character 11 is the last digit of the ID, so "blueprint_04" is listed at "$4.99" and
            // "blueprint_08" at "$8.99".
            store.list(id, std::string("$") + id[11] + ".99");
        }
        installed.purchases = &store;
        front = std::make_unique<IAPHelpers>();
        installed.store = front.get();
        front->requestProducts([](bool) {});
        store.deliver();
        auto* bar = new tb::TBWidget();
        bar->SetID(tb::TBID("hud_top_bgr"));
        bar->SetRect(tb::TBRect(0, 0, kWidth, 20));
        root()->AddChild(bar);
    }
    void TearDown() override {
        // Each installed pointer is cleared while its object still exists, and the front goes
        // before the shop it was built over.
        installed.store = nullptr;
        front.reset();
        installed.purchases = nullptr;
        ShipScreensTest::TearDown();
    }
    CurrencyStoreWindow* openStore() {
        auto* window = new CurrencyStoreWindow();
        window->SetRect(root()->GetRect());
        root()->AddChild(window);
        frames(2);
        return window;
    }
    // The children of the container are the packs from first to last, so an index here is also the
    // pack's place in the price list.
    static std::vector<tb::TBWidget*> slots(CurrencyStoreWindow* window) {
        std::vector<tb::TBWidget*> found;
        for (tb::TBWidget* s = byId(window, "main_container")->GetFirstChild(); s != nullptr; s = s->GetNext()) {
            found.push_back(s);
        }
        return found;
    }
    int infoPopupsSaying(const std::string& text) {
        int count = 0;
        for (InformationPopup* popup : all<InformationPopup>()) {
            // A closed popup can stay in the tree while it is dying, so it is left out of the
            // count.
            count += textOf(popup->GetWidgetByID(tb::TBID("txt_info"))) == text && !popup->GetIsDying() ? 1 : 0;
        }
        return count;
    }
    std::vector<tb::TBWindow*> congratulations() {
        std::vector<tb::TBWindow*> found;
        for (tb::TBWindow* window : all<tb::TBWindow>()) {
            // The congratulation window is recognised by its content: it holds both a currency
            // icon and an item text, and is not already closing.
            if (window->GetWidgetByID(tb::TBID("icon_currency")) != nullptr &&
                window->GetWidgetByID(tb::TBID("txt_item")) != nullptr && !window->GetIsDying()) {
                found.push_back(window);
            }
        }
        return found;
    }

    ScriptedStore store;
    std::unique_ptr<IAPHelpers> front;
};

TEST_F(CurrencyStoreTest, FivePacksInOrderEachWithItsPictureTitleAmountAndPrice) {
    CurrencyStoreWindow* window = openStore();
    const std::vector<tb::TBWidget*> packs = slots(window);
    ASSERT_EQ(packs.size(), 5u);
    const char* amounts[] = {"50,000 credits", "100,000 credits", "210,000 credits", "420,000 credits",
                             "840,000 credits"};
    for (std::size_t i = 0; i < packs.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        auto* picture = tb::TBSafeCast<tb::TBImageWidget>(byId(packs[i], "in_app_icon"));
        ASSERT_NE(picture, nullptr);
        EXPECT_GT(picture->GetImage().Width(), 0) << "s" << n << " is there";
        EXPECT_EQ(textOf(byId(packs[i], "txt_title")), translate(tb::TBID(("iap_title_s" + n).c_str())));
        EXPECT_EQ(textOf(byId(packs[i], "txt_in_app_text")), amounts[i]);
        // Index 0 gives "$4.99", matching the digit that the fixture took from the pack's ID.
        EXPECT_EQ(textOf(byId(packs[i], "txt_price")), "$" + std::to_string(i + 4) + ".99");
        EXPECT_EQ(byId(packs[i], "icon_price")->GetVisibility(), tb::WIDGET_VISIBILITY_GONE);
    }
    // Each purchase is cancelled and delivered before the next tap, because a request made while
    // another is running would be dropped.
    for (std::size_t i = 0; i < packs.size(); ++i) {
        store.answer("blueprint_0" + std::to_string(i + 4), os::AppStore::kCancelled);
        tapOn(byId(packs[i], "txt_title"));
        store.deliver();
    }
    EXPECT_EQ(store.purchased(), (std::vector<std::string>{"blueprint_04", "blueprint_05", "blueprint_06",
                                                           "blueprint_07", "blueprint_08"}));
}

TEST_F(CurrencyStoreTest, APackIsCreditedOnceSavedAndCongratulated) {
    setSoft(1000);
    CurrencyStoreWindow* window = openStore();
    store.answer("blueprint_04", os::AppStore::kPurchased);
    // Counts currency announcements only, so a pack credited in two steps would show up as 2.
    int changes = 0;
    auto counter = subscribe<events::SimpleEvent>([&](const events::SimpleEvent& e) {
        changes += e.id == events::simple_event::CURRENCY_CHANGED ? 1 : 0;
    });
    tapOn(slots(window)[0]);
    EXPECT_TRUE(utils::isModalSpinnerShown());
    EXPECT_EQ(soft(), 1000) << "nothing before the store answers";
    // The reply is handled within this call: the spinner, the balance and both saves are checked
    // with no frame run in between.
    store.deliver();
    EXPECT_FALSE(utils::isModalSpinnerShown());
    EXPECT_EQ(soft(), 51000) << "credited once";
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(flow.saves, 2) << "written, then again once the gain is announced";
    frames(12);
    ASSERT_EQ(congratulations().size(), 1u);
    tb::TBWindow* congrats = congratulations().front();
    EXPECT_EQ(textOf(byId(congrats, "txt_item")), "+ 50,000 credits!");
    auto* coin = tb::TBSafeCast<tb::TBImageWidget>(byId(congrats, "icon_currency"));
    ASSERT_NE(coin, nullptr);
    EXPECT_GT(coin->GetImage().Width(), 0);
    tapOn(byId(congrats, "btn_ok"));
    frames(12);
    EXPECT_TRUE(congratulations().empty());
    EXPECT_FALSE(window->GetIsDying()) << "the store stays for the next pack";
}

// A pack paid for whose credits cannot be written (a disk full or
// read-only) gives nothing, congratulates nothing and says so at once.
TEST_F(CurrencyStoreTest, APackWhoseCreditsCannotBeWrittenGivesNothingAndSaysSo) {
    setSoft(1000);
    CurrencyStoreWindow* window = openStore();
    store.answer("blueprint_04", os::AppStore::kPurchased);
    tapOn(slots(window)[0]);
    // Writing starts to fail only after the purchase is under way, so what fails is the save of
    // the paid credits.
    flow.writes = false;
    store.deliver();
    EXPECT_FALSE(utils::isModalSpinnerShown());
    EXPECT_EQ(soft(), 1000);
    frames(12);
    EXPECT_TRUE(congratulations().empty());
    EXPECT_EQ(infoPopupsSaying(translate(tb::TBID("GAME_SAVE_FAILED"))), 1);
}

TEST_F(CurrencyStoreTest, AFailureSaysSoACancelSaysNothingAndNeitherPays) {
    setSoft(1000);
    CurrencyStoreWindow* window = openStore();
    // Two replies are queued for one pack and used in order: the first tap fails and the second is
    // cancelled.
    store.answer("blueprint_05", os::AppStore::kFailed);
    store.answer("blueprint_05", os::AppStore::kCancelled);
    tapOn(slots(window)[1]);
    store.deliver();
    EXPECT_FALSE(utils::isModalSpinnerShown());
    frames(2);
    EXPECT_EQ(infoPopupsSaying("The purchase failed"), 1);
    // The failure message is cleared away first, so that the empty popup list further down speaks
    // for the cancel alone.
    for (InformationPopup* popup : all<InformationPopup>()) popup->Close();
    frames(12);
    tapOn(slots(window)[1]);
    store.deliver();
    EXPECT_FALSE(utils::isModalSpinnerShown());
    frames(12);
    EXPECT_TRUE(all<InformationPopup>().empty());
    EXPECT_TRUE(congratulations().empty());
    EXPECT_EQ(soft(), 1000);
    EXPECT_EQ(flow.saves, 0);
}

TEST_F(CurrencyStoreTest, EnterOnAFocusedPackBuysIt) {
    CurrencyStoreWindow* window = openStore();
    store.answer("blueprint_06", os::AppStore::kCancelled);
    tb::TBWidget* pack = slots(window)[2];
    // The focus goes to the slot itself and not to something inside it, so the slot must handle
    // Enter as it does a tap.
    pack->SetFocus(tb::WIDGET_FOCUS_REASON_NAVIGATION);
    ASSERT_EQ(tb::TBWidget::focused_widget, pack);
    keyUp(tb::TB_KEY_ENTER);
    EXPECT_TRUE(utils::isModalSpinnerShown());
    store.deliver();
    EXPECT_EQ(store.purchased(), std::vector<std::string>{"blueprint_06"});
    EXPECT_FALSE(utils::isModalSpinnerShown());
}

// The purchase layer never answers a request it drops (an unlisted pack, or
// one asked while it is busy): no spinner is left waiting for it.
TEST_F(CurrencyStoreTest, APackTheStoreCannotSellLeavesNoSpinner) {
    // This shop lists the first pack only, which leaves the other four on screen without a product
    // behind them.
    ScriptedStore partial;
    partial.list("blueprint_04", "$4.99");
    installed.purchases = &partial;
    IAPHelpers partialFront;
    installed.store = &partialFront;
    partialFront.requestProducts([](bool) {});
    partial.deliver();
    CurrencyStoreWindow* window = openStore();
    EXPECT_EQ(textOf(byId(slots(window)[4], "txt_price")), "--") << "the layout's text";
    // The amount appears although the shop does not know the pack, so it does not depend on the
    // product list.
    EXPECT_EQ(textOf(byId(slots(window)[4], "txt_in_app_text")), "840,000 credits");
    tapOn(slots(window)[4]);
    EXPECT_FALSE(utils::isModalSpinnerShown());
    // The request was dropped before it reached the shop, so no reply could ever have taken a
    // spinner down.
    EXPECT_TRUE(partial.purchased().empty());
    frames(2);
    EXPECT_EQ(all<InformationPopup>().size(), 1u) << "the store error";
    for (InformationPopup* popup : all<InformationPopup>()) popup->Close();
    frames(12);

    partial.answer("blueprint_04", os::AppStore::kPurchased);
    tapOn(slots(window)[0]);
    EXPECT_TRUE(utils::isModalSpinnerShown());
    tapOn(slots(window)[0]);  // under the spinner, while the first runs
    partial.deliver();
    EXPECT_FALSE(utils::isModalSpinnerShown());
    // A single entry shows that the second tap sent nothing.
    EXPECT_EQ(partial.purchased(), std::vector<std::string>{"blueprint_04"});
    // The partial shop and its front are locals, so the fixture's own are put back before those
    // two are destroyed.
    installed.store = front.get();
    installed.purchases = &store;
}

// The stack's opener: the product list first, under the spinner; the store
// once it is in; nothing in the other edition or for a HUD that went.
TEST_F(CurrencyStoreTest, TheOpenerWaitsForTheProductListAndForgetsAHudThatWent) {
    IAPHelpers fresh;  // products not yet asked for
    installed.store = &fresh;
    {
        HangarTopHudCommon hud;
        platformHooks.setFreeToPlay(false);
        hud.showCurrencyStoreWindow();
        EXPECT_FALSE(utils::isModalSpinnerShown());
        // In the other edition the opener stops at once, without even asking for the product list.
        EXPECT_FALSE(store.hasPending());

        platformHooks.setFreeToPlay(true);
        hud.showCurrencyStoreWindow();
        EXPECT_TRUE(utils::isModalSpinnerShown());
        // The window is not stacked until the list has arrived, so nothing is shown without
        // prices.
        EXPECT_EQ(hud.stackSize(), 0u);
        store.deliver();
        EXPECT_FALSE(utils::isModalSpinnerShown());
        ASSERT_EQ(hud.stackSize(), 1u);
        EXPECT_NE(tb::TBSafeCast<CurrencyStoreWindow>(hud.getTopWindow()), nullptr);
        hud.showCurrencyStoreWindow();
        EXPECT_EQ(hud.stackSize(), 1u) << "one store at a time";
        // The list is known by now, so a repeated call has nothing to ask for either.
        EXPECT_FALSE(store.hasPending());
    }
    // A front without products is needed again, since the previous one has its list and would open
    // the store without waiting.
    IAPHelpers later;
    installed.store = &later;
    {
        auto hud = std::make_unique<HangarTopHudCommon>();
        hud->showCurrencyStoreWindow();
        hud.reset();  // the scene ends while the store thinks
    }
    // The reply comes after the HUD was deleted: it still has to remove the spinner, but must not
    // touch the HUD.
    store.deliver();
    EXPECT_FALSE(utils::isModalSpinnerShown());
    // From here product requests fail, so the opener must drop the spinner, stack no window and
    // show an error.
    store.setFailProducts(true);
    IAPHelpers failing;
    installed.store = &failing;
    HangarTopHudCommon hud;
    hud.showCurrencyStoreWindow();
    store.deliver();
    EXPECT_FALSE(utils::isModalSpinnerShown());
    EXPECT_EQ(hud.stackSize(), 0u);
    frames(2);
    EXPECT_FALSE(all<InformationPopup>().empty()) << "the store error";
    // The fronts above are locals, so the pointer goes back to the fixture's front before they
    // leave scope.
    installed.store = front.get();
}

} // namespace
} // namespace zorva::test
