/*
 * Shows one ship at a time in the hangar and turns its buttons into actions. showShip draws a ship
 * and remembers it with its place in the list; click handlers and event handlers work from that
 * memory. Browsing, closing and opening other screens are asked of the host, which answers a
 * browse by having showShip called again. Pointer presses on the bare areas become swipes or open
 * the preview. setPreviewMode fades the HUD and this view, and the end of the HUD's fade puts the
 * preview's label and close button on the GUI root.
 */
#include "game/ui/hangar/ShipsView.h"

#include <cmath>
#include <memory>
#include <string>

#include "game/app/Events.h"
#include "game/app/GameFlow.h"
#include "game/database/GameDatabase.h"
#include "game/database/LanguageText.h"
#include "game/database/PlayerShipDescription.h"
#include "game/online/PlatformServices.h"
#include "game/state/Fitting.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/PlayerLevel.h"
#include "game/state/ShipUpgradeState.h"
#include "game/ui/common/CurrencyDisplay.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/common/NotEnoughMoneyWindow.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/ShipScreens.h"
#include "game/ui/hangar/BuyShipDialog.h"
#include "game/ui/hangar/SellShipDialog.h"
#include "game/ui/hangar/ShipInfoWindow.h"
#include "tb/TBButton.h"
#include "tb/TBFont.h"
#include "tb/TBTextField.h"
#include "tb/TBWidgetSafePointer.h"
#include "tb/TBWidgetsAnimationManager.h"

