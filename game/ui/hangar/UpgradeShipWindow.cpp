/*
 * Shows a ship's upgrade kinds and the parameters each one changes, and buys the next level.
 * Selecting a kind button, by click or focus, runs selectKind, which redraws stars, pictures,
 * parameter panels and price from the ship's upgrade state. The upgrade button asks for
 * confirmation, after which upgrade makes the purchase and forces the same selection to be drawn
 * again. Changes of currency refresh the price and the buttons. Game state, upgrade state and ship
 * description are looked up on each use and may be null, while the window keeps only the ship's id
 * and the selected kind.
 */
#include "game/ui/hangar/UpgradeShipWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/app/Events.h"
#include "game/app/GameFlow.h"
#include "game/app/GameSounds.h"
#include "game/database/GameDatabase.h"
#include "game/database/LanguageText.h"
#include "game/database/PlayerShipDescription.h"
#include "game/online/ServerAccessor.h"
#include "game/state/GameState.h"
#include "game/state/Purchase.h"
#include "game/state/ShipUpgradeState.h"
#include "game/ui/common/CurrencyDisplay.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/NotEnoughMoneyWindow.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/ShipScreens.h"
#include "tb/TBAnimation.h"
#include "tb/TBFont.h"
#include "tb/TBImageWidget.h"
#include "tb/TBWidgetSafePointer.h"
#include "tb/TBWidgetsAnimationManager.h"

