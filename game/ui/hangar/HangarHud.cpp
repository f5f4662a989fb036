/*
 * Runs the hangar's main interface: the top and bottom bars, the stack of large screens over them,
 * the daily gift and the keyboard focus. Clicks arrive in OnEvent, which either pushes a screen or
 * asks the HangarHost scene to act. Game events come back through subscriptions and refresh the
 * currency counter and the badges from the saved state. As a global widget listener the HUD also
 * sees Escape, dying windows and focus changes anywhere in the GUI. Opening the ships view,
 * browsing and close-ups are left to the scene, which may be null.
 */
#include "game/ui/hangar/HangarHud.h"

#include <algorithm>

#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/database/LanguageText.h"
#include "game/database/GameCurrency.h"
#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/state/DailyBonus.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/QuestManager.h"
#include "game/state/Reward.h"
#include "game/state/ShipUpgradeState.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/CraftShipWindow.h"
#include "game/ui/hangar/FullScreenWindow.h"
#include "game/ui/hangar/HangarHost.h"
#include "game/ui/hangar/InventoryScreen.h"
#include "game/ui/hangar/OptionsWindow.h"
#include "game/ui/hangar/PlayerLevelWidget.h"
#include "game/ui/hangar/PlayerStatsWindow.h"
#include "game/ui/hangar/QuestsMenu.h"
#include "game/ui/hangar/ShipUniformsWindow.h"
#include "game/ui/hangar/ShopScreen.h"
#include "game/ui/hangar/UpgradeShipWindow.h"
#include "game/ui/hangar/WaitForDailyGiftPopup.h"
#include "game/online/PlatformServices.h"
#include "tb/TBAnimation.h"
#include "tb/TBTextField.h"
#include "tb/TBWidgetsAnimationManager.h"
#include "tb/TBWindow.h"