namespace zorva {

using ship_screens::lng;

namespace {

constexpr const char* kLayout = "data/gui/hangar/hud_bottom_ships.tb.txt";
const tb::TBID kBuy("btn_buy_ship");
const tb::TBID kSell("btn_sell_ship");
const tb::TBID kInfo("btn_ship_info");
const tb::TBID kPrev("btn_prev_ship");
const tb::TBID kNext("btn_next_ship");
const tb::TBID kPreviewLabel("preview_label");
const tb::TBID kClosePreview("btn_close_ships_preview");
const tb::TBID kHudMain("layout_hud_main");
// The sell button's values: sell this ship; buy the uniform.
constexpr int kSellValue = 1;
constexpr int kUniformValue = 2;

void setVisible(tb::TBWidget* widget, tb::WIDGET_VISIBILITY visibility) {
    if (widget != nullptr) widget->SetVisibility(visibility);
}

// The button of preview mode that brings the hangar back. It lies on the
// GUI root, outside the view, and goes with the preview.
class CloseShipsPreviewButton : public tb::TBButton {
public:
    TBOBJECT_SUBCLASS(CloseShipsPreviewButton, tb::TBButton);
    explicit CloseShipsPreviewButton(ShipsViewHost& host) : m_host(host) {}
    bool OnEvent(const tb::TBWidgetEvent& ev) override {
        if (ev.type == tb::EVENT_TYPE_CLICK && ev.target == this) {
            // If the host answers by ending the preview, setPreviewMode deletes this very button,
            // so nothing of it is touched after the call.
            m_host.closeShipsView();
            return true;
        }
        return tb::TBButton::OnEvent(ev);
    }

private:
    ShipsViewHost& m_host;
};

// RemoveChild only unlinks a widget, so the delete must follow. An id that is not found is fine:
// setPreviewMode calls this without knowing whether the widgets were ever made.
void removeFromRoot(const tb::TBID& id) {
    tb::TBWidget* root = ui::guiRoot();
    if (root == nullptr) return;
    if (tb::TBWidget* widget = root->GetWidgetByID(id)) {
        widget->GetParent()->RemoveChild(widget);
        delete widget;
    }
}

} // namespace

// The widget pointers are looked up before showShip, which uses them. The first ship is drawn as
// the start of a list with more to come: no previous arrow, but a next one.
ShipsView::ShipsView(grelt::Id firstShip, ShipsViewHost& host) : m_host(host) {
    ui::loadLayout(this, kLayout);
    m_prevButton = GetWidgetByID(kPrev);
    m_nextButton = GetWidgetByID(kNext);
    m_caption = GetWidgetByID(tb::TBID("txt_your_ship"));
    m_priceIcon = GetWidgetByID(tb::TBID("icon_price"));
    m_simpleEvents = subscribe(this, &ShipsView::onSimpleEvent);
    m_boughtShips = subscribe(this, &ShipsView::onPlayerBoughtShip);
    m_poppedWindows = subscribe(this, &ShipsView::onFullScreenWindowPopped);
    showShip(firstShip, true, false);
    focusBuyButton();
}

ShipsView::~ShipsView() {
    m_simpleEvents = {};
    m_boughtShips = {};
    m_poppedWindows = {};
    // The fade belongs to the HUD and can outlast this view; still listed as its listener, the
    // view would be called after its deletion.
    if (m_hudFade != nullptr) m_hudFade->RemoveListener(this);
}

// Draws the ship in one of three states: flown now, owned, or not owned. An empty or unknown ship,
// or a missing game state, returns before anything is changed, so the previous ship stays on
// screen and remembered.
void ShipsView::showShip(grelt::Id ship, bool isFirst, bool isLast) {
    if (ship.empty()) return;
    const GameDatabase* database = ui::database();
    const PlayerShipDescription* description = database != nullptr ? database->getPlayerShip(ship) : nullptr;
    const GameState* state = ui::gameState();
    if (description == nullptr || state == nullptr) return;

    // Invisible, not gone: the button keeps its room in the layout.
    if (platform::isTvDevice()) setVisible(GetWidgetByID(kInfo), tb::WIDGET_VISIBILITY_INVISIBLE);
    if (tb::TBWidget* tier = GetWidgetByID(tb::TBID("txt_tier"))) {
        tier->SetText(formatText("%s %d", {lng("TIER"), std::to_string(description->m_tier)}).c_str());
        if (tier->GetParent() != nullptr) tier->GetParent()->InvalidateLayout();
    }
    if (tb::TBWidget* name = GetWidgetByID(tb::TBID("txt_ship_id"))) name->SetText(translate(ship.getId()).c_str());

    tb::TBWidget* locked = GetWidgetByID(tb::TBID("txt_locked"));
    tb::TBWidget* buy = GetWidgetByID(kBuy);
    tb::TBWidget* sell = GetWidgetByID(kSell);
    tb::TBWidget* padding = buy != nullptr ? buy->GetWidgetByID(tb::TBID("hack_padding")) : nullptr;
    // The same widgets serve ship after ship, so what an earlier ship may have switched on is
    // cleared before the branches below set their own.
    setVisible(locked, tb::WIDGET_VISIBILITY_GONE);
    setVisible(padding, tb::WIDGET_VISIBILITY_GONE);
    utils::setNotificationIcon(buy, false);
    // The value tells onSellClicked what the button means at the moment. Zero means nothing, so a
    // button that gets no role below does nothing if pressed.
    if (sell != nullptr) sell->SetValue(0);

    const bool owned = state->hasShip(ship);
    const bool current = state->getPlayerShip() == ship;
    auto caption = [this](const char* key) {
        if (m_caption == nullptr) return;
        m_caption->SetText(lng(key).c_str());
        m_caption->SetSkinBg(tb::TBID("HighlightedText"));
    };
    auto button = [](tb::TBWidget* widget, const char* key, const char* skin) {
        if (widget == nullptr) return;
        widget->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
        widget->SetText(lng(key).c_str());
        widget->SetSkinBg(tb::TBID(skin));
    };
    // Tested before ownership, so that the flown ship offers its upgrades and not "USE", even
    // where hasShip holds for it too.
    if (current) {
        caption("YOUR_SHIP");
        setVisible(m_priceIcon, tb::WIDGET_VISIBILITY_GONE);
        button(buy, "UPGRADE", "UpgradeButtonDefault");
        setVisible(padding, tb::WIDGET_VISIBILITY_VISIBLE);
        const ShipUpgradeState* upgrades = state->getShipUpgradeState(ship);
        if (upgrades != nullptr && upgrades->canAffordAnyUpgrade()) utils::setNotificationIcon(buy, true);
        // Skin 0 is the ship without its uniform. Only then does the sell button become the
        // uniform button; once another skin is on, it leaves the layout.
        if (description->hasPirateSkin() && state->getShipSkin(ship) == 0) {
            button(sell, "UNIFORM", "ButtonUniform");
            sell->SetValue(kUniformValue);
        } else {
            setVisible(sell, tb::WIDGET_VISIBILITY_GONE);
        }
    } else if (owned) {
        caption("YOU_OWN_THIS_SHIP");
        setVisible(m_priceIcon, tb::WIDGET_VISIBILITY_GONE);
        button(buy, "USE", "ButtonHighlightedSmall");
        if (description->isSellable()) {
            button(sell, "SELL", "TBButtonSmall");
            sell->SetValue(kSellValue);
        } else {
            setVisible(sell, tb::WIDGET_VISIBILITY_GONE);
        }
    } else {
        // A craftable ship costs goods, so its caption stands where the price would be. For other
        // ships the caption widget itself carries the price.
        if (description->isCraftable()) {
            caption("EXCLUSIVE_SHIP");
            setVisible(m_priceIcon, tb::WIDGET_VISIBILITY_GONE);
        } else if (m_caption != nullptr) {
            setVisible(m_priceIcon, tb::WIDGET_VISIBILITY_VISIBLE);
            utils::setPriceLabelAffordable(m_caption, m_priceIcon, description->m_price);
        }
        setVisible(sell, tb::WIDGET_VISIBILITY_GONE);
        // A player without level data counts as level 1. With a required level of 5, level 4 sees
        // the locked text in place of the button and level 5 gets the button.
        const std::int32_t level = state->m_level ? state->m_level->getLevel() : 1;
        if (level < description->m_levelRequired) {
            setVisible(buy, tb::WIDGET_VISIBILITY_GONE);
            if (locked != nullptr) {
                locked->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
                locked->SetText(formatText(lng("LEVEL_REQUIRED"), {std::to_string(description->m_levelRequired)}).c_str());
            }
        } else {
            button(buy, description->isCraftable() ? "CRAFT" : "BUY", "ButtonHighlightedSmall");
        }
    }
    // The arrows turn invisible and are not removed, so the layout does not shift at either end of
    // the list.
    setVisible(m_prevButton, isFirst ? tb::WIDGET_VISIBILITY_INVISIBLE : tb::WIDGET_VISIBILITY_VISIBLE);
    setVisible(m_nextButton, isLast ? tb::WIDGET_VISIBILITY_INVISIBLE : tb::WIDGET_VISIBILITY_VISIBLE);
    // Stored last, once the ship is really drawn. The event handlers pass these three back to
    // showShip to redraw the same ship with the same arrows.
    m_shownShip = ship;
    m_isFirst = isFirst;
    m_isLast = isLast;
}

void ShipsView::focusBuyButton() {
    tb::TBWidget* buy = GetWidgetByID(kBuy);
    // The toolkit paints the focus only while its auto focus state is on, and pointer use turns
    // that off, so it is switched on once the focus has been taken.
    if (buy != nullptr && buy->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN)) tb::TBWidget::SetAutoFocusState(true);
}