namespace zorva {

using ship_screens::lng;
using ship_screens::printed;
using ship_screens::describe;

namespace {

// The parameter without a number: its panel shows a fixed text for the next level and no current
// value, hence the special cases below.
constexpr int kMiningAddResources = 5;
constexpr int kMaxStars = 5;

struct KindInfo {
    const char* nameKey;
    const char* analytics;
    const char* image; // "%d" takes the picture number
};
// Indexed by the value of ShipUpgrade, as kinds are cast to and from that type; the order of the
// entries must follow it. Adding a kind also means changing validKind and the loop in the window's
// constructor.
constexpr KindInfo kKinds[] = {
    {"SHIP_UPGRADE_KIND_ARMOR", "ARMOR", "data/gui/upgrade/armor_%d.texture"},
    {"SHIP_UPGRADE_KIND_ACCELERATION", "ACCELERATION", "data/gui/upgrade/accelerator_%d.texture"},
    {"SHIP_UPGRADE_KIND_MINING", "MINING", "data/gui/upgrade/mining_%d.texture"},
    {"SHIP_UPGRADE_KIND_CARGO", "CARGO", "data/gui/upgrade/container_%d.texture"},
};
// Indexed by parameter number. Entry 6 is empty and has no panel; it keeps the cargo label at
// index 7.
constexpr const char* kParamLabels[] = {
    "SHIP_UPGRADE_PARAM_SHIELDS",           "SHIP_UPGRADE_PARAM_ACCELERATION_RESTORE_TIME",
    "SHIP_UPGRADE_PARAM_ACCELERATION_THRUST", "SHIP_UPGRADE_PARAM_ACCELERATION_TIME",
    "SHIP_UPGRADE_PARAM_MINING_DAMAGE",     "SHIP_UPGRADE_PARAM_MINING_ADD_RESOURCES",
    nullptr,                                "SHIP_UPGRADE_PARAM_CARGO",
};

// Guards each use of kKinds and each cast to ShipUpgrade that takes a kind from outside.
bool validKind(int kind) { return kind >= 0 && kind < 4; }

// A kind's name or a level set off in the popups' sentences.
std::string highlighted(const std::string& text) { return "<color #d5a060>" + text + "</color>"; }

ShipUpgradeState* upgradesOf(grelt::Id ship) {
    GameState* state = ui::gameState();
    return state != nullptr ? state->getShipUpgradeState(ship) : nullptr;
}

// An unknown kind counts as having one level, so a parameter at level 1 is then treated as fully
// upgraded.
int levelCount(const PlayerShipDescription& description, int kind) {
    return validKind(kind) ? description.getUpgradeLevelsCount(static_cast<ShipUpgrade>(kind)) : 1;
}

} // namespace

// ---- the parameter panel ----------------------------------------------------

UpgradedParamPanel::UpgradedParamPanel(int parameter, grelt::Id ship) : param(parameter), shipId(ship) {
    SetLayoutDistribution(tb::LAYOUT_DISTRIBUTION_AVAILABLE);
    SetSkinBg(tb::TBID("UpgradePanelBgr"));
    ui::loadLayout(this, "data/gui/hangar/upgrade_field.tb.txt");
    if (tb::TBWidget* label = GetWidgetByID(tb::TBID("txt_kind"))) {
        // Both the range and the empty entry have to be ruled out before the label is translated.
        if (param >= 0 && param < 8 && kParamLabels[param] != nullptr) label->SetText(lng(kParamLabels[param]).c_str());
    }
    currentValueText = GetWidgetByID(tb::TBID("txt_current_value"));
    if (param == kMiningAddResources) {
        if (tb::TBWidget* arrow = GetWidgetByID(tb::TBID("arrow"))) {
            // TB requires a widget to be out of its parent before it is deleted. Later lookups of
            // the arrow in this panel give null, which showNextValue allows for.
            arrow->GetParent()->RemoveChild(arrow);
            delete arrow;
        }
        if (tb::TBWidget* next = GetWidgetByID(tb::TBID("txt_add_value"))) {
            // Keeps the font as it was before shrinking, so that showNextValue can bring it back
            // for "MAX".
            maxFont = next->GetCalculatedFontDescription();
            tb::TBFontDescription font = next->GetFontDescription();
            font.SetSize(ui::dp(18));
            next->SetFontDescription(font);
        }
    }
}

// Writes the value a parameter has at the given level into either the current or the next field.
// Some values also depend on the skin worn, which is 0 when the ship has no upgrade state.
void UpgradedParamPanel::setValueText(tb::TBWidget* target, int level, const PlayerShipDescription& d) const {
    if (target == nullptr) return;
    const GameState* state = ui::gameState();
    const ShipUpgradeState* upgrades = state != nullptr ? state->getShipUpgradeState(shipId) : nullptr;
    const std::int32_t skin = upgrades != nullptr ? upgrades->getCurrentSkin() : 0;
    std::string value;
    switch (param) {
    case 0: value = formatThousands(std::llround(d.getShields(level, skin))); break;
    case 1: {
        const float restore = d.getAccelerationRestoreTime(level);
        // Turns a time into a speed, so that a better upgrade shows a larger number: a restore
        // time of 8 gives 12.5, shown as 13. A time of zero shows 0 rather than dividing by it.
        value = formatThousands(std::llround(restore != 0.0f ? 100.0f / restore : 0.0f));
        break;
    }
    case 2: value = formatThousands(std::llround(d.getAccelerationThrust(level, skin))); break;
    case 3: value = ship_screens::seconds(d.getAccelerationTime(level)); break;
    case 4: value = formatThousands(std::llround(d.getMiningDamage(level))); break;
    case 5: value = lng("HIGHER_CHANCE"); break;
    case 7: value = formatThousands(d.getCargo(level, skin)); break;
    // A parameter without a value leaves the widget's text as it was.
    default: return;
    }
    target->SetText(value.c_str());
}

// Below the last level the next value appears only while the panel belongs to the selected kind.
// At the last level "MAX" stays in its place whether selected or not.
void UpgradedParamPanel::showNextValue(bool selected, int level, const PlayerShipDescription& description) {
    tb::TBWidget* arrow = GetWidgetByID(tb::TBID("arrow"));
    tb::TBWidget* next = GetWidgetByID(tb::TBID("txt_add_value"));
    // The parameter is mapped to its kind first, as the number of levels belongs to the kind.
    const int count = levelCount(description, ShipUpgradeState::getParamGroup(param));
    if (level < count) {
        // INVISIBLE keeps the space, so the row doesn't shift as the selection moves; at the last
        // level the arrow is GONE for good.
        const auto shown = selected ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_INVISIBLE;
        if (arrow != nullptr) arrow->SetVisibility(shown);
        if (next != nullptr) next->SetVisibility(shown);
        if (selected && next != nullptr) {
            if (param == kMiningAddResources) {
                tb::TBFontDescription font = maxFont;
                font.SetSize(ui::dp(18));
                next->SetFontDescription(font);
            }
            // Level + 1 always exists here because level is below count: at level 2 of 5 this
            // shows level 3.
            setValueText(next, level + 1, description);
            utils::fadeInWidget(next, 2, 200);
            if (arrow != nullptr) utils::fadeInWidget(arrow, 2, 400);
        }
        return;
    }
    if (next != nullptr) {
        next->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
        next->SetText(lng("MAX").c_str());
        // "MAX" reads alike in every row, the smaller font being for the
        // longer text this row has in its place.
        if (param == kMiningAddResources) next->SetFontDescription(maxFont);
    }
    if (arrow != nullptr) arrow->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
}

// ---- the kind button --------------------------------------------------------

UpgradeGroupButton::UpgradeGroupButton(int upgradeKind) : kind(upgradeKind) {
    ui::loadLayout(this, "data/gui/hangar/upgrade_ship_button.tb.txt");
    SetSkinBg(tb::TBID("UpgradeButton"));
    starsLayout = GetWidgetByID(tb::TBID("layout_stars"));
    if (tb::TBWidget* name = GetWidgetByID(tb::TBID("txt_kind"))) name->SetText(UpgradeShipWindow::kindName(kind).c_str());
    // Only a placeholder for level 1; the window's selectKind calls update with the real level.
    setImage(1);
    showBadge(UpgradeShipWindow::canAffordNextUpgrade(kind));
}

// Armor has a picture for each of levels 1 to 4 and the fifth for any other. The other kinds share
// three pictures: levels below 3, levels 3 and 4, and 5 upwards. Kind 2 at level 4 gives
// data/gui/upgrade/mining_2.texture. An unknown kind gives an empty path.
std::string UpgradeGroupButton::imageFor(int kind, int level) {
    if (!validKind(kind)) return {};
    int picture = 0;
    if (kind == 0) {
        picture = level >= 1 && level <= 4 ? level : 5;
    } else {
        picture = level < 3 ? 1 : (level < 5 ? 2 : 3);
    }
    return printed(kKinds[kind].image, picture);
}

void UpgradeGroupButton::setImage(int level) {
    const std::string path = imageFor(kind, level);
    // An empty path keeps the picture already shown.
    if (path.empty()) return;
    imagePath = path;
    if (auto* image = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("image_widget"))) image->SetImage(path.c_str());
}

