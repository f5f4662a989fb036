#include "game/ui/hangar/HangarHud.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/EventLog.h"
#include "game/app/GlobalIds.h"
#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/LanguageText.h"
#include "game/database/PlayerShipDescription.h"
#include "game/scenes/SceneCreationParams.h"
#include "game/state/DailyBonus.h"
#include "game/state/PlayerInventory.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/SaveLoadWindow.h"
#include "game/ui/hangar/CraftShipWindow.h"
#include "game/ui/hangar/FullScreenWindow.h"
#include "game/ui/hangar/HangarHost.h"
#include "game/ui/hangar/HangarUi.h"
#include "game/ui/hangar/InventoryScreen.h"
#include "game/ui/hangar/OptionsWindow.h"
#include "game/ui/hangar/ShopScreen.h"
#include "game/ui/hangar/WaitForDailyGiftPopup.h"
#include "sqrat.h"
#include "tb/TBFont.h"
#include "tests/game/state/ProgressFixture.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

namespace se = events::simple_event;

// Stand-ins named as the screens the HUD tells apart.
class ShipsView : public FullScreenWindow {
public:
    TBOBJECT_SUBCLASS(ShipsView, FullScreenWindow);
};
class ShopScreen : public FullScreenWindow {
public:
    TBOBJECT_SUBCLASS(ShopScreen, FullScreenWindow);
};

struct FakeHangar : HangarHost {
    grelt::World* getWorld() const override { return grelt::svc().world(); }
    void showLootBoxAnimation(const DailyRewardData& reward, std::function<void()> onEnded) override {
        shown.push_back(reward);
        savesAtShow.push_back(*saves);
        showEnds.push_back(std::move(onEnded));
    }
    const std::vector<grelt::Id>& getShips() const override { return ships; }
    int getCurrentShipIndex() const override { return 0; }
    void showCloseUp(HangarCloseUp closeUp) override { closeUps.push_back(closeUp); }
    void leaveForMainMenu() override { ++leaves; }
    void openShipsView() override { asked.push_back("open ships"); }
    void closeShipsView() override { asked.push_back("close ships"); }
    void browseShips(int step) override { asked.push_back("browse " + std::to_string(step)); }
    void showShipPreview() override { asked.push_back("preview"); }
    void leaveForGalaxyMap() override { asked.push_back("galaxy map"); }
    int askedFor(const std::string& request) const {
        return static_cast<int>(std::count(asked.begin(), asked.end(), request));
    }
    std::vector<HangarCloseUp> closeUps;
    std::vector<std::string> asked;
    int leaves = 0;
    std::vector<DailyRewardData> shown;
    std::vector<int> savesAtShow;
    std::vector<std::function<void()>> showEnds;
    std::vector<grelt::Id> ships;
    const int* saves = nullptr;
};

class HangarHudTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        hangar.saves = &flow.saves;
        ui = std::make_unique<HangarUi>(&hangar);
        frames(2);
    }
    void TearDown() override {
        ui.reset();
        MenuTest::TearDown();
    }
    HangarHud& hud() { return *ui->getHud(); }
    static std::string popupText() {
        const auto popups = all<InformationPopup>();
        return popups.empty() ? std::string("(none)") : textOf(popups.back()->GetWidgetByID(tb::TBID("txt_info")));
    }

    FakeHangar hangar;
    testing::TestProgressServices clock{installed, 0};
    std::unique_ptr<HangarUi> ui;
};

// Crafting from the ships view: the HUD takes the crafting window away and
// tells the view to close.
// A layout without ids the HUD looks up (a renamed "btn_play" leaves no
// way to the galaxy map) names them in one line, with its file; the shipped
// layout has them all.
TEST_F(HangarHudTest, IdsTheLayoutLacksAreNamedOnceWithTheLayoutFile) {
    EXPECT_TRUE(reports.empty());
    renameLayoutIds(HangarHud::kLayout, {"btn_play", "btn_gift"});
    auto* hud = new HangarHud(&hangar);
    EXPECT_EQ(reports, std::vector<std::string>{"hangar: data/gui/hangar/hud_default.tb.txt has no btn_play, btn_gift; "
                                                "the HUD goes without"});
    hud->Die();
    frames(1);
}

