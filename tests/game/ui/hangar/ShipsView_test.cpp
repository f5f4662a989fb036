/*
 * Checks the hangar's view of one ship at a time: what it shows for each state of ownership, level
 * and balance, and what its buttons, swipes and preview do. Steps that belong to the hangar, such
 * as browsing, upgrading or closing, are requests to the recording host, and the tests compare the
 * words it noted. Buying and selling open dialogs instead, which are looked up by type and tapped.
 * Several tests change the game state after the view was drawn, to see whether a tap goes by the
 * state at that moment.
 */
#include "game/ui/hangar/ShipsView.h"

#include <algorithm>

#include "game/database/GameDatabase.h"
#include "game/database/LanguageText.h"
#include "game/database/PlayerShipDescription.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/NotEnoughMoneyWindow.h"
#include "game/ui/hangar/BuyShipDialog.h"
#include "game/ui/hangar/SellShipDialog.h"
#include "tests/game/ui/hangar/ShipScreensFixture.h"

namespace zorva::test {
namespace {

class ShipsViewTest : public ShipScreensTest {
protected:
    // The view is made a child of the root, so a lookup from the root finds it, and one frame
    // passes before a test reads it.
    ShipsView* openView(grelt::Id first) {
        auto* view = new ShipsView(first, shipsHost);
        view->SetRect(root()->GetRect());
        root()->AddChild(view);
        frame();
        return view;
    }
    static tb::TBWidget* in(ShipsView* view, const char* id) { return view->GetWidgetByID(tb::TBID(id)); }
    // A widget that does not exist counts as not shown, so a false result does not tell a missing
    // widget from a hidden one.
    static bool shown(tb::TBWidget* widget) {
        return widget != nullptr && widget->GetVisibility() == tb::WIDGET_VISIBILITY_VISIBLE;
    }
};

TEST_F(ShipsViewTest, EachStateOfAShipShowsItsCaptionPriceAndButtons) {
    struct Case {
        const char* name;
        const char* ship;
        bool owned;
        bool current;
        int skin;
        int level;
        std::int64_t soft;
        const char* caption;
        const char* captionSkin;
        bool priceIcon;
        const char* buy; // null: gone
        const char* sell; // null: gone
        const char* locked; // null: gone
    };
    // The price is 30,000: with exactly that the caption is highlighted, with 29,999 it turns red,
    // yet the button still says \"Buy\". A ship locked by its level keeps the normal colour and
    // loses the button, however large the balance. The second button is shared: it offers the
    // uniform on the current ship and the sale on another owned one.
    const Case cases[] = {
        {"current", "endurance", true, true, 0, 1, 0, "Your ship", "HighlightedText", false, "Upgrade", nullptr, nullptr},
        {"current with uniform to buy", "tornado_x", true, true, 0, 6, 0, "Your ship", "HighlightedText", false, "Upgrade",
         "Uniform", nullptr},
        {"current in uniform", "tornado_x", true, true, 1, 6, 0, "Your ship", "HighlightedText", false, "Upgrade", nullptr,
         nullptr},
        {"owned", "tornado_x", true, false, 0, 6, 0, "You own this ship", "HighlightedText", false, "Use", "Sell", nullptr},
        {"owned craftable", "avalon", true, false, 0, 6, 0, "You own this ship", "HighlightedText", false, "Use", nullptr,
         nullptr},
        {"craftable", "avalon", false, false, 0, 6, 0, "Exclusive ship", "HighlightedText", false, "Craft", nullptr,
         nullptr},
        {"affordable", "tornado_x", false, false, 0, 6, 30000, "30,000", "HighlightedText", true, "Buy", nullptr, nullptr},
        {"too dear", "tornado_x", false, false, 0, 6, 29999, "30,000", "RedText", true, "Buy", nullptr, nullptr},
        {"level locked", "tornado_x", false, false, 0, 5, 90000, "30,000", "HighlightedText", true, nullptr, nullptr,
         "Level 6 required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new game for each case, so that ships, uniforms and balance do not carry over from the
        // one before.
        state = std::make_unique<GameState>();
        state->initNewGame();
        installed.gameState = state.get();
        const grelt::Id ship(c.ship);
        if (c.owned) own(c.ship);
        if (c.current) state->setPlayerShip(ship);
        if (c.skin != 0) state->setShipSkin(ship, c.skin);
        setLevel(c.level);
        setSoft(c.soft);
        // Opened after the state is complete, because setSoft and setLevel write the fields
        // directly.
        ShipsView* view = openView(ship);
        EXPECT_EQ(textOf(in(view, "txt_your_ship")), c.caption);
        EXPECT_EQ(in(view, "txt_your_ship")->GetSkinBg(), tb::TBID(c.captionSkin));
        EXPECT_EQ(shown(in(view, "icon_price")), c.priceIcon);
        EXPECT_EQ(shown(in(view, "btn_buy_ship")), c.buy != nullptr);
        if (c.buy != nullptr) {
            EXPECT_EQ(textOf(in(view, "btn_buy_ship")), c.buy);
        }
        EXPECT_EQ(shown(in(view, "btn_sell_ship")), c.sell != nullptr);
        if (c.sell != nullptr) {
            EXPECT_EQ(textOf(in(view, "btn_sell_ship")), c.sell);
        }
        EXPECT_EQ(shown(in(view, "txt_locked")), c.locked != nullptr);
        if (c.locked != nullptr) {
            EXPECT_EQ(textOf(in(view, "txt_locked")), c.locked);
        }
        // The view has to be gone before the next case replaces the game state and opens another.
        view->Die();
        frames(2);
    }
}

TEST_F(ShipsViewTest, PriceColourAndUpgradeBadgeFollowTheBalance) {
    setLevel(6);
    setSoft(29999);
    ShipsView* view = openView(kTornado);
    EXPECT_EQ(in(view, "txt_your_ship")->GetSkinBg(), tb::TBID("RedText"));
    state->addCurrency(MakeCurrency(1, CurrencyKind::SOFT)); // publishes SimpleEvent 0
    EXPECT_EQ(in(view, "txt_your_ship")->GetSkinBg(), tb::TBID("HighlightedText"));

    // setSoft changes the balance without an event, so the view learns of it through showShip. The
    // additions and the spending below go through the state's own methods, and the badge follows
    // them with no further call.
    setSoft(0);
    view->showShip(kEndurance, true, false);
    tb::TBWidget* buy = in(view, "btn_buy_ship");
    // The badge is looked for as a child of the button: it is there or it is not, rather than
    // shown and hidden.
    EXPECT_EQ(buy->GetWidgetByID(tb::TBID("notif_icon")), nullptr);
    state->addCurrency(MakeCurrency(50000, CurrencyKind::SOFT));
    EXPECT_NE(buy->GetWidgetByID(tb::TBID("notif_icon")), nullptr) << "an upgrade became affordable";
    state->spendCurrency(MakeCurrency(50000, CurrencyKind::SOFT));
    EXPECT_EQ(buy->GetWidgetByID(tb::TBID("notif_icon")), nullptr);
}

TEST_F(ShipsViewTest, ArrowsHideAtTheEndsOfTheList) {
    ShipsView* view = openView(kEndurance);
    EXPECT_FALSE(shown(in(view, "btn_prev_ship"))) << "the first ship has no previous arrow";
    EXPECT_TRUE(shown(in(view, "btn_next_ship")));
    // The two flags say whether the ship is the first and the last of the list; each one hides the
    // arrow on its side. Both set, as further down, is a list of a single ship.
    view->showShip(kTornado, false, true);
    EXPECT_TRUE(shown(in(view, "btn_prev_ship")));
    EXPECT_FALSE(shown(in(view, "btn_next_ship")));
    view->showShip(kEndurance, true, true);
    EXPECT_FALSE(shown(in(view, "btn_prev_ship")));
    EXPECT_FALSE(shown(in(view, "btn_next_ship")));
}

// A swipe's speed is measured in frames drawn (50 ms each here): a drag
// recorded over one frame is the same fast gesture however long the machine
// took to draw that frame.
TEST_F(ShipsViewTest, FastLongDragsSwipeAndOthersDoNot) {
    struct Case {
        const char* name;
        int dx;
        int frames;
        const char* expected; // null: no swipe
    };
    // 150 px in one frame of 50 ms is 3 px per ms and counts as a swipe; the same distance over
    // four frames is 0.75 px per ms and does not. The last case takes no time at all, so its 90 px
    // fail for being too short. A drag to the left asks for the next ship, one to the right for
    // the previous.
    const Case cases[] = {
        {"150 px over one frame to the left", -150, 1, "browse 1"},
        {"150 px over one frame to the right", 150, 1, "browse -1"},
        {"150 px over four frames", -150, 4, nullptr},
        {"90 px within a frame", -90, 0, nullptr},
    };
    ShipsView* view = openView(kEndurance);
    tb::TBWidget* area = in(view, "main_ships_view");
    ASSERT_NE(area, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shipsHost.asked.clear();
        tb::TBWidgetEvent down(tb::EVENT_TYPE_POINTER_DOWN, 160, 90);
        // The event is handed straight to the view and not sent through the widget tree, so its
        // target is filled in by hand.
        down.target = area;
        view->OnEvent(down);
        frames(c.frames);
        tb::TBWidgetEvent up(tb::EVENT_TYPE_POINTER_UP, 160 + c.dx, 90);
        up.target = area;
        // The release is reported as handled when it was a swipe, and left to others when it was
        // not.
        EXPECT_EQ(view->OnEvent(up), c.expected != nullptr);
        if (c.expected == nullptr) {
            EXPECT_TRUE(shipsHost.asked.empty());
        } else {
            EXPECT_EQ(shipsHost.asked, std::vector<std::string>{c.expected});
        }
    }
    shipsHost.asked.clear();
    // If the press of the last case were still remembered, this release would be a drag from 160
    // to 0, long enough and fast enough to count. The empty list shows that a release forgets its
    // press even when no swipe came of it.
    tb::TBWidgetEvent lonelyUp(tb::EVENT_TYPE_POINTER_UP, 0, 90);
    lonelyUp.target = area;
    EXPECT_FALSE(view->OnEvent(lonelyUp)) << "a release without a press is no swipe";
    EXPECT_TRUE(shipsHost.asked.empty());
}

TEST_F(ShipsViewTest, PreviewShowsItsWidgetsOnlyAfterTheFadeEnds) {
    auto* hud = new tb::TBWidget();
    hud->SetID(tb::TBID("layout_hud_main"));
    root()->AddChild(hud);
    ShipsView* view = openView(kEndurance);

    view->setPreviewMode(true);
    frames(4); // 200 ms of the 400 ms fade
    // Ended halfway through the fade. The 20 frames that follow are 1,000 ms, well past the point
    // where the fade would have finished and put its widgets up.
    view->setPreviewMode(false);
    frames(20);
    EXPECT_EQ(root()->GetWidgetByID(tb::TBID("preview_label")), nullptr);
    EXPECT_EQ(root()->GetWidgetByID(tb::TBID("btn_close_ships_preview")), nullptr);

    view->setPreviewMode(true);
    // 12 frames are 600 ms, enough for the 400 ms fade to end.
    frames(12);
    tb::TBWidget* close = root()->GetWidgetByID(tb::TBID("btn_close_ships_preview"));
    ASSERT_NE(close, nullptr);
    EXPECT_NE(root()->GetWidgetByID(tb::TBID("preview_label")), nullptr);
    shipsHost.asked.clear();
    tapOn(close);
    // The button just asks the host to close; the preview itself ends when setPreviewMode(false)
    // is called, as the test does next.
    EXPECT_EQ(shipsHost.asked, std::vector<std::string>{"close"});
    view->setPreviewMode(false);
    // Checked without a frame in between: the button goes at once and does not wait for a fade.
    EXPECT_EQ(root()->GetWidgetByID(tb::TBID("btn_close_ships_preview")), nullptr);
}

// The ship alone on the screen: the HUD's top bar and the gift's column go
// with its main layer (the preview's label and close button take their
// place), and come back when it ends.
TEST_F(ShipsViewTest, PreviewTakesTheHudsBarsAwayAndGivesThemBack) {
    std::vector<tb::TBWidget*> hud;
    for (const char* id : {"layout_hud_main", "hud_top_bgr", "layout_gift"}) {
        auto* part = new tb::TBWidget();
        part->SetID(tb::TBID(id));
        root()->AddChild(part);
        hud.push_back(part);
    }
    ShipsView* view = openView(kEndurance);
    view->setPreviewMode(true);
    frames(12);
    for (tb::TBWidget* part : hud) {
        // A faded widget is still in the tree, so it also has to ignore input, or an unseen bar
        // would go on taking taps.
        EXPECT_LT(part->GetOpacity(), 0.01f) << part->GetID();
        EXPECT_TRUE(part->GetIgnoreInput()) << part->GetID();
    }
    view->setPreviewMode(false);
    // The bars fade back in, so full opacity is expected after these frames and not at once.
    frames(12);
    for (tb::TBWidget* part : hud) {
        EXPECT_FLOAT_EQ(part->GetOpacity(), 1.0f) << part->GetID();
        EXPECT_FALSE(part->GetIgnoreInput()) << part->GetID();
    }
}

TEST_F(ShipsViewTest, TheBuyButtonActsByTheShipsState) {
    setLevel(6);
    own("avalon");
    ShipsView* view = openView(kEndurance);
    shipsHost.asked.clear();
    tapOn(in(view, "btn_buy_ship"));
    EXPECT_EQ(shipsHost.asked, std::vector<std::string>{"upgrade"});

    view->showShip(kAvalon, false, false);
    tapOn(in(view, "btn_buy_ship"));
    EXPECT_EQ(state->getPlayerShip(), kAvalon) << "USE";
    EXPECT_EQ(flow.saves, 1);
    // The list still holds the \"upgrade\" from the first tap, so the request is counted instead
    // of comparing the whole list.
    EXPECT_EQ(shipsHost.askedFor("close"), 1);

    // 100 is far below the price of 30,000, so the tap leads to the window about missing money and
    // not to the purchase.
    setSoft(100);
    view->showShip(kTornado, false, true);
    tapOn(in(view, "btn_buy_ship"));
    EXPECT_EQ(all<BuyShipDialog>().size(), 0u);
    ASSERT_EQ(all<NotEnoughMoneyWindow>().size(), 1u);
    all<NotEnoughMoneyWindow>().front()->Close();
    // No event tells the view of the new balance, so the dialog opens because the tap reads the
    // balance again. Exactly the price is enough.
    setSoft(30000);
    tapOn(in(view, "btn_buy_ship"));
    EXPECT_EQ(all<BuyShipDialog>().size(), 1u);
}

// Choosing an owned ship whose record cannot be written (a disk full or
// read-only) keeps the ship flown and the view open, and says so at once.
TEST_F(ShipsViewTest, AShipChosenWhoseRecordCannotBeWrittenIsNotFlown) {
    own("avalon");
    ShipsView* view = openView(kAvalon);
    shipsHost.asked.clear();
    flow.writes = false;
    tapOn(in(view, "btn_buy_ship"));
    // A choice that could not be saved is not kept in memory either: the starting ship is still
    // the current one.
    EXPECT_EQ(state->getPlayerShip(), kEndurance);
    EXPECT_EQ(shipsHost.askedFor("close"), 0);
    // Counts the popups with the text for a failed save, so that a message shown twice would fail
    // as well as none.
    int told = 0;
    for (InformationPopup* popup : all<InformationPopup>()) {
        told += textOf(popup->GetWidgetByID(tb::TBID("txt_info"))) == translate(tb::TBID("GAME_SAVE_FAILED")) ? 1 : 0;
    }
    EXPECT_EQ(told, 1);
}

TEST_F(ShipsViewTest, SellingIsOfferedForOwnedShipsButNeverTheCurrentOne) {
    own("tornado_x");
    ShipsView* view = openView(kTornado);
    tb::TBWidget* sell = in(view, "btn_sell_ship");
    ASSERT_EQ(textOf(sell), "Sell");
    state->setPlayerShip(kTornado); // it became current behind the view's back
    // The button was put up while the ship could be sold, so the tap has to look at the current
    // ship again before it opens a dialog.
    tapOn(sell);
    EXPECT_EQ(all<SellShipDialog>().size(), 0u);
    state->setPlayerShip(kEndurance);
    tapOn(sell);
    EXPECT_EQ(all<SellShipDialog>().size(), 1u);
}

// Whatever the view offers for sale, the player can buy again: the sale
// goes through, and with the money at hand the ship's BUY opens its dialog,
// whose confirmation gives the ship back. The free starter ship and the
// crafted one are never offered.
TEST_F(ShipsViewTest, AShipSoldCanAlwaysBeBoughtAgain) {
    std::vector<std::string> sold;
    for (const grelt::Id ship : data.database().getPlayerShipIds()) {
        const PlayerShipDescription& description = *data.database().getPlayerShip(ship);
        SCOPED_TRACE(description.m_idText);
        state = std::make_unique<GameState>();
        state->initNewGame();
        installed.gameState = state.get();
        // Owning all the ships and flying a different one removes the usual reasons for a missing
        // sell button; what is left is whether the ship itself may be sold.
        for (const grelt::Id owned : data.database().getPlayerShipIds()) state->addShip(owned);
        state->setPlayerShip(ship == kEndurance ? kTornado : kEndurance);
        // The level the ship asks for, and at least 1, so that buying it back is not blocked by
        // the level.
        setLevel(std::max(1, description.m_levelRequired));
        setSoft(0);
        ShipsView* view = openView(ship);
        tb::TBWidget* sell = in(view, "btn_sell_ship");
        if (shown(sell)) {
            ASSERT_EQ(textOf(sell), "Sell");
            tapOn(sell);
            ASSERT_EQ(all<SellShipDialog>().size(), 1u);
            frames(12);
            tapOn(all<SellShipDialog>().front()->GetWidgetByID(tb::TBID("btn_sell")));
            frames(12);
            ASSERT_FALSE(state->hasShip(ship));
            sold.push_back(description.m_idText);

            setSoft(10'000'000);
            // The ship is no longer owned and setSoft gave no notice of the new balance, so the
            // view is told to show the ship again before its button is used to buy.
            view->showShip(ship, false, false);
            tapOn(in(view, "btn_buy_ship"));
            EXPECT_TRUE(all<NotEnoughMoneyWindow>().empty());
            // An ASSERT guards the front() below, which must not be called on an empty list.
            ASSERT_EQ(all<BuyShipDialog>().size(), 1u);
            frames(12);
            tapOn(all<BuyShipDialog>().front()->GetWidgetByID(tb::TBID("btn_buy_confirm")));
            frames(12);
            EXPECT_TRUE(state->hasShip(ship)) << "bought back";
        }
        view->Die();
        frames(2);
    }
    // Without this the test would pass even if no ship were offered for sale, since the steps
    // above are skipped when the button is not shown.
    EXPECT_EQ(sold, std::vector<std::string>{"tornado_x"});
}

} // namespace
} // namespace zorva::test