void UpgradeGroupButton::setStar(int n, bool dimmed) {
    if (starsLayout == nullptr) return;
    if (tb::TBWidget* star = starsLayout->GetWidgetByID(tb::TBID(printed("star_%d", n).c_str()))) {
        // Makes the star visible again as well, since an earlier update may have hidden it.
        star->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
        star->SetState(tb::WIDGET_STATE_DISABLED, dimmed);
    }
}

void UpgradeGroupButton::update(int level, int count) {
    // Stars up to the level are lit and the rest of the available ones dimmed: level 2 of 4 lights
    // stars 1 and 2, dims 3 and 4, and the loop below hides star 5.
    for (int n = 1; n <= std::min(count, kMaxStars); ++n) setStar(n, n > level);
    // The stars past the larger of the two go; both are held to the five
    // stars first, so no level (however a save holds it) counts past them.
    for (int n = std::min(std::max(level, count), kMaxStars) + 1; n <= kMaxStars; ++n) {
        if (starsLayout == nullptr) break;
        if (tb::TBWidget* star = starsLayout->GetWidgetByID(tb::TBID(printed("star_%d", n).c_str()))) {
            star->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
        }
    }
    setImage(level);
    showBadge(UpgradeShipWindow::canAffordNextUpgrade(kind));
}

void UpgradeGroupButton::showBadge(bool shown) {
    const tb::TBWidget* before = GetWidgetByID(tb::TBID("notif_icon"));
    // An icon already in place is left alone, because the shift below starts from its present
    // position and would move it further on each update. An icon that is dying doesn't count, as
    // it is about to vanish.
    if (shown && before != nullptr && !before->GetIsDying()) return;
    utils::setNotificationIcon(this, shown);
    if (!shown) return;
    if (tb::TBWidget* icon = GetWidgetByID(tb::TBID("notif_icon"))) {
        const tb::TBRect r = icon->GetRect();
        // Moves the icon left by half its width: x 80 with a width of 20 becomes 70.
        icon->SetRect(tb::TBRect(r.x - r.w / 2, r.y, r.w, r.h));
    }
}