TEST_F(HangarHudTest, ACraftedShipPopsTheCraftWindowAndClosesTheShipsView) {
    const grelt::Id avalon("avalon");
    const PlayerShipDescription* ship = data.database().getPlayerShip(avalon);
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(ship->getCraftData(), nullptr);
    for (const auto& [item, count] : ship->getCraftData()->getItems()) {
        if (item == grelt::Id("currency")) {
            state->addCurrency(MakeCurrency(count, CurrencyKind::SOFT));
        } else {
            state->m_playerInventory->m_otherItems.addItem(item, count);
        }
    }
    hud().pushFullScreenWindow(new ShipsView(), false);
    hud().openShipCraft(avalon);
    frames(2);
    ASSERT_EQ(hud().stackSize(), 2u);
    auto* window = tb::TBSafeCast<CraftShipWindow>(hud().getTopWindow());
    ASSERT_NE(window, nullptr);
    tapOn(byId(window, "btn_craft"));
    frames(2);
    EXPECT_EQ(state->getPlayerShip(), avalon);
    EXPECT_EQ(hud().stackSize(), 1u) << "the crafting window is gone";
    EXPECT_NE(hud().getShipsView(), nullptr) << "the scene closes the view";
    EXPECT_EQ(hangar.askedFor("close ships"), 1);
}

TEST_F(HangarHudTest, BackLeavesTheShipsViewPopsAnotherScreenOrAsksBeforeTheMenu) {
    hud().pushFullScreenWindow(new ShopScreen(), true);
    hud().pushFullScreenWindow(new ShipsView(), false);
    ASSERT_NE(hud().getShipsView(), nullptr);
    EXPECT_TRUE(hud().handleBackButtonPressed());
    EXPECT_EQ(hangar.askedFor("close ships"), 1);
    EXPECT_EQ(hud().stackSize(), 2u) << "the scene closes the ships view";
    hud().popFullScreenWindow();
    EXPECT_EQ(hud().getShipsView(), nullptr);

    keyUp(tb::TB_KEY_ESC);  // Escape is the same back
    EXPECT_TRUE(hud().isStackEmpty());
    EXPECT_EQ(hangar.askedFor("close ships"), 1);

    ui->setInputEnabled(false);
    EXPECT_FALSE(hud().handleBackButtonPressed()) << "nothing pops while the camera moves";
    EXPECT_TRUE(all<InformationPopup>().empty());
    ui->setInputEnabled(true);

    EXPECT_TRUE(hud().handleBackButtonPressed());
    ASSERT_EQ(all<InformationPopup>().size(), 1u);
    EXPECT_EQ(hangar.leaves, 0) << "asked first";
    all<InformationPopup>().back()->onOk();
    EXPECT_EQ(hangar.leaves, 1) << "the scene leaves for the menu";
}

// The ships view's upgrade and uniforms buttons: each screen goes on the
// stack once, and the scene is told to turn its camera to the close-up.
TEST_F(HangarHudTest, TheCloseUpScreensOpenOnceAndTellTheScene) {
    using Open = void (HangarHud::*)();
    for (const auto& [open, closeUp] : {std::pair{Open(&HangarHud::openShipUpgrade), HangarCloseUp::UPGRADE},
                                        std::pair{Open(&HangarHud::openShipUniforms), HangarCloseUp::UNIFORMS}}) {
        hangar.closeUps.clear();
        (hud().*open)();
        (hud().*open)();
        EXPECT_EQ(hud().stackSize(), 1u);
        EXPECT_EQ(hangar.closeUps, std::vector<HangarCloseUp>{closeUp});
        hud().popFullScreenWindow();
        frames(2);
    }
}