// Decides from the game state and not from the button's label, in the order showShip uses: flown,
// owned, craftable, then for sale. The required level is not tested here; showShip enforces it by
// hiding the button, so both places must change together.
void ShipsView::onBuyClicked() {
    GameState* state = ui::gameState();
    const GameDatabase* database = ui::database();
    const PlayerShipDescription* description = database != nullptr ? database->getPlayerShip(m_shownShip) : nullptr;
    if (state == nullptr || description == nullptr) return;
    if (state->getPlayerShip() == m_shownShip) {
        m_host.openShipUpgrade();
    } else if (state->hasShip(m_shownShip)) {
        const TransactionOutcome outcome = Fitting::flyShip(*state, m_shownShip);
        utils::tellIfNotSaved(outcome);
        // Any other outcome keeps the view open on the same ship, so the player can try again.
        if (outcome == TransactionOutcome::Done) m_host.closeShipsView();
    } else if (description->isCraftable()) {
        m_host.openShipCraft(m_shownShip);
    } else if (state->canAfford(description->m_price)) {
        (new BuyShipDialog(m_shownShip))->onBuyCoins = openCurrencyStore;
    } else {
        new NotEnoughMoneyWindow(description->m_price, openCurrencyStore);
    }
}

void ShipsView::onSellClicked() {
    tb::TBWidget* sell = GetWidgetByID(kSell);
    const GameState* state = ui::gameState();
    if (sell == nullptr || state == nullptr) return;
    const int value = sell->GetValue();
    // The value dates from the last redraw, so the flown ship is ruled out once more before a sale
    // is offered.
    if (value == kSellValue && state->getPlayerShip() != m_shownShip) {
        // The view closes once the ship is sold; the dialog may outlive it.
        auto* dialog = new SellShipDialog(m_shownShip);
        // The safe pointer turns null when the view is deleted, so a sale after that asks nothing
        // of the host. Copies of the callback share the one pointer.
        dialog->onSold = [view = std::make_shared<tb::TBWidgetSafePointer>(this)] {
            if (auto* shown = static_cast<ShipsView*>(view->Get())) shown->m_host.closeShipsView();
        };
    } else if (value == kUniformValue) {
        m_host.openShipUniforms();
    }
}