// Focus acts as a click sent up to the window's OnEvent, so moving through the buttons with keys
// or a pad selects each kind. selectKind ignores the repeat when a real click brought the focus.
void UpgradeGroupButton::OnFocusChanged(bool focused) {
    if (!focused) return;
    tb::TBWidgetEvent click(tb::EVENT_TYPE_CLICK, GetRect().w / 2, GetRect().h / 2, true);
    click.count = 1;
    InvokeEvent(click);
}

// ---- the window -------------------------------------------------------------

bool UpgradeShipWindow::canAffordNextUpgrade(int kind) {
    const GameState* state = ui::gameState();
    if (state == nullptr || !validKind(kind)) return false;
    // The ship asked about is the player's current one from the game state, as a static method has
    // no window to take an id from.
    const ShipUpgradeState* upgrades = state->getShipUpgradeState(state->getPlayerShip());
    // The last level is ruled out before the price is asked for, since there is no next upgrade to
    // price then.
    if (upgrades == nullptr || upgrades->isMaxLevel(static_cast<ShipUpgrade>(kind))) return false;
    return state->canAfford(upgrades->getNextUpgradePrice(static_cast<ShipUpgrade>(kind)));
}

std::string UpgradeShipWindow::kindName(int kind) { return validKind(kind) ? lng(kKinds[kind].nameKey) : std::string(); }

// Buttons and panels have to exist before selectKind, which walks through both to show the first
// state. The subscription comes last, so no currency event meets a half-built window.
UpgradeShipWindow::UpgradeShipWindow(grelt::Id ship) : shipId(ship) {
    ui::loadLayout(this, "data/gui/hangar/upgrade_ship_window.tb.txt");
    upgradeButton = GetWidgetByID(tb::TBID("btn_upgrade"));
    priceIcon = GetWidgetByID(tb::TBID("icon_price"));
    priceText = GetWidgetByID(tb::TBID("txt_count"));
    priceLayout = GetWidgetByID(tb::TBID("layout_price"));
    tb::TBWidget* kinds = GetWidgetByID(tb::TBID("upgrade_kind_buttons"));
    for (int kind = 0; kind < 4; ++kind) {
        auto* button = new UpgradeGroupButton(kind);
        kindButtons.push_back(button);
        if (kinds != nullptr) {
            // The parent widget takes ownership of the button; kindButtons only keeps pointers for
            // lookups. Without the layout's row the window itself becomes the parent.
            kinds->AddChild(button);
        } else {
            AddChild(button);
        }
    }
    createParamPanels();
    selectKind(static_cast<int>(ShipUpgrade::ARMOR));
    // The slide needs the rectangles the layout gives the widgets, so it waits for a later engine
    // step. The weak pointer lets the task see that the window is gone without keeping anything
    // alive.
    ui::postToEngine([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.expired()) playIntroAnimation();
    });
    simpleEventSubscription = subscribe(this, &UpgradeShipWindow::onSimpleEvent);
}

// Drops the owning pointer first, so an intro task still waiting finds its weak pointer expired.
UpgradeShipWindow::~UpgradeShipWindow() { m_alive.reset(); }

// Gives null for parameters without a panel, such as 1 and 6; callers have to test for it.
UpgradedParamPanel* UpgradeShipWindow::getPanel(int param) const {
    const auto found = paramPanels.find(param);
    return found != paramPanels.end() ? found->second : nullptr;
}

void UpgradeShipWindow::createParamPanels() {
    // The panels become children of the list, or of the window if the layout has none, and are
    // deleted with it; the map doesn't own them.
    for (int param : {0, 3, 2, 4, 5, 7}) paramPanels[param] = new UpgradedParamPanel(param, shipId);
    tb::TBWidget* list = GetWidgetByID(tb::TBID("ship_info_wnd"));
    for (auto& [param, panel] : paramPanels) (list != nullptr ? list : this)->AddChild(panel);
    if (tb::TBWidget* name = GetWidgetByID(tb::TBID("txt_ship_name"))) name->SetText(translate(shipId.getId()).c_str());
    refreshCurrentValues();
}