// The top bar's X is the back button a finger reaches: a tap on it closes
// the screen on top, whatever covers the bar's corner when no screen is up
// (the gift hangs under the bar, not over it).
TEST_F(HangarHudTest, ATapOnTheTopBarsCloseButtonClosesTheScreenOnTop) {
    tb::TBWidget* close = byId(&hud(), "btn_close_fullscreen_wnd");
    tb::TBWidget* gift = byId(&hud(), "btn_gift");
    ASSERT_NE(close, nullptr);
    ASSERT_NE(gift, nullptr);
    frames(90);  // the bars have slid in
    ASSERT_TRUE(gift->GetVisibilityCombined());
    int x = close->GetRect().w / 2, y = close->GetRect().h / 2;
    close->ConvertToRoot(x, y);
    EXPECT_EQ(root()->GetWidgetAt(x, y, true), close) << "nothing lies over the X";
    hud().pushFullScreenWindow(new ShopScreen(), true);
    frames(30);
    ASSERT_EQ(hud().stackSize(), 1u);
    tapOn(close);
    frames(2);
    EXPECT_TRUE(hud().isStackEmpty());
    hud().pushFullScreenWindow(new ShipsView(), false);
    frames(30);
    tapOn(close);
    frames(2);
    EXPECT_EQ(hangar.askedFor("close ships"), 1) << "the ships view is closed by its scene";
    EXPECT_TRUE(all<InformationPopup>().empty()) << "no question about leaving for the menu";
}

// The options' Save game opens the save window as the options close: Escape
// then closes that window, and the hangar stays up without asking anything.
TEST_F(HangarHudTest, EscapeClosesTheSaveGameWindowTheOptionsOpenedAndLeavesTheHangarUp) {
    frames(90);  // the bars have slid in
    tapOn(byId(&hud(), "btn_hud_settings"));
    frames(10);
    ASSERT_EQ(all<OptionsWindow>().size(), 1u);
    OptionsWindow* options = all<OptionsWindow>().front();
    byId(options, "tabcontainer")->SetValue(2);
    frames(2);
    tapOn(byId(options, "btn_savegame"));
    frames(10);
    ASSERT_EQ(all<SaveLoadWindow>().size(), 1u);
    ASSERT_TRUE(all<OptionsWindow>().empty());

    keyPress(tb::TB_KEY_ESC);
    frames(5);
    EXPECT_TRUE(all<SaveLoadWindow>().empty()) << "Escape closes the save window";
    EXPECT_TRUE(all<InformationPopup>().empty()) << "no question about leaving for the menu";
    EXPECT_EQ(hangar.leaves, 0);
    EXPECT_EQ(ui->getHud(), &hud());

    keyPress(tb::TB_KEY_ESC);
    EXPECT_EQ(all<InformationPopup>().size(), 1u) << "with nothing over the hangar, Escape asks to leave";
}

// A gift whose record cannot be written (a disk full or read-only) is not
// given: no show, no credits, no boxes, the refusal said at once, and the
// gift still there to claim.
TEST_F(HangarHudTest, AGiftWhoseRecordCannotBeWrittenIsNotGivenAndIsSaidAtOnce) {
    tb::TBWidget* gift = byId(&hud(), "btn_gift");
    ASSERT_NE(gift, nullptr);
    clock.now = 1'700'000'000;
    Json::Value before = state->toJson();
    before["__meta"].removeMember("saveTimeStr");
    flow.writes = false;
    tapOn(gift);
    EXPECT_TRUE(hangar.shown.empty());
    EXPECT_EQ(popupText(), translate(tb::TBID("GAME_SAVE_FAILED")));
    Json::Value after = state->toJson();
    after["__meta"].removeMember("saveTimeStr");
    EXPECT_EQ(after, before);
    EXPECT_TRUE(state->m_dailyBonus->isAvailable());
}