namespace zorva {

namespace {

constexpr int kOpenedFromHangar = 1;

// Recognizes a screen by the class name the toolkit reports, so renaming a class means changing
// the string passed here too. A null widget matches nothing.
bool isClassNamed(const tb::TBWidget* widget, const char* name) {
    return widget != nullptr && tb::TBStr(widget->GetClassName()).Equals(name);
}

} // namespace

HangarHud::HangarHud(HangarHost* hangar) : scene(hangar) {
    ui::loadLayout(this, kLayout);
    utils::reportMissingIds(this, "hangar", kLayout,
                            {"layout_player_level", "txt_soft_curr_count", "soft_currency_container", "btn_add_soft_currency",
                             "btn_close_fullscreen_wnd", "btn_hud_settings", "btn_quests", "btn_ships", "btn_inventory",
                             "btn_shop", "btn_play", "btn_gift", "bottom_panel", "hud_top_bgr", "hud_bottom_bgr"},
                            "the HUD goes without");
    // The size and the parent are set before the children are laid out, because the layout below
    // depends on the HUD's final rectangle.
    SetRect(tb::TBRect(0, 0, ui::screenWidth(), ui::screenHeight()));
    if (tb::TBWidget* root = ui::guiRoot()) {
        root->SetAxis(tb::AXIS_Y);
        root->AddChild(this);
    }
    // Added before layOutChildren so that the level widget takes part in that layout.
    if (tb::TBWidget* level = utils::childById(this, "layout_player_level")) level->AddChild(new PlayerLevelWidget(*this));
    utils::layOutChildren(this);
    // The gift hangs right under the top bar: its column starts there, so
    // that nothing of it lies over the bar's buttons and takes their taps.
    if (tb::TBWidget* gift = utils::childById(this, "layout_gift")) {
        if (const tb::TBWidget* top = utils::childById(this, "hud_top_bgr")) {
            const tb::TBRect at = gift->GetRect();
            // Needs the rectangles laid out above. With a top bar at y 0 and 90 high, a gift
            // column at y 40 moves down to 90, while one at y 120 stays. The width and height are
            // kept, so a moved column also ends lower.
            gift->SetRect(tb::TBRect(at.x, std::max(at.y, top->GetRect().y + top->GetRect().h), at.w, at.h));
        }
    }
    softCurrencyText = utils::childById(this, "txt_soft_curr_count");
    if (auto* field = tb::TBSafeCast<tb::TBTextField>(softCurrencyText)) field->SetTextAlign(tb::TB_TEXT_ALIGN_CENTER);
    closeButton = utils::childById(this, "btn_close_fullscreen_wnd");
    settingsButton = utils::childById(this, "btn_hud_settings");
    questsButton = utils::childById(this, "btn_quests");
    shipsButton = utils::childById(this, "btn_ships");
    inventoryButton = utils::childById(this, "btn_inventory");
    softCurrencyContainer = utils::childById(this, "soft_currency_container");
    refreshSoftCurrency();
    refreshQuestsBadge(questsButton);
    refreshShipsBadge();
    refreshInventoryBadge();
    m_simpleEventSubscription = ui::subscribe(this, &HangarHud::onSimpleEvent);
    m_boughtShipSubscription = ui::subscribe(this, &HangarHud::onPlayerBoughtShip);
    m_poppedSubscription = ui::subscribe(this, &HangarHud::onFullScreenWindowPopped);
    m_shownSubscription = ui::subscribe(this, &HangarHud::onFullScreenWindowShown);
    m_craftedSubscription = ui::subscribe(this, &HangarHud::onPlayerCraftedShip);
    // Outside the free-to-play edition the button's whole parent is hidden and takes no room, not
    // just the button.
    if (!platform::isF2P()) {
        tb::TBWidget* add = utils::childById(ui::guiRoot(), "btn_add_soft_currency");
        if (add != nullptr && add->GetParent() != nullptr) add->GetParent()->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
    }
    tb::TBWidgetListener::AddGlobalListener(this);
    // Cleared directly, without focus callbacks, so that the search below starts afresh and takes
    // the first widget in the HUD that accepts the focus. The focus highlight is turned on only if
    // one did.
    tb::TBWidget::focused_widget = nullptr;
    if (SetFocusRecursive(tb::WIDGET_FOCUS_REASON_UNKNOWN)) tb::TBWidget::SetAutoFocusState(true);
    giftButton = utils::childById(this, "btn_gift");
}

// Events and listener callbacks are cut off here, before the members and the base class's stack
// are torn down, so that none of them reaches a HUD that is half gone.
HangarHud::~HangarHud() {
    m_simpleEventSubscription = {};
    m_boughtShipSubscription = {};
    m_poppedSubscription = {};
    m_shownSubscription = {};
    m_craftedSubscription = {};
    tb::TBWidgetListener::RemoveGlobalListener(this);
    previousFocus.Set(nullptr);
    lastHudFocus.Set(nullptr);
}

void HangarHud::refreshSoftCurrency() {
    const GameState* state = ui::gameState();
    if (softCurrencyText == nullptr || state == nullptr) return;
    const std::int64_t held = state->getCurrency(CurrencyKind::SOFT).amount;
    // Credits of a gift still being shown are held back from the counter. With 1,500 held and 500
    // uncollected it reads 1,000. If only 300 are held, the smaller value is subtracted and it
    // reads 0 instead of a negative number.
    softCurrencyText->SetText(formatThousands(held - std::min(uncollectedGift, held)).c_str());
}

// The badge stands for three things: new ordinary items, new unique items, or an equipped one that
// can be upgraded. Without a state or an inventory it is cleared.
void HangarHud::refreshInventoryBadge() {
    if (inventoryButton == nullptr) return;
    const GameState* state = ui::gameState();
    const PlayerInventory* items = state != nullptr ? state->m_playerInventory.get() : nullptr;
    utils::setBadge(inventoryButton, "btn_inventory",
                    items != nullptr && (!items->m_newOtherItems.empty() || !items->m_newUniqueItems.empty() ||
                                         items->canUpgradeAnyEquipped()));
}

void HangarHud::refreshShipsBadge() {
    if (shipsButton == nullptr) return;
    const GameState* state = ui::gameState();
    // Looks at the current ship only; an affordable upgrade of another owned ship does not light
    // the badge.
    const ShipUpgradeState* upgrades = state != nullptr ? state->getShipUpgradeState(state->getPlayerShip()) : nullptr;
    utils::setBadge(shipsButton, "btn_ships", upgrades != nullptr && upgrades->canAffordAnyUpgrade());
}

// Returns true for a click it has dealt with, even if nothing could be opened, and false to let
// the event travel on. The target is known to be non-null here, so a button missing from the
// layout, kept as a null pointer, cannot match it.
bool HangarHud::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type != tb::EVENT_TYPE_CLICK || ev.target == nullptr) return false;
    tb::TBWidget* target = ev.target;
    const tb::TBID id = target->GetID();
    // A click on anything inside the currency counter opens the store, not just one on its add
    // button.
    if (utils::liesIn(target, softCurrencyContainer)) {
        showCurrencyStoreWindow();
        return true;
    }
    if (target == closeButton) {
        handleBackButtonPressed();
        return true;
    }
    if (target == shipsButton) {
        if (tb::TBWidget* bottom = utils::childById(this, "bottom_panel")) {
            utils::fadeOutWidget(bottom, false, 400.0);
            // Disabled at once rather than when the fade ends, so that the fading buttons take no
            // further clicks.
            bottom->SetState(tb::WIDGET_STATE_DISABLED, true);
        }
        if (scene != nullptr) scene->openShipsView();
        return true;
    }
    if (id == tb::TBID("btn_shop")) {
        const GameDatabase* database = ui::database();
        // The check comes before the screen is created, so a second click while a shop is stacked
        // neither builds nor pushes another. The catalog must exist as well, since the screen is
        // filled from its items.
        if (database != nullptr && database->getGoodsCatalog() != nullptr && noWindowOfType(tb::GetTypeId<ShopScreen>())) {
            grelt::World* world = scene != nullptr ? scene->getWorld() : nullptr;
            pushFullScreenWindow(new ShopScreen(database->getGoodsCatalog()->getShopItems(), world), true);
        }
        return true;
    }
    if (id == tb::TBID("btn_play")) {
        if (scene != nullptr) scene->leaveForGalaxyMap();
        return true;
    }
    if (target == settingsButton) {
        // The callback enters the hangar scene again, which builds the interface anew. It captures
        // nothing and looks up the flow when it runs, so it does not depend on this HUD still
        // being there.
        OptionsWindow::openApplyingLanguage(kOpenedFromHangar, [] {
            if (GameFlow* flow = services().flow) flow->gotoScene(HANGAR, nullptr);
        });
        return true;
    }
    if (target == inventoryButton && inventoryButton != nullptr) {
        if (noWindowOfType(tb::GetTypeId<InventoryScreen>())) pushFullScreenWindow(new InventoryScreen(this), true);
        return true;
    }
    if (target == questsButton) {
        if (noWindowOfType(tb::GetTypeId<QuestsMenu>())) pushFullScreenWindow(new QuestsMenu(), true);
        return true;
    }
    if (target == giftButton && giftButton != nullptr) {
        claimDailyGift();
        return true;
    }
    return false;
}