void UpgradeShipWindow::refreshCurrentValues() {
    const PlayerShipDescription* description = describe(shipId);
    const ShipUpgradeState* upgrades = upgradesOf(shipId);
    if (description == nullptr) return;
    for (auto& [param, panel] : paramPanels) {
        // This parameter has no current figure, only the text for its next level.
        if (param == kMiningAddResources) continue;
        // Without an upgrade state the ship is shown at level 1.
        const int level = upgrades != nullptr ? upgrades->getLevelForParam(param) : 1;
        panel->setValueText(panel->getCurrentValueText(), level, *description);
    }
}

// Redraws everything that depends on the selection. Asking for the kind already selected does
// nothing, so a caller that needs a redraw has to reset selectedKind first, as upgrade does.
void UpgradeShipWindow::selectKind(int kind) {
    if (kind == selectedKind) return;
    const PlayerShipDescription* description = describe(shipId);
    const ShipUpgradeState* upgrades = upgradesOf(shipId);
    // Leaves selectedKind as it was, so the same kind can be selected again once a description is
    // there.
    if (description == nullptr) return;
    for (UpgradeGroupButton* button : kindButtons) {
        button->SetState(tb::WIDGET_STATE_SELECTED, button->getKind() == kind);
        const auto upgrade = static_cast<ShipUpgrade>(button->getKind());
        button->update(upgrades != nullptr ? upgrades->getUpgradeLevel(upgrade) : 1, levelCount(*description, button->getKind()));
    }
    // All panels are cleared before those of the new kind are marked; otherwise the panels of the
    // kind before would stay highlighted with their next values showing.
    for (auto& [param, panel] : paramPanels) {
        panel->SetState(tb::WIDGET_STATE_SELECTED, false);
        panel->showNextValue(false, upgrades != nullptr ? upgrades->getLevelForParam(param) : 1, *description);
    }
    if (validKind(kind)) {
        for (std::int32_t param : ShipUpgradeState::getParamsOfUpgrade(static_cast<ShipUpgrade>(kind))) {
            UpgradedParamPanel* panel = getPanel(param);
            if (panel == nullptr) continue;
            panel->SetState(tb::WIDGET_STATE_SELECTED, true);
            panel->showNextValue(true, upgrades != nullptr ? upgrades->getLevelForParam(param) : 1, *description);
        }
    }
    // The kind is passed along because selectedKind is set only afterwards.
    updatePrice(kind);
    selectedKind = kind;
}

void UpgradeShipWindow::updatePrice(int kind) {
    const ShipUpgradeState* upgrades = upgradesOf(shipId);
    if (upgrades == nullptr || !validKind(kind) || priceLayout == nullptr) return;
    const auto upgrade = static_cast<ShipUpgrade>(kind);
    // With nothing left to buy the price goes but keeps its space. The upgrade button stays, and
    // OnEvent answers it with an information popup.
    if (upgrades->isMaxLevel(upgrade)) {
        priceLayout->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
        return;
    }
    priceLayout->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
    if (priceText != nullptr) utils::setPriceLabelAffordable(priceText, priceIcon, upgrades->getNextUpgradePrice(upgrade));
}

void UpgradeShipWindow::focusFirstKindButton() {
    if (kindButtons.empty()) return;
    // The focus itself selects the first kind through OnFocusChanged. The focus display is
    // switched on only if the button accepted the focus.
    if (kindButtons.front()->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN)) tb::TBWidget::SetAutoFocusState(true);
}

bool UpgradeShipWindow::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type != tb::EVENT_TYPE_CLICK || ev.target == nullptr) return false;
    if (ev.target == upgradeButton) {
        const ShipUpgradeState* upgrades = upgradesOf(shipId);
        const GameState* state = ui::gameState();
        // The click belongs to this button even when nothing can be done, so it is reported as
        // handled.
        if (upgrades == nullptr || state == nullptr || !validKind(selectedKind)) return true;
        const auto upgrade = static_cast<ShipUpgrade>(selectedKind);
        // Tested before the price is read, as a fully upgraded kind has no next price.
        if (upgrades->isMaxLevel(upgrade)) {
            InformationPopup::createInfoWithKey(tb::TBID("UPGRADE_IS_MAX_INFO"));
            return true;
        }
        const GameCurrency price = upgrades->getNextUpgradePrice(upgrade);
        if (state->canAfford(price)) {
            // The question is the language's whole sentence: where the kind's
            // name stands in it differs from one language to another.
            const std::string question =
                formatText(lng("WOULD_YOU_LIKE_TO_UPGRADE"), {highlighted(kindName(selectedKind))});
            InformationPopup* confirmation = InformationPopup::createConfirmation(question.c_str());
            // The kind is the one selected now; the window may be gone by the
            // time the player answers.
            confirmation->onOk = [window = tb::TBWidgetSafePointer(this), kind = selectedKind] {
                if (auto* self = tb::TBSafeCast<UpgradeShipWindow>(window.Get())) self->upgrade(kind);
            };
        } else {
            new NotEnoughMoneyWindow(price, openCurrencyStore);
        }
        return true;
    }
    for (UpgradeGroupButton* button : kindButtons) {
        if (ev.target == button) {
            selectKind(button->getKind());
            return true;
        }
    }
    return false;
}