// The gift is granted and saved at the claim, but its credits reach the
// counter only once its list is collected: the counter never shows money
// under a gift the player has not taken yet.
TEST_F(HangarHudTest, TheGiftAsksForTheConnectionThenGrantsAndSavesBeforeTheShowThenMakesWait) {
    tb::TBWidget* gift = byId(&hud(), "btn_gift");
    ASSERT_NE(gift, nullptr);

    clock.now.reset();
    tapOn(gift);
    EXPECT_NE(popupText().find("connection"), std::string::npos) << popupText();
    EXPECT_TRUE(hangar.shown.empty());
    for (InformationPopup* popup : all<InformationPopup>()) popup->Close();
    frames(2);

    clock.now = 1'700'000'000;
    const std::int64_t before = state->getCurrency(CurrencyKind::SOFT).amount;
    const int savesBefore = flow.saves;
    tapOn(gift);
    ASSERT_EQ(hangar.shown.size(), 1u);
    const DailyRewardData& reward = hangar.shown[0];
    EXPECT_GT(reward.m_softCurrency, 0);
    EXPECT_GT(reward.m_items.getItemCount(grelt::Id("loot_box_1")), 0);
    EXPECT_EQ(state->getCurrency(CurrencyKind::SOFT).amount, before + reward.m_softCurrency);
    EXPECT_EQ(state->m_playerInventory->m_otherItems.getItemCount(grelt::Id("loot_box_1")),
              reward.m_items.getItemCount(grelt::Id("loot_box_1")));
    EXPECT_EQ(hangar.savesAtShow[0], savesBefore + 2) << "saved, and again once announced, before the show starts";
    tb::TBWidget* counter = byId(&hud(), "txt_soft_curr_count");
    ASSERT_NE(counter, nullptr);
    frames(2);
    EXPECT_EQ(textOf(counter), formatThousands(before)) << "not collected yet";
    state->addCurrency(MakeCurrency(7, CurrencyKind::SOFT));
    frames(1);
    EXPECT_EQ(textOf(counter), formatThousands(before + 7)) << "other gains show meanwhile";
    ASSERT_EQ(hangar.showEnds.size(), 1u);
    ASSERT_TRUE(hangar.showEnds[0]);
    hangar.showEnds[0]();
    frames(1);
    EXPECT_EQ(textOf(counter), formatThousands(before + 7 + reward.m_softCurrency)) << "collected";

    clock.now = *clock.now + 60;
    tapOn(gift);
    EXPECT_EQ(hangar.shown.size(), 1u);
    EXPECT_EQ(all<WaitForDailyGiftPopup>().size(), 1u);
}

TEST_F(HangarHudTest, TheGiftBadgeChangesOnlyWhenReadinessDoes) {
    tb::TBWidget* gift = byId(&hud(), "btn_gift");
    clock.now.reset();
    frames(2);
    EXPECT_EQ(byId(gift, "notif_icon"), nullptr);
    clock.now = 1'700'000'000;
    frame();
    tb::TBWidget* badge = byId(gift, "notif_icon");
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(hud().isGiftReadyShown());
    frames(5);
    EXPECT_EQ(byId(gift, "notif_icon"), badge) << "the same badge, not one made each frame";
    state->m_dailyBonus->claim();
    frames(2);
    tb::TBWidget* after = byId(gift, "notif_icon");
    EXPECT_TRUE(after == nullptr || after->GetVisibility() != tb::WIDGET_VISIBILITY_VISIBLE);
    EXPECT_FALSE(hud().isGiftReadyShown());
}

TEST_F(HangarHudTest, TheEquipReminderComesTwiceAtMostAndNeverWithAPad) {
    struct Case {
        bool pad;
        int shopVisits;
        int reminders;
    };
    for (const Case c : {Case{false, 3, 2}, Case{true, 2, 0}}) {
        state->m_equipReminderCount = 0;
        if (c.pad) input().addController(1, 1);
        int shown = 0;
        for (int visit = 0; visit < c.shopVisits; ++visit) {
            state->m_itemBoughtSinceReminder = true;
            hud().pushFullScreenWindow(new ShopScreen(), true);
            hud().popFullScreenWindow();
            for (HudNotification* notice : all<HudNotification>()) {
                ++shown;
                notice->Die();
            }
            frames(2);
        }
        EXPECT_EQ(shown, c.reminders) << c.pad;
        EXPECT_EQ(state->m_equipReminderCount, c.shopVisits);
    }
}