void HangarHud::claimDailyGift() {
    GameState* state = ui::gameState();
    if (state == nullptr) return;
    DailyBonusResult result;
    const TransactionOutcome outcome = Reward::dailyGift(*state, result);
    // Checked before the status: when the claim could not be saved, the player is told so and
    // nothing is shown as granted.
    if (outcome == TransactionOutcome::NotSaved) {
        utils::tellIfNotSaved(outcome);
        return;
    }
    switch (result.status) {
    case DailyBonusResult::NO_SERVER_TIME:
        InformationPopup::createInfoWithKey(tb::TBID("CHECK_CONNECTION"));
        break;
    case DailyBonusResult::NOT_YET:
        new WaitForDailyGiftPopup(result);
        break;
    case DailyBonusResult::GRANTED: {
        // The gift is the player's at the claim, saved with its time stamp:
        // a hangar that ends during the show, or a game killed then, keeps
        // it. The show only displays it, and the counter shows its credits
        // once they are collected.
        DailyRewardData reward;
        if (!result.item.empty() && result.itemCount > 0) reward.m_items.addItem(result.item, result.itemCount);
        reward.m_softCurrency = result.currency.amount;
        // Without a scene no show would ever end and call giftCollected, so this leaves before any
        // credits are held back from the counter.
        if (scene == nullptr) break;
        // A negative amount counts as 0; otherwise the subtraction in refreshSoftCurrency would
        // add to the counter.
        uncollectedGift = std::max<std::int64_t>(reward.m_softCurrency, 0);
        refreshSoftCurrency();
        // The show may end after the HUD has been deleted. The safe pointer is then null and the
        // callback does nothing, which a captured this could not guarantee.
        scene->showLootBoxAnimation(reward, [hud = tb::TBWidgetSafePointer(this)] {
            if (auto* self = tb::TBSafeCast<HangarHud>(hud.Get())) self->giftCollected();
        });
        break;
    }
    default:
        break;
    }
}

