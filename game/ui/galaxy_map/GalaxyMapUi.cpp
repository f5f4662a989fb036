/*
 * Runs the HUD over the galaxy-map scene's two views. Toolkit clicks, keys and focus changes
 * arrive through the global listener, game events through the bus subscription, and game-pad moves
 * through the focus hook; the constructor sets up all three and the destructor undoes them.
 * Whatever depends on the shown view is asked of the scene object, while texts and counts are read
 * from the game state when they are shown. The system's caption is set on events, but the galaxy
 * map's waits for onViewAtRest.
 */
#include "game/ui/galaxy_map/GalaxyMapUi.h"

#include <cmath>
#include <limits>

#include "game/app/GameFlow.h"
#include "game/app/GlobalIds.h"
#include "game/database/GameDatabase.h"
#include "game/database/LanguageText.h"
#include "game/database/MissionDescription.h"
#include "game/online/PlatformServices.h"
#include "game/online/SocialGamingHelpers.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/Tutorial.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/galaxy_map/SystemIsLockedPopup.h"
#include "game/ui/galaxy_map/TravelToSolarSystemWindow.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/common/WindowsStack.h"
#include "game/ui/galaxy_map/GalaxyMapHost.h"
#include "game/ui/galaxy_map/LocationDetailsWindow.h"
#include "game/ui/hangar/OptionsWindow.h"
#include "game/ui/hangar/PlayerLevelWidget.h"
#include "game/ui/hangar/QuestsMenu.h"
#include "tb/TBWidgetsReader.h"
#include "tb/TBWindow.h"