TEST_F(HangarHudTest, FocusMovesBetweenTheBarsFollowTheTable) {
    struct Case {
        const char* from;
        const char* to;
        const char* landsOn;
    };
    const Case cases[] = {
        {"btn_quests", "btn_close_fullscreen_wnd", "player_level_stats_info"},
        {"btn_play", "btn_gift", "btn_hud_settings"},
        {"btn_hud_settings", "btn_gift", "btn_play"},
        {"btn_play", "btn_close_fullscreen_wnd", "btn_close_fullscreen_wnd"},
    };
    for (const Case& c : cases) {
        tb::TBWidget* from = byId(&hud(), c.from);
        tb::TBWidget* to = byId(&hud(), c.to);
        ASSERT_NE(from, nullptr) << c.from;
        ASSERT_NE(to, nullptr) << c.to;
        from->SetFocus(tb::WIDGET_FOCUS_REASON_NAVIGATION);
        to->SetFocus(tb::WIDGET_FOCUS_REASON_NAVIGATION);
        ASSERT_NE(tb::TBWidget::focused_widget, nullptr);
        EXPECT_EQ(tb::TBWidget::focused_widget->GetID(), tb::TBID(c.landsOn)) << c.from << " -> " << c.to;
    }
}

TEST_F(HangarHudTest, PlayAndShipsButtonsAndEveryScreenEnabled) {
    frames(20);  // the intro has slid the bottom buttons in
    tapOn(byId(&hud(), "btn_play"));
    EXPECT_EQ(hangar.askedFor("galaxy map"), 1);
    for (const char* id : {"btn_shop", "btn_inventory"}) {
        tb::TBWidget* button = byId(&hud(), id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_FALSE(button->GetDisabled()) << id;
    }
    EXPECT_FALSE(byId(&hud(), "btn_ships")->GetDisabled());
    tapOn(byId(&hud(), "btn_ships"));
    EXPECT_EQ(hangar.askedFor("open ships"), 1);
}

// The shop button opens the real shop (not the stand-in above) on the
// catalog's buyable goods, once.
TEST_F(HangarHudTest, TheShopButtonOpensOneShopOnTheBuyableGoods) {
    frames(20);
    tb::TBWidget* button = byId(&hud(), "btn_shop");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->GetDisabled());
    tapOn(button);
    auto* shop = tb::TBSafeCast<zorva::ShopScreen>(hud().getTopWindow());
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->getSelectedItem(), data.database().getGoodsCatalog()->getShopItems().front());
    ASSERT_NE(hud().getBackground(), nullptr);
    EXPECT_EQ(hud().getBackground()->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE) << "pushed with the background";
    tb::TBWidgetEvent again(tb::EVENT_TYPE_CLICK);
    button->InvokeEvent(again);
    EXPECT_EQ(hud().stackSize(), 1u);
}

TEST_F(HangarHudTest, TheInventoryButtonOpensOneInventory) {
    frames(20);
    tb::TBWidget* button = byId(&hud(), "btn_inventory");
    ASSERT_NE(button, nullptr);
    tapOn(button);
    ASSERT_NE(tb::TBSafeCast<InventoryScreen>(hud().getTopWindow()), nullptr);
    EXPECT_EQ(hud().stackSize(), 1u);
    tb::TBWidgetEvent again(tb::EVENT_TYPE_CLICK);
    button->InvokeEvent(again);
    EXPECT_EQ(hud().stackSize(), 1u);
}