bool ShipsView::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr) {
        const tb::TBID& id = ev.target->GetID();
        if (id == kBuy) {
            onBuyClicked();
            return true;
        }
        if (id == kSell) {
            onSellClicked();
            return true;
        }
        if (id == kInfo) {
            new ShipInfoWindow(m_shownShip);
            return true;
        }
        if (id == kPrev || id == kNext) {
            const bool previous = id == kPrev;
            // The previous ship is -1 and the next +1, the same steps a swipe uses.
            m_host.browseShips(previous ? -1 : 1);
            // The scene has shown the new ship through the HUD by now: at an
            // end of the list the arrow just pressed is gone, so the focus
            // moves on to the buttons beside it.
            const bool atEnd = previous ? m_isFirst : m_isLast;
            if (atEnd && tb::TBWidget::focused_widget != nullptr) {
                tb::TBWidget::focused_widget->MoveFocusDirectional(tb::AXIS_X, previous);
            }
            return true;
        }
    }
    // Whatever is not a click on one of the view's buttons may be part of a gesture; the result
    // tells the toolkit whether it was used up.
    return onGesture(ev);
}

// Tells a swipe from a tap over the view's bare areas. The press is recorded, the release is
// measured against it, and a plain click opens the preview. Most paths return false so that the
// toolkit goes on handling the event.
bool ShipsView::onGesture(const tb::TBWidgetEvent& ev) {
    if (m_previewMode || ev.target == nullptr) return false;
    const tb::TBID& id = ev.target->GetID();
    // Only these containers count as bare ground, so a press on a button inside them does not
    // start a swipe.
    if (id != tb::TBID("main_ships_view") && id != tb::TBID("buttons_layout") && id != tb::TBID("prev_btn_layout") &&
        id != tb::TBID("next_btn_layout")) {
        return false;
    }
    int x = ev.target_x;
    int y = ev.target_y;
    // Event positions are relative to the widget hit. Press and release may land on different
    // widgets, so both are turned into root coordinates before they are compared.
    ev.target->ConvertToRoot(x, y);
    if (ev.type == tb::EVENT_TYPE_POINTER_DOWN) {
        m_pointerDown = true;
        m_downX = static_cast<float>(x);
        m_downY = static_cast<float>(y);
        m_downSeconds = ui::frameClockSeconds();
        return false;
    }
    if (ev.type == tb::EVENT_TYPE_POINTER_UP) {
        // A release without a press of ours (it began elsewhere) is no swipe.
        if (!m_pointerDown) return false;
        m_pointerDown = false;
        // Distance is the straight line, while direction goes by x alone. From (500, 300) to (200,
        // 700) the distance is 500 and toRight is false; done in 0.25 seconds, that is a speed of
        // 2000 per second.
        const float distance = std::hypot(static_cast<float>(x) - m_downX, static_cast<float>(y) - m_downY);
        const double seconds = ui::frameClockSeconds() - m_downSeconds;
        // Press and release within one frame can give a time of zero; that counts as fast and
        // keeps the division from being reached.
        const bool fast = seconds <= 0.0 || distance / seconds > kSwipeMinSpeed;
        const bool toRight = static_cast<float>(x) > m_downX;
        m_downX = static_cast<float>(x);
        m_downY = static_cast<float>(y);
        if (distance > kSwipeMinDistance && fast) {
            // The ships follow the finger: dragging right brings in the previous one, dragging
            // left the next.
            m_host.browseShips(toRight ? -1 : 1);
            // Without this the release could still end as a click, which would open the preview on
            // top of the swipe.
            tb::TBWidget::CancelClick();
            return true;
        }
        return false;
    }
    if (ev.type == tb::EVENT_TYPE_CLICK) m_host.showShipPreview();
    return false;
}