void HangarHud::giftCollected() {
    uncollectedGift = 0;
    refreshSoftCurrency();
}

// Whether the gift is available can change merely because time passes, so it is polled here. The
// badge is touched only when the answer differs from the one last shown.
void HangarHud::OnProcess() {
    tb::TBWidget::OnProcess();
    const GameState* state = ui::gameState();
    const bool ready = state != nullptr && state->m_dailyBonus != nullptr && state->m_dailyBonus->isAvailable();
    if (ready == giftReadyShown || giftButton == nullptr) return;
    giftReadyShown = ready;
    // The badge sits on the gift button's corner as on any other; moved a
    // second half-badge up and out it lay over the top bar's close button.
    utils::setBadge(giftButton, "btn_gift", ready);
}

// Goes back one step: the ships view or the top screen first, and with an empty stack the question
// about leaving for the main menu. Returns false only while the whole GUI is disabled, so that the
// caller can pass the key on.
bool HangarHud::handleBackButtonPressed() {
    const tb::TBWidget* root = ui::guiRoot();
    if (root != nullptr && root->GetDisabled()) return false;
    if (!isStackEmpty()) {
        if (stack.back().window == shipsView && shipsView != nullptr) {
            // The ships view is closed through the scene, not popped here, because a step back may
            // only leave the ship preview and because the scene opened the view.
            closeShipsView();
        } else {
            popFullScreenWindow();
        }
        return true;
    }
    InformationPopup* popup = InformationPopup::createConfirmationWithKey(tb::TBID("SURE_WANT_TO_EXIT_MAIN_MENU"));
    if (popup != nullptr && scene != nullptr) {
        // Captures the host and not the HUD, so the scene has to outlive the popup.
        popup->onOk = [host = scene] { host->leaveForMainMenu(); };
    }
    return true;
}