// Runs when the player confirms, which may be long after the question was asked, so state,
// upgrades and description are all looked up again.
void UpgradeShipWindow::upgrade(int kind) {
    GameState* state = ui::gameState();
    ShipUpgradeState* upgrades = upgradesOf(shipId);
    const PlayerShipDescription* description = describe(shipId);
    if (state == nullptr || upgrades == nullptr || description == nullptr || !validKind(kind)) return;
    const auto upgradeKind = static_cast<ShipUpgrade>(kind);
    const TransactionOutcome outcome = Purchase::shipUpgrade(*state, shipId, upgradeKind);
    // Comes before the return so that a failed purchase is also reported where needed; past the
    // return only a completed one goes on.
    utils::tellIfNotSaved(outcome);
    if (outcome != TransactionOutcome::Done) return;
    // Read after the purchase, so this is the new level: going from 2 to 3 reports 3.
    const std::int32_t level = upgrades->getUpgradeLevel(upgradeKind);
    logAnalyticsEvent("upgrade_ship",
                      {{"id", description->m_idText}, {"kind", kKinds[kind].analytics}, {"to_level", std::to_string(level)}});
    refreshCurrentValues();
    // Forgets the selection so that selectKind doesn't return early; without this the stars, next
    // values and price would still show the level before the purchase.
    selectedKind = kNoKind;
    selectKind(kind);
    const std::string done =
        formatText(lng("UPGRADED_TO_LEVEL"), {highlighted(kindName(kind)), highlighted(std::to_string(level))});
    InformationPopup::createInfo(done.c_str());
    GameSounds::playSound("event:/Hangar/upgrade_done");
}

// A new balance can change which upgrades are affordable, so the price label and each button's
// badge are refreshed. The parameter panels don't depend on money and are left alone.
void UpgradeShipWindow::onSimpleEvent(const events::SimpleEvent& event) {
    if (event.id != events::simple_event::CURRENCY_CHANGED) return;
    updatePrice(selectedKind);
    const ShipUpgradeState* upgrades = upgradesOf(shipId);
    const PlayerShipDescription* description = describe(shipId);
    if (upgrades == nullptr || description == nullptr) return;
    for (UpgradeGroupButton* button : kindButtons) {
        button->update(upgrades->getUpgradeLevel(static_cast<ShipUpgrade>(button->getKind())),
                       levelCount(*description, button->getKind()));
    }
}

void UpgradeShipWindow::playIntroAnimation() {
    // Starts a widget at an offset from its present place and brings it back there, so it needs
    // the final layout to be in effect.
    auto slideIn = [](tb::TBWidget* widget, int dx, int dy, double ms) {
        const tb::TBRect to = widget->GetRect();
        tb::TBAnimationManager::StartAnimation(
            new tb::TBWidgetAnimationRect(widget, tb::TBRect(to.x + dx, to.y + dy, to.w, to.h), to),
            tb::ANIMATION_CURVE_SLOW_DOWN, ms);
    };
    if (tb::TBWidget* info = GetWidgetByID(tb::TBID("ship_info_main"))) slideIn(info, 2 * info->GetRect().w, 0, 600);
    for (std::size_t i = 0; i < kindButtons.size(); ++i) {
        UpgradeGroupButton* button = kindButtons[i];
        // Each button starts further below and takes longer than the one before, which staggers
        // their arrival. With a height of 100 the first comes from 200 below in 400 ms and the
        // fourth from 500 below in 700 ms.
        slideIn(button, 0, static_cast<int>(i + 2) * button->GetRect().h, 400.0 + 100.0 * static_cast<double>(i));
    }
}

} // namespace zorva