namespace zorva {

namespace {

constexpr grelt::Id kStageSolarSystem{"TUTORIAL_STAGE_SOLAR_SYSTEM"};
constexpr grelt::Id kStageGalaxyMap{"TUTORIAL_STAGE_GALAXY_MAP"};
constexpr std::int32_t kScreenGalaxyMap = 1;
constexpr std::int32_t kScreenSolarSystem = 2;
constexpr int kOpenedFromGalaxyMap = 1;

// The input goes off before the switch is posted, so that no further click or key acts in the gap
// until the task runs.
void leaveForHangar() {
    GalaxyMapUi::setGuiInput(false);
    ui::postToEngine([] {
        if (GameFlow* flow = services().flow) flow->gotoScene(HANGAR, nullptr);
    });
}

} // namespace

// Works on the root, so that one call covers the whole tree; the same three settings are written
// for on and off, and without a root the call does nothing.
void GalaxyMapUi::setGuiInput(bool enabled) {
    tb::TBWidget* root = ui::guiRoot();
    if (root == nullptr) return;
    root->SetState(tb::WIDGET_STATE_DISABLED, !enabled);
    root->SetDimWhenDisabled(false);
    root->SetIgnoreInput(!enabled);
}

GalaxyMapUi::GalaxyMapUi(GalaxyMapHost* scene) : m_windows(std::make_unique<WindowsStack>()), m_scene(scene) {
    // The hook captures this object, so the destructor has to clear it before the HUD is gone.
    tb::TBWidget::SetFocusNavigationHook([this](tb::AXIS axis, bool forward) { return moveFocus(axis, forward); });
    // The skin comes before buildHud, whose widgets look up their skin elements by name.
    ui::loadSceneSkin("data/gui/skins/default/skin.tb.txt", "data/gui/skins/hangar/skin.tb.txt");
    if (tb::TBWidget* root = ui::guiRoot()) root->SetAxis(tb::AXIS_Y);
    tb::TBWidgetListener::AddGlobalListener(this);
    buildHud();
    showSoftCurrency();
    // Subscribed after buildHud, because the handlers use the widgets it finds.
    m_simpleEventSubscription = ui::subscribe(this, &GalaxyMapUi::onSimpleEvent);
    softCurrencyContainer = utils::childById(m_hud, "soft_currency_container");
    // Where the game is not free to play, the parent of the add button is hidden with it. GONE
    // also gives up its room in the layout, which an invisible widget would keep. The search from
    // the root finds the button because buildHud has already attached the HUD.
    if (!platform::isF2P()) {
        tb::TBWidget* add = utils::childById(ui::guiRoot(), "btn_add_soft_currency");
        if (add != nullptr && add->GetParent() != nullptr) add->GetParent()->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
    }
}

// The hook, the listener and the subscription go first, so that nothing calls back into an object
// whose members are being torn down. The HUD widget is not deleted here, as it belongs to the GUI
// tree.
GalaxyMapUi::~GalaxyMapUi() {
    tb::TBWidget::SetFocusNavigationHook({});
    tb::TBWidgetListener::RemoveGlobalListener(this);
    m_simpleEventSubscription = {};
    m_lastHudFocus.Set(nullptr);
    m_lastUnfocused.Set(nullptr);
    m_windows.reset();
}

void GalaxyMapUi::buildHud() {
    tb::TBWidget* root = ui::guiRoot();
    m_hud = new tb::TBWidget();
    ui::loadLayout(m_hud, kLayout);
    utils::reportMissingIds(m_hud, "galaxy_map", kLayout,
                            {"layout_player_level", "captions_content", "txt_soft_curr_count", "btn_quests", "txt_system_id",
                             "txt_progress", "soft_currency_container", "btn_add_soft_currency", "hud_top_bgr",
                             "btn_close_fullscreen_wnd", "btn_leaderboards", "btn_hud_settings"},
                            "the HUD goes without");
    // The HUD needs its full-screen size before its children are laid out, since they are placed
    // within it.
    m_hud->SetRect(tb::TBRect(0, 0, ui::screenWidth(), ui::screenHeight()));
    utils::layOutChildren(m_hud);
    if (tb::TBWidget* level = utils::childById(m_hud, "layout_player_level")) level->AddChild(new PlayerLevelWidget(*this));
    m_captions = utils::childById(m_hud, "captions_content");
    utils::setVisible(m_captions, true);
    m_softCurrencyText = utils::childById(m_hud, "txt_soft_curr_count");
    // The lookups go through m_hud, so they work before it is attached. Without a root it stays
    // unattached, which is why the captions check for a parent before raising it.
    if (root != nullptr) {
        root->AddChild(m_hud);
        root->SetAxis(tb::AXIS_Y);
    }
    m_questsButton = utils::childById(m_hud, "btn_quests");
    utils::fadeInWidget(m_hud, tb::ANIMATION_CURVE_SPEED_UP, 200.0);
    refreshQuestsBadge(m_questsButton);
    // Drops the focus left from before, then lets the HUD's first willing widget take it; the auto
    // focus state makes the toolkit draw the focus.
    tb::TBWidget::focused_widget = nullptr;
    if (m_hud->SetFocusRecursive(tb::WIDGET_FOCUS_REASON_UNKNOWN)) tb::TBWidget::SetAutoFocusState(true);
}

void GalaxyMapUi::showSoftCurrency() {
    const GameState* state = ui::gameState();
    if (m_softCurrencyText == nullptr || state == nullptr) return;
    m_softCurrencyText->SetText(formatThousands(state->getCurrency(CurrencyKind::SOFT).amount).c_str());
}

// Shares its name field with the system caption, so it must hide the progress line that
// showSystemCaption may have left visible. The layout is redone last, when the texts and
// visibilities that decide it are set.
void GalaxyMapUi::showGalaxyCaption() {
    utils::setVisible(m_captions, true);
    tb::TBWidget* name = utils::childById(m_hud, "txt_system_id");
    utils::setVisible(name, true);
    if (name != nullptr) name->SetText(translate(tb::TBID("GALAXY_MAP")).c_str());
    utils::setVisible(utils::childById(m_hud, "txt_progress"), false);
    utils::layOutChildren(m_captions);
    if (m_hud->GetParent() != nullptr) m_hud->SetZ(tb::WIDGET_Z_TOP);
}

void GalaxyMapUi::showSystemCaption() {
    const GameState* state = ui::gameState();
    if (state == nullptr) return;
    // The system's id doubles as the key of its translated name.
    const grelt::Id system = state->getLastVisitedSolarSystem();
    utils::setVisible(m_captions, true);
    tb::TBWidget* name = utils::childById(m_hud, "txt_system_id");
    utils::setVisible(name, true);
    if (name != nullptr) name->SetText(translate(system.getId()).c_str());
    if (tb::TBWidget* progress = utils::childById(m_hud, "txt_progress")) {
        utils::setVisible(progress, true);
        // The completed count goes in first and the total second: with 3 of 12 main missions done,
        // the text is filled with "3" and "12".
        progress->SetText(formatText(translate(tb::TBID("LOCATION_PROGRESS")),
                                     {std::to_string(state->getCompletedMainMissionsCount(system)),
                                      std::to_string(state->getMainMissionsCount(system))})
                              .c_str());
    }
    utils::layOutChildren(m_captions);
    if (m_hud->GetParent() != nullptr) m_hud->SetZ(tb::WIDGET_Z_TOP);
}

void GalaxyMapUi::handleBackButtonPressed(bool confirm) {
    // A press during a view change is dropped, not kept for later.
    if (m_scene == nullptr || m_scene->isTransitionRunning()) return;
    if (!isStackEmpty()) {
        popFullScreenWindow();
        return;
    }
    if (m_scene->isGalaxyMapShown()) {
        // Returns even without a game state, so that back on the galaxy map never falls through to
        // leaving for the hangar.
        if (const GameState* state = ui::gameState()) m_scene->showSolarSystem(state->getLastVisitedSolarSystem());
        return;
    }
    if (confirm) {
        InformationPopup* popup = InformationPopup::createConfirmationWithKey(tb::TBID("CONFIRM_RETURN_TO_HANGAR"));
        // The handler captures nothing, so it does not depend on this HUD still being there when
        // the player answers.
        popup->onOk = [] { leaveForHangar(); };
        return;
    }
    leaveForHangar();
}

bool GalaxyMapUi::showLocationDetails(const std::shared_ptr<const MissionDescription>& mission, float x, float y) {
    if (mission == nullptr) return false;
    if (mission->m_type == MissionType::BATTLE) {
        const GameState* state = ui::gameState();
        // A missing state or inventory counts as unarmed, so a battle is refused when the fitted
        // weapons cannot be read. Other mission types skip the check.
        const bool armed = state != nullptr && state->m_playerInventory != nullptr &&
                           state->m_playerInventory->hasEquippedOfType(ItemType::PRIMARY_WEAPON);
        if (!armed) {
            InformationPopup::createInfoWithKey(tb::TBID("NO_WEAPONS"));
            return false;
        }
    }
    // The window adds itself to the GUI root in its constructor, and the tree owns it from then
    // on.
    new LocationDetailsWindow(mission, x, y);
    return true;
}

void GalaxyMapUi::showTravelWindow(grelt::Id system) { new TravelToSolarSystemWindow(m_scene, system); }

// The pointer is kept so that isBusy holds while the popup exists; OnWidgetDelete clears it.
void GalaxyMapUi::showSystemLockedPopup(grelt::Id system) { m_lockedPopup = new SystemIsLockedPopup(system); }

bool GalaxyMapUi::isBusy() const { return m_windows->count() > 0 || !isStackEmpty() || m_lockedPopup != nullptr; }

// The map's hint is queued before tryShow, so that this same call can bring it up. The solar
// system's hint is queued in onFirstSolarSystemShown, and its caption is already set by then, so
// for that view there is just the tryShow. With no scene, the solar-system screen is assumed.
void GalaxyMapUi::onViewAtRest() {
    GameState* state = ui::gameState();
    Tutorial* tutorial = state != nullptr ? state->m_tutorial.get() : nullptr;
    if (m_scene != nullptr && m_scene->isGalaxyMapShown()) {
        showGalaxyCaption();
        if (tutorial != nullptr) tutorial->tryEnqueue(kStageGalaxyMap, kScreenGalaxyMap);
    }
    if (tutorial != nullptr) {
        tutorial->tryShow(m_scene != nullptr && m_scene->isGalaxyMapShown() ? kScreenGalaxyMap : kScreenSolarSystem);
    }
}

void GalaxyMapUi::onFirstSolarSystemShown() {
    showSystemCaption();
    if (GameState* state = ui::gameState(); state != nullptr && state->m_tutorial != nullptr) {
        state->m_tutorial->tryEnqueue(kStageSolarSystem, kScreenSolarSystem);
    }
}

// True only when the focus really ended on this widget, as SetFocus may succeed and a listener
// still move the focus on. Null gives false, so lookups can be passed in unchecked.
bool GalaxyMapUi::focusOn(tb::TBWidget* widget, tb::WIDGET_FOCUS_REASON reason) {
    return widget != nullptr && widget->SetFocus(reason) && tb::TBWidget::focused_widget == widget;
}

void GalaxyMapUi::focusSolarSystem() {
    // Cleared first, because the test below reads a null focus as "no label took it" and falls
    // back to the HUD.
    tb::TBWidget::focused_widget = nullptr;
    if (m_scene != nullptr && m_scene->isSolarSystemShown()) {
        m_focusCandidates.clear();
        m_scene->collectFocusWidgets(m_focusCandidates);
        if (!m_focusCandidates.empty()) focusOn(m_focusCandidates.front(), tb::WIDGET_FOCUS_REASON_NAVIGATION);
    }
    if (tb::TBWidget::focused_widget == nullptr && m_hud->SetFocusRecursive(tb::WIDGET_FOCUS_REASON_UNKNOWN)) {
        tb::TBWidget::SetAutoFocusState(true);
    }
}

// Handles three cases in turn: down from the top bar to the topmost label, from label to label,
// and up from the labels to the close button. While a window, a screen or the locked popup is up,
// the move is left to the toolkit, as it is when the focus sits on neither the bar nor a label.
bool GalaxyMapUi::moveFocus(tb::AXIS axis, bool forward) {
    tb::TBWidget* focused = tb::TBWidget::focused_widget;
    if (isBusy() || focused == nullptr || m_scene == nullptr) return false;
    m_focusCandidates.clear();
    m_scene->collectFocusWidgets(m_focusCandidates);
    if (m_focusCandidates.empty()) return false;

    // Labels and bar have different parents, so positions are compared in root coordinates, where
    // y grows downwards.
    auto rectOf = [](tb::TBWidget* widget) {
        int x = 0;
        int y = 0;
        widget->ConvertToRoot(x, y);
        return tb::TBRect(x, y, widget->GetRect().w, widget->GetRect().h);
    };
    tb::TBWidget* topBar = utils::childById(ui::guiRoot(), "hud_top_bgr");
    if (axis == tb::AXIS_Y && forward && utils::liesIn(focused, topBar)) {
        tb::TBWidget* topmost = nullptr;
        for (tb::TBWidget* candidate : m_focusCandidates) {
            if (topmost == nullptr || rectOf(candidate).y < rectOf(topmost).y) topmost = candidate;
        }
        return focusOn(topmost, tb::WIDGET_FOCUS_REASON_NAVIGATION);
    }
    bool isCandidate = false;
    for (tb::TBWidget* candidate : m_focusCandidates) isCandidate |= candidate == focused;
    if (!isCandidate) return false;

    const tb::TBRect from = rectOf(focused);
    tb::TBWidget* best = nullptr;
    int bestDistance = std::numeric_limits<int>::max();
    // A label counts if its corner lies strictly on the asked side, which also rules out the
    // focused one at distance 0. Among those the smallest sideways offset wins, however far away
    // it is: moving right from (100, 100), a label at (500, 110) is off by 10 and beats one at
    // (150, 160), off by 60. On a tie the earlier in the scene's order stays.
    for (tb::TBWidget* candidate : m_focusCandidates) {
        const tb::TBRect at = rectOf(candidate);
        const int along = axis == tb::AXIS_X ? at.x - from.x : at.y - from.y;
        if (forward ? along <= 0 : along >= 0) continue;
        const int across = axis == tb::AXIS_X ? std::abs(at.y - from.y) : std::abs(at.x - from.x);
        if (across < bestDistance) {
            best = candidate;
            bestDistance = across;
        }
    }
    // With no label on that side, a sideways move goes back to the toolkit and an upward one tries
    // the close button, also falling to the toolkit if that cannot take the focus.
    if (best != nullptr) return focusOn(best, tb::WIDGET_FOCUS_REASON_NAVIGATION);
    if (axis == tb::AXIS_X) return false;
    if (!forward) return focusOn(utils::childById(topBar, "btn_close_fullscreen_wnd"), tb::WIDGET_FOCUS_REASON_NAVIGATION);
    return true;  // down from the lowest label keeps the focus there
}

void GalaxyMapUi::onSimpleEvent(const events::SimpleEvent& event) {
    namespace se = events::simple_event;
    switch (event.id) {
    case se::CURRENCY_CHANGED: showSoftCurrency(); break;
    // Both openings fade the HUD out for the length of the view change; the matching shown event
    // fades it back in.
    case se::GALAXY_MAP_OPENING:
    case se::SOLAR_SYSTEM_OPENING:
        HudNotification::hide();
        utils::fadeOutWidget(m_hud, false, 400.0);
        break;
    case se::GALAXY_MAP_SHOWN:
        utils::fadeInWidget(m_hud, tb::ANIMATION_CURVE_SPEED_UP, 200.0);
        // The caption comes once the map has centred: the labels it passes
        // on the way would run under it.
        utils::setVisible(m_captions, false);
        break;
    // The system's caption can be set at once, and setting it also undoes the hiding of the
    // captions done for the galaxy map.
    case se::SOLAR_SYSTEM_SHOWN:
        utils::fadeInWidget(m_hud, tb::ANIMATION_CURVE_SPEED_UP, 200.0);
        showSystemCaption();
        break;
    case se::QUEST_CLAIMED:
    case se::QUEST_PROGRESS: refreshQuestsBadge(m_questsButton); break;
    default: break;
    }
}

FullScreenWindow* GalaxyMapUi::popFullScreenWindow() {
    FullScreenWindow* popped = HangarTopHudCommon::popFullScreenWindow();
    // The focus goes back to the HUD once the last screen has left; while another remains, it is
    // not pulled from under it. The safe pointer reads null if the remembered widget has since
    // been deleted.
    if (popped != nullptr && isStackEmpty() && m_lastHudFocus.Get() != nullptr) {
        m_lastHudFocus.Get()->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
    }
    return popped;
}

void GalaxyMapUi::OnWidgetDelete(tb::TBWidget* widget) {
    // As a global listener this hears of other widgets' deletion too, so the address is compared
    // and the widget itself is not touched.
    if (widget == m_lockedPopup) m_lockedPopup = nullptr;
}

bool GalaxyMapUi::OnWidgetDying(tb::TBWidget* widget) {
    // Covers windows that close without passing through popFullScreenWindow, such as the location
    // details. Returning false lets the dying go on.
    if (tb::TBSafeCast<tb::TBWindow>(widget) != nullptr && isStackEmpty() && m_lastHudFocus.Get() != nullptr) {
        m_lastHudFocus.Get()->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
    }
    return false;
}

// Relies on the toolkit reporting the loss of focus before the gain, so that m_lastUnfocused names
// the widget the focus came from. Coming to the close button from the quests or add-currency
// button, the focus is sent on to the player level instead. That move calls this handler again,
// but with another id, so it does not loop; if it fails, the close button keeps the focus.
void GalaxyMapUi::OnWidgetFocusChanged(tb::TBWidget* widget, bool focused) {
    if (focused && utils::liesIn(widget, m_hud)) m_lastHudFocus.Set(widget);
    if (!focused) m_lastUnfocused.Set(widget);
    if (focused && widget != nullptr && widget->GetID() == tb::TBID("btn_close_fullscreen_wnd")) {
        tb::TBWidget* before = m_lastUnfocused.Get();
        if (before != nullptr && (before->GetID() == tb::TBID("btn_quests") ||
                                  before->GetID() == tb::TBID("btn_add_soft_currency"))) {
            if (focusOn(utils::childById(m_hud, "player_level_stats_info"), tb::WIDGET_FOCUS_REASON_UNKNOWN)) {
                tb::TBWidget::SetAutoFocusState(true);
            }
        }
    }
}

bool GalaxyMapUi::OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& ev) {
    (void)widget;
    if (ev.type == tb::EVENT_TYPE_KEY_UP && ev.special_key == tb::TB_KEY_ESC) {
        // Escape aimed at a window or something inside it is left to that window, or one press
        // would both close it and act as back here.
        if (tb::TBSafeCast<tb::TBWindow>(ev.target) != nullptr || utils::insideWindow(ev.target)) return false;
        handleBackButtonPressed(true);
        return true;
    }
    if (ev.type != tb::EVENT_TYPE_CLICK || ev.target == nullptr) return false;
    // Tested by container before the ids, so a click on whatever lies inside it opens the store.
    if (utils::liesIn(ev.target, softCurrencyContainer)) {
        showCurrencyStoreWindow();
        return true;
    }
    const tb::TBID id = ev.target->GetID();
    if (id == tb::TBID("btn_close_fullscreen_wnd")) {
        handleBackButtonPressed(false);
        return true;
    }
    if (id == tb::TBID("btn_quests")) {
        // A second click while the menu is up opens no second one, but still counts as handled.
        if (noWindowOfType(tb::GetTypeId<QuestsMenu>())) pushFullScreenWindow(new QuestsMenu(), true);
        return true;
    }
    if (id == tb::TBID("btn_leaderboards")) {
        SocialGamingHelpers::openLeaderboards();
        return true;
    }
    if (id == tb::TBID("btn_hud_settings")) {
        // Going to the same scene again builds its HUD afresh, so that its texts are translated
        // anew.
        OptionsWindow::openApplyingLanguage(kOpenedFromGalaxyMap, [] {
            if (GameFlow* flow = services().flow) flow->gotoScene(GALAXY_MAP, nullptr);
        });
        return true;
    }
    return false;
}

} // namespace zorva