// Slides the bars in from outside the screen to where they now stand, so it must be called after
// the layout is final. A widget missing from the layout is skipped.
void HangarHud::playIntroAnimation(bool withTopBar) {
    struct Slide {
        const char* id;
        double ms;
    };
    const int height = ui::screenHeight();
    auto slide = [this](const Slide& s, int startY, tb::ANIMATION_CURVE curve) {
        tb::TBWidget* widget = utils::childById(this, s.id);
        if (widget == nullptr) return;
        const tb::TBRect to = widget->GetRect();
        const tb::TBRect from(to.x, startY, to.w, to.h);
        // Moved to the start at once, so that the widget is not drawn at its destination before
        // the animation's first step.
        widget->SetRect(from);
        tb::TBAnimationManager::StartAnimation(new tb::TBWidgetAnimationRect(widget, from, to), curve, s.ms);
    };
    // These start together at the screen's height, and each takes 100 ms longer than the one
    // before, so they arrive one after another from 400 to 800 ms.
    for (const Slide& s : {Slide{"hud_bottom_bgr", 400}, Slide{"btn_shop", 500}, Slide{"btn_inventory", 600},
                           Slide{"btn_ships", 700}, Slide{"btn_play", 800}}) {
        slide(s, height, tb::ANIMATION_CURVE_SLOW_DOWN);
    }
    if (!withTopBar) return;
    const tb::TBWidget* top = utils::childById(this, "hud_top_bgr");
    const int topHeight = top != nullptr ? top->GetRect().h : 0;
    for (const Slide& s : {Slide{"hud_top_bgr", 600}, Slide{"soft_currency_container", 800}, Slide{"btn_quests", 1000},
                           Slide{"btn_hud_settings", 1200}}) {
        // Starts one bar height above the top: with a bar 90 high, each widget begins at y -90.
        // Without the bar the height is 0 and they begin at y 0.
        slide(s, -topHeight, tb::ANIMATION_CURVE_BEZIER);
    }
}

void HangarHud::restoreFocus() {
    bool focused = false;
    if (tb::TBWidget* last = lastHudFocus.Get()) focused = last->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
    // The last focused control may be gone or refuse the focus; then the first one in the HUD that
    // accepts it is used.
    if (!focused) focused = SetFocusRecursive(tb::WIDGET_FOCUS_REASON_NAVIGATION);
    if (focused) tb::TBWidget::SetAutoFocusState(true);
}

void HangarHud::pushFullScreenWindow(FullScreenWindow* window, bool showBackground) {
    if (!isClassNamed(window, "ShipsView")) {
        HangarTopHudCommon::pushFullScreenWindow(window, showBackground);
        return;
    }
    // Known once it is stacked: one that did not open (one of its class
    // was there, or memory ran out on its way) is gone.
    try {
        HangarTopHudCommon::pushFullScreenWindow(window, showBackground);
    } catch (...) {
        // The push can throw after the window was stacked. It must be remembered then too, or the
        // back button would pop it without telling the scene. The pointer is only compared, never
        // followed, since the window may already be deleted.
        if (getTopWindow() == window) shipsView = window;
        throw;
    }
    if (getTopWindow() == window) shipsView = window;
}

FullScreenWindow* HangarHud::popFullScreenWindow() {
    FullScreenWindow* popped = HangarTopHudCommon::popFullScreenWindow();
    if (popped != nullptr) {
        // Forgotten as soon as it is popped, so that a later screen is not mistaken for the ships
        // view by the back button.
        if (popped == shipsView) shipsView = nullptr;
        // The HUD takes the focus only when the last screen has gone; while one remains beneath,
        // its own onShow brings the focus back to it.
        if (isStackEmpty() && lastHudFocus.Get() != nullptr) lastHudFocus.Get()->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
    }
    // Refreshed after every pop, because a closed screen may have bought upgrades or fitted
    // weapons.
    refreshShipsBadge();
    refreshInventoryBadge();
    return popped;
}

void HangarHud::onSimpleEvent(const events::SimpleEvent& event) {
    namespace se = events::simple_event;
    switch (event.id) {
    case se::CURRENCY_CHANGED:
        refreshSoftCurrency();
        // What the player holds decides whether an upgrade is affordable, so the ships badge
        // follows the currency as well.
        refreshShipsBadge();
        break;
    case se::WEAPON_UPGRADED:
    case se::ITEMS_ADDED:
    case se::ITEM_SEEN: refreshInventoryBadge(); break;
    case se::QUEST_CLAIMED:
    case se::QUEST_PROGRESS: refreshQuestsBadge(questsButton); break;
    default: break;
    }
}