// Enters or leaves the preview. Label and close button are removed in both directions, so calling
// it twice with the same value cannot leave two of them; on the way in they are made anew when the
// HUD's fade ends.
void ShipsView::setPreviewMode(bool on) {
    HudNotification::hide();
    removeFromRoot(kPreviewLabel);
    removeFromRoot(kClosePreview);
    m_previewMode = on;
    // The view must leave the old fade before m_hudFade is overwritten, because the destructor can
    // only unhook from the fade it still knows. This matters when the mode flips in the middle of
    // a fade.
    if (m_hudFade != nullptr) m_hudFade->RemoveListener(this);
    tb::TBWidget* root = ui::guiRoot();
    tb::TBWidget* hud = root != nullptr ? root->GetWidgetByID(kHudMain) : nullptr;
    m_hudFade = nullptr;
    // The HUD's bars lie beside its main layer: they go and come with it, or
    // the preview's label and close button would be drawn over them.
    tb::TBWidget* bars[] = {root != nullptr ? root->GetWidgetByID(tb::TBID("hud_top_bgr")) : nullptr,
                            root != nullptr ? root->GetWidgetByID(tb::TBID("layout_gift")) : nullptr};
    if (on) {
        // Of all these fades only the HUD's is kept, since its end is the signal to build the
        // preview's widgets.
        if (hud != nullptr) m_hudFade = utils::fadeOutWidget(hud, false, 400);
        for (tb::TBWidget* bar : bars) {
            if (bar != nullptr) utils::fadeOutWidget(bar, false, 400);
        }
        utils::fadeOutWidget(this, false, 400);
    } else {
        if (hud != nullptr) m_hudFade = utils::fadeInWidget(hud, 2, 200);
        for (tb::TBWidget* bar : bars) {
            if (bar != nullptr) utils::fadeInWidget(bar, 2, 200);
        }
        utils::fadeInWidget(this, 2, 200);
    }
    if (m_hudFade != nullptr) m_hudFade->AddListener(this);
}

// Ends the tracked HUD fade and, in preview mode, builds the close button and the label. An
// aborted fade is treated like a finished one.
void ShipsView::OnAnimationStop(tb::TBAnimationObject* animation, bool aborted) {
    (void)aborted;
    // Cleared before the mode is looked at, so a fade back in also leaves no pointer to a finished
    // animation behind.
    if (animation == nullptr || animation != m_hudFade) return;
    m_hudFade->RemoveListener(this);
    m_hudFade = nullptr;
    if (!m_previewMode) return;
    tb::TBWidget* root = ui::guiRoot();
    if (root == nullptr) return;

    auto* close = new CloseShipsPreviewButton(m_host);
    close->SetSkinBg(tb::TBID("CloseButtonBig"));
    close->SetID(kClosePreview);
    close->SetGravity(tb::WIDGET_GRAVITY_RIGHT | tb::WIDGET_GRAVITY_TOP);
    root->AddChild(close);
    const tb::PreferredSize closeSize = close->GetPreferredSize();
    // Placed against the right edge with a margin: with a root 1280 wide, a button 60 wide and a
    // margin of 10, x is 1210.
    close->SetRect(tb::TBRect(root->GetRect().w - closeSize.pref_w - ui::dp(10), ui::dp(10), closeSize.pref_w,
                              closeSize.pref_h));

    auto* label = new tb::TBTextField();
    label->SetText(lng("PREVIEW_MODE").c_str());
    label->SetID(kPreviewLabel);
    label->SetSkinBg(tb::TBID("PreviewLabel"));
    label->SetGravity(tb::WIDGET_GRAVITY_LEFT | tb::WIDGET_GRAVITY_TOP);
    // The font is set before the preferred size is read below, so the label is measured with the
    // size it is drawn in.
    tb::TBFontDescription font = label->GetFontDescription();
    font.SetSize(ui::dp(26));
    label->SetFontDescription(font);
    root->AddChild(label);
    const tb::PreferredSize labelSize = label->GetPreferredSize();
    const tb::TBRect target(ui::dp(10), ui::dp(20), labelSize.pref_w, labelSize.pref_h);
    label->SetRect(target);
    // The label slides in from one full width to the left of its place: with a target x of 10 and
    // a width of 200 it starts at -190. The toolkit's animation manager owns the animation object.
    tb::TBAnimationManager::StartAnimation(
        new tb::TBWidgetAnimationRect(label, tb::TBRect(target.x - target.w, target.y, target.w, target.h), target),
        tb::ANIMATION_CURVE_SLOW_DOWN, 400);
}

void ShipsView::onSimpleEvent(const events::SimpleEvent& event) {
    // Money decides how the price is shown and whether the upgrade badge appears, so a change
    // redraws the ship in place.
    if (event.id == events::simple_event::CURRENCY_CHANGED) showShip(m_shownShip, m_isFirst, m_isLast);
}

// The host is asked to close whichever ship was bought; the event's own data is not read.
void ShipsView::onPlayerBoughtShip(const events::PlayerBoughtShip&) { m_host.closeShipsView(); }

// The window that lay on top may have changed what this ship offers, such as its uniform or
// upgrades, so the ship is redrawn before the focus returns to its main button.
void ShipsView::onFullScreenWindowPopped(const events::UiFullScreenWindowPopped&) {
    showShip(m_shownShip, m_isFirst, m_isLast);
    focusBuyButton();
}

} // namespace zorva