TEST_F(HangarHudTest, TheInventoryBadgeFollowsNewItemsTheirMarksAndUpgrades) {
    PlayerInventory& items = *state->m_playerInventory;
    tb::TBWidget* button = byId(&hud(), "btn_inventory");
    auto badged = [&] { return byId(button, "notif_icon") != nullptr; };
    EXPECT_FALSE(badged());
    items.addItem(grelt::Id("laser_red"), 1, true);  // SimpleEvent 32
    EXPECT_TRUE(badged());
    items.markUniqueItemSeen(items.m_uniqueItems.back().m_id);  // 33
    EXPECT_FALSE(badged());
    // A fitted weapon that can be upgraded: the sample gun's step to level 2
    // costs 300 and a loot box (the boot script's price answers).
    const HSQUIRRELVM previousVm = Sqrat::DefaultVM::Get();
    Sqrat::DefaultVM::Set(data.vm());
    state->m_currency[0] = MakeCurrency(300, CurrencyKind::SOFT);
    items.m_otherItems.addItem(grelt::Id("loot_box_1"), 1);
    EXPECT_FALSE(badged()) << "nothing said so yet";
    bus.publish(events::SimpleEvent{se::WEAPON_UPGRADED});
    EXPECT_TRUE(badged());
    Sqrat::DefaultVM::Set(previousVm);
}

// The ships badge says an upgrade of the current ship is affordable: it
// follows the money and the ship bought, and the run's log says when it
// comes and goes.
// The credit counter shows every digit in the frame after a gain: the top
// bar makes room for the longer number at once.
TEST_F(HangarHudTest, TheCreditCounterShowsAGainWholeInTheNextFrame) {
    tb::TBWidget* counter = byId(&hud(), "txt_soft_curr_count");
    ASSERT_NE(counter, nullptr);
    state->m_currency[0] = MakeCurrency(5, CurrencyKind::SOFT);
    bus.publish(events::SimpleEvent{se::CURRENCY_CHANGED});
    frames(2);
    state->addCurrency(MakeCurrency(123456789, CurrencyKind::SOFT));
    frames(1);
    EXPECT_EQ(textOf(counter), "123,456,794");
    tb::TBFontFace* font = counter->GetFont();
    ASSERT_NE(font, nullptr);
    const std::string text = textOf(counter);
    EXPECT_GE(counter->GetPaddingRect().w, font->GetStringWidth(text.c_str(), static_cast<int>(text.size())));
}

TEST_F(HangarHudTest, TheShipsBadgeFollowsTheMoneyForTheCurrentShipsNextUpgrade) {
    std::ostringstream logText;
    EventLog log(logText);
    installed.eventLog = &log;
    const HSQUIRRELVM previousVm = Sqrat::DefaultVM::Get();
    Sqrat::DefaultVM::Set(data.vm());
    tb::TBWidget* button = byId(&hud(), "btn_ships");
    ASSERT_NE(button, nullptr);
    auto badged = [&] { return byId(button, "notif_icon") != nullptr; };
    state->m_currency[0] = MakeCurrency(0, CurrencyKind::SOFT);
    bus.publish(events::SimpleEvent{se::CURRENCY_CHANGED});
    EXPECT_FALSE(badged());

    // The sample's cheapest step of the first ship, its cargo, costs 200
    // (the boot script's price answer).
    state->addCurrency(MakeCurrency(199, CurrencyKind::SOFT));
    EXPECT_FALSE(badged());
    state->addCurrency(MakeCurrency(1, CurrencyKind::SOFT));
    EXPECT_TRUE(badged());
    state->spendCurrency(MakeCurrency(1, CurrencyKind::SOFT));
    EXPECT_FALSE(badged());

    // A dearer ship bought and made current: its cheapest step costs 600.
    state->addCurrency(MakeCurrency(1, CurrencyKind::SOFT));
    ASSERT_TRUE(badged());
    state->addShip(grelt::Id("tornado_x"));
    state->setPlayerShip(grelt::Id("tornado_x"));
    bus.publish(events::PlayerBoughtShip{grelt::Id("tornado_x")});
    EXPECT_FALSE(badged());
    Sqrat::DefaultVM::Set(previousVm);
    installed.eventLog = nullptr;

    std::vector<std::string> badges;
    std::istringstream lines(logText.str());
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" badge ") != std::string::npos) badges.push_back(line.substr(line.find(" badge ") + 1));
    }
    EXPECT_EQ(badges, (std::vector<std::string>{"badge btn_ships on", "badge btn_ships off", "badge btn_ships on",
                                                "badge btn_ships off"}));
}

} // namespace
} // namespace zorva::test