void HangarHud::onPlayerBoughtShip(const events::PlayerBoughtShip&) { refreshShipsBadge(); }

void HangarHud::onPlayerCraftedShip(const events::PlayerCraftedShip&) {
    // The type check keeps some other screen from being popped when the craft window is not on
    // top.
    if (tb::TBSafeCast<CraftShipWindow>(getTopWindow()) != nullptr) popFullScreenWindow();
    closeShipsView();
}

void HangarHud::browseShips(int step) {
    if (scene != nullptr) scene->browseShips(step);
}

void HangarHud::showShipPreview() {
    if (scene != nullptr) scene->showShipPreview();
}

void HangarHud::closeShipsView() {
    if (scene != nullptr) scene->closeShipsView();
}

void HangarHud::openShipUpgrade() {
    const GameState* state = ui::gameState();
    if (!noWindowOfType(tb::GetTypeId<UpgradeShipWindow>()) || state == nullptr) return;
    // Pushed first: the host expects the close-up screen to be on the stack already when
    // showCloseUp is called.
    pushFullScreenWindow(new UpgradeShipWindow(state->getPlayerShip()), false);
    if (scene != nullptr) scene->showCloseUp(HangarCloseUp::UPGRADE);
}

void HangarHud::openShipUniforms() {
    const GameState* state = ui::gameState();
    if (!noWindowOfType(tb::GetTypeId<ShipUniformsWindow>()) || state == nullptr) return;
    auto* uniforms = new ShipUniformsWindow(state->getPlayerShip(), 1);
    // The HUD holds its stacked screens: it is there when the purchase ends.
    uniforms->onPurchased = [this] { popFullScreenWindow(); };
    pushFullScreenWindow(uniforms, false);
    if (scene != nullptr) scene->showCloseUp(HangarCloseUp::UNIFORMS);
}

void HangarHud::openShipCraft(grelt::Id ship) {
    if (noWindowOfType(tb::GetTypeId<CraftShipWindow>())) pushFullScreenWindow(new CraftShipWindow(ship), true);
}

// Besides bringing the gift button back, this reminds the player to equip what was bought once the
// shop closes. The flag limits it to visits with a purchase.
void HangarHud::onFullScreenWindowPopped(const events::UiFullScreenWindowPopped& event) {
    if (stackSize() <= 1) utils::setVisible(giftButton, true);
    if (!isClassNamed(event.window, "ShopScreen")) return;
    GameState* state = ui::gameState();
    if (state == nullptr || !state->m_itemBoughtSinceReminder) return;
    state->m_itemBoughtSinceReminder = false;
    ++state->m_equipReminderCount;
    // The counter was raised just above, so the first two such visits (counts 1 and 2) show the
    // notification and the third does not. Visits with a game controller attached use up the count
    // without showing it.
    if (!ui::hasGameControllers() && state->m_equipReminderCount <= 2) {
        HudNotification::create(tb::TBID("hangar_notification_dont_forget_equip"), 0);
    }
}

void HangarHud::onFullScreenWindowShown(const events::UiFullScreenWindowShown&) { utils::setVisible(giftButton, false); }

// Sees each event before its target does, so Escape works wherever the focus is. Releases inside a
// toolkit window are left to that window, and returning true ends the event here.
bool HangarHud::OnWidgetInvokeEvent(tb::TBWidget* /*widget*/, const tb::TBWidgetEvent& ev) {
    if (ev.type != tb::EVENT_TYPE_KEY_UP || ev.special_key != tb::TB_KEY_ESC) return false;
    if (tb::TBSafeCast<tb::TBWindow>(ev.target) != nullptr || utils::insideWindow(ev.target)) return false;
    return handleBackButtonPressed();
}

bool HangarHud::OnWidgetDying(tb::TBWidget* widget) {
    // The HUD takes the focus back only when the closing window was the last
    // one over it: one that opens another as it goes (the options' Save
    // game) leaves the focus, and Escape, to that one.
    if (tb::TBSafeCast<tb::TBWindow>(widget) != nullptr && isStackEmpty() && lastHudFocus.Get() != nullptr &&
        utils::topWindow(ui::guiRoot()) == nullptr) {
        lastHudFocus.Get()->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
    }
    return false;
}

// Relies on the loss being reported before the gain: the widget losing the focus is stored first,
// and the gain that follows compares the new widget with it.
void HangarHud::OnWidgetFocusChanged(tb::TBWidget* widget, bool focused) {
    if (widget != nullptr && focused && utils::liesIn(widget, this)) lastHudFocus.Set(widget);
    if (!focused) {
        previousFocus.Set(widget);
        return;
    }
    if (widget != nullptr && previousFocus.Get() != nullptr) redirectFocus(widget);
}

void HangarHud::redirectFocus(tb::TBWidget* now) {
    // Focus moving by direction between the bars would land on buttons a
    // player does not mean; these rows send it where the layout suggests.
    struct Row {
        std::initializer_list<const char*> now;
        std::initializer_list<const char*> before;
        const char* to;
        const char* otherwise;
    };
    static const Row kRows[] = {
        {{"btn_close_fullscreen_wnd"}, {"btn_quests", "btn_add_soft_currency"}, "player_level_stats_info", nullptr},
        {{"btn_shop"}, {"btn_play"}, "btn_ships", nullptr},
        {{"btn_gift"}, {"btn_add_soft_currency", "btn_quests", "btn_hud_settings"}, "btn_play", nullptr},
        {{"btn_gift"}, {"btn_google_sign_in"}, "btn_play", nullptr},
        {{"btn_gift"}, {"btn_play"}, "btn_google_sign_in", "btn_hud_settings"},
        {{"btn_close_fullscreen_wnd"}, {"btn_google_sign_in"}, "btn_hud_settings", nullptr},
        {{"btn_shop", "btn_ships", "btn_inventory"}, {"btn_play"}, "btn_ships", nullptr},
        {{"btn_google_sign_in"}, {"btn_close_fullscreen_wnd", "player_level_stats_info"}, "btn_gift", nullptr},
    };
    const tb::TBID nowId = now->GetID();
    // The caller has checked that the previous widget still exists; this must not be called
    // without it.
    const tb::TBID beforeId = previousFocus.Get()->GetID();
    auto listed = [](std::initializer_list<const char*> ids, const tb::TBID& id) {
        for (const char* candidate : ids) {
            if (tb::TBID(candidate) == id) return true;
        }
        return false;
    };
    // Refuses a target that is missing, hidden, disabled or not focusable; the focus then stays
    // where the toolkit put it. A null id, as in rows without a second choice, also gives false.
    auto moveTo = [this](const char* id) {
        tb::TBWidget* target = id != nullptr ? utils::childById(this, id) : nullptr;
        if (target == nullptr || !target->GetIsFocusable() || target->GetDisabled() ||
            target->GetVisibility() != tb::WIDGET_VISIBILITY_VISIBLE) {
            return false;
        }
        // Set without callbacks: the move itself is not a new focus change.
        tb::TBWidget::focused_widget = target;
        tb::TBWidget::SetAutoFocusState(true);
        return true;
    };
    // Both ids were read beforehand, so a move does not change which later rows match, and the
    // loop does not stop at the first match. Going from btn_play to btn_shop matches two rows,
    // both leading to btn_ships; rows sharing a pair should agree on the target. Going from
    // btn_play to btn_gift tries btn_google_sign_in, then btn_hud_settings.
    for (const Row& row : kRows) {
        if (!listed(row.now, nowId) || !listed(row.before, beforeId)) continue;
        if (!moveTo(row.to)) moveTo(row.otherwise);
    }
}

} // namespace zorva
