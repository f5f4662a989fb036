/*
 * Puts up the hangar's interface and decides what greets the player on arrival. The constructor
 * builds the HUD hidden, posts its reveal to the engine and opens a pending story dialogue; the
 * end of that dialogue, or a short timer when none is open, starts the chain of bonuses and review
 * prompts. Widget removals keep the chain going, since this object listens to the whole GUI.
 * Requests for the ships view and for focus go to the HUD, looked up anew through a safe pointer
 * because the GUI tree may have destroyed it.
 */
#include "game/ui/hangar/HangarUi.h"

#include "game/app/Events.h"

#include "engine/controller/EngineController.h"
#include "engine/core/InputManager.h"
#include "engine/core/TimeManager.h"
#include "game/app/GameServices.h"
#include "game/database/LanguageText.h"
#include "game/online/SocialGamingHelpers.h"
#include "game/state/DailyBonus.h"
#include "game/state/GameState.h"
#include "game/state/NarrativeState.h"
#include "game/state/Tutorial.h"
#include "game/ui/common/GameOutro.h"
#include "game/ui/common/ReviewPromptPopup.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/common/TutorialStages.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/common/WindowsStack.h"
#include "game/ui/hangar/BonusPopup.h"
#include "game/ui/hangar/HangarHud.h"
#include "game/ui/hangar/ShipUniformsWindow.h"
#include "game/ui/hangar/ShipsView.h"
#include "game/ui/hangar/UpgradeShipWindow.h"

namespace zorva {

HangarUi::HangarUi(HangarHost* scene) : m_windowsStack(std::make_unique<WindowsStack>()), m_scene(scene) {
    tb::TBWidgetListener::AddGlobalListener(this);
    m_narrativeClosed = ui::subscribe(this, &HangarUi::onNarrativeDialogueClosed);
    ui::loadSceneSkin("data/gui/skins/default/skin.tb.txt", "data/gui/skins/hangar/skin.tb.txt");
    auto* made = new HangarHud(scene);
    made->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
    m_hud.Set(made);
    // The intro starts from the laid-out HUD, at the first update of the
    // built scene; the HUD may be gone by then with its GUI.
    auto hud = std::make_shared<tb::TBWidgetSafePointer>(made);
    // The task captures a safe pointer of its own and not this object, so it can run after the
    // HangarUi is destroyed. The intro starts before the HUD is made visible, so the resting
    // layout is not shown first.
    ui::postToEngine([hud] {
        auto* shown = static_cast<HangarHud*>(hud->Get());
        if (shown == nullptr) return;
        shown->playIntroAnimation(true);
        shown->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
    });
    // A dialogue earned in the last mission opens now; its window starts
    // the chain below when it closes.
    if (GameState* state = ui::gameState(); state != nullptr && state->m_narrativeState != nullptr) {
        state->m_narrativeState->showPendingNarrative();
    }
    // With a narrative window open, onNarrativeDialogueClosed() takes over the follow-up;
    // otherwise the timer does. Without a root no such window can be found, so the timer is used
    // then as well.
    if (tb::TBWidget* root = ui::guiRoot(); root == nullptr || root->GetWidgetByID(tb::TBID("_narrative_fullscreen")) == nullptr) {
        if (grelt::svc().isInitialized()) {
            grelt::svc().timeManager().addTimer(
                [this, alive = m_alive] {
                    if (*alive) afterEntering();
                },
                0.5f);
        }
    }
    if (GameFlow* flow = services().flow) flow->addLifecycleListener(this);
}

bool HangarUi::showPendingLocationBonus() {
    // The qualifier reaches the namespace function, which the member of the same name hides. The
    // id given to the popup is what OnWidgetRemove() later compares.
    return zorva::showPendingLocationBonus([](const std::string& text, const GameCurrency& amount, const std::string& id) {
        auto* popup = new BonusPopup(text, amount);
        if (!id.empty()) popup->SetID(tb::TBID(id.c_str()));
    });
}

void HangarUi::afterEntering() {
    if (showPendingLocationBonus()) return;
    GameState* state = ui::gameState();
    if (state == nullptr || !state->m_freeHuntJustWon) return;
    // A counter of 10 leaves a remainder of 0 and asks for the prompt; 7 leaves 2 and does not.
    // The flag is cleared in both cases, so the same win does not prompt again.
    if (state->m_freeHuntCounter >= 5 && state->m_freeHuntCounter % 5 == 0) ReviewPromptPopup::tryShow(world());
    state->m_freeHuntJustWon = false;
}

void HangarUi::OnWidgetRemove(tb::TBWidget* /*parent*/, tb::TBWidget* child) {
    if (child == nullptr) return;
    const tb::TBID id = child->GetID();
    const bool bonus = tb::TBSafeCast<BonusPopup>(child) != nullptr;
    // Forms a chain: a bonus popup shown here comes back through this method when it is removed,
    // and the next pending bonus follows until none is left.
    if (bonus || tb::TBSafeCast<GameOutro>(child) != nullptr) showPendingLocationBonus();
    if (bonus && (id == tb::TBID("_bonus_flamy") || id == tb::TBID("_bonus_bigplanet"))) {
        ReviewPromptPopup::tryShow(world());
    }
    if (tb::TBSafeCast<HudNotification>(child) != nullptr && id == tb::TBID("_hud_notif_new_ship_crafted")) {
        ReviewPromptPopup::tryShow(world());
    }
    if (id == tb::TBID("_review_popup")) {
        const auto* review = tb::TBSafeCast<ReviewPromptPopup>(child);
        if (review != nullptr && review->isRewarded()) {
            new BonusPopup(translate(tb::TBID("BONUS_RATE_GAME")), MakeCurrency(5000, CurrencyKind::SOFT));
        }
    }
}

// The unchecked cast relies on the constructor being the one place that sets m_hud, and it sets a
// HangarHud. A null stays null.
HangarHud* HangarUi::getHud() const { return static_cast<HangarHud*>(m_hud.Get()); }

grelt::World* HangarUi::world() const { return m_scene != nullptr ? m_scene->getWorld() : nullptr; }

void HangarUi::onNarrativeDialogueClosed(const events::NarrativeDialogueClosed& event) {
    const bool last = event.dialogue == grelt::Id("ss_cloudy_after_mission_7");
    // After the last dialogue the bonus check is skipped here; OnWidgetRemove() makes it when a
    // GameOutro goes.
    if (!last) showPendingLocationBonus();
    if (event.dialogue == grelt::Id("ss_flamy_after_mission_1")) {
        HudNotification::create(tb::TBID("TUTORIAL_INFO_LOOK_IN_HANGAR"), 0);
    }
    if (last) SocialGamingHelpers::unlockAchievement(grelt::Id("ACHIEVEMENT_FINISH_GAME"));
}

HangarUi::~HangarUi() {
    *m_alive = false;
    // The flag above disarms the entering timer, which may still be pending. Callbacks are
    // unhooked before the members go, so that events do not reach a half-destroyed object.
    m_narrativeClosed = EventBus::Subscription();
    tb::TBWidgetListener::RemoveGlobalListener(this);
    if (GameFlow* flow = services().flow) flow->removeLifecycleListener(this);
    m_windowsStack.reset();
}

void HangarUi::setInputEnabled(bool enabled) {
    if (tb::TBWidget* root = ui::guiRoot()) {
        root->SetDimWhenDisabled(false);
        root->SetState(tb::WIDGET_STATE_DISABLED, !enabled);
        root->SetIgnoreInput(!enabled);
    }
    ui::setInputEnabled(enabled);
}

namespace {
// Null when there is no HUD or no ships view, which turns the calls built on it into no-ops.
ShipsView* shipsViewOf(const HangarHud* hud) {
    return hud != nullptr ? tb::TBSafeCast<ShipsView>(hud->getShipsView()) : nullptr;
}
} // namespace

void HangarUi::setShipsPreviewMode(bool preview) {
    if (ShipsView* view = shipsViewOf(getHud())) view->setPreviewMode(preview);
}

void HangarUi::openShipsView(grelt::Id ship) {
    HangarHud* hud = getHud();
    if (hud == nullptr || !hud->noWindowOfType(tb::GetTypeId<ShipsView>())) return;
    hud->pushFullScreenWindow(new ShipsView(ship, *hud), false);
    constexpr auto kScreen = static_cast<std::int32_t>(TutorialScreen::HANGAR);
    // The stage is queued now but shown from the posted task below, which fetches the game state
    // again because it may have changed by then.
    if (GameState* state = ui::gameState(); state != nullptr && state->m_tutorial != nullptr) {
        state->m_tutorial->tryEnqueue(grelt::Id("TUTORIAL_STAGE_SHIPS_LIST"), kScreen);
    }
    // Once the view has come in, over it rather than under it.
    ui::postToEngine([] {
        GameState* now = ui::gameState();
        if (now != nullptr && now->m_tutorial != nullptr) now->m_tutorial->tryShow(kScreen);
    });
}

void HangarUi::closeShipsView() {
    HudNotification::hide();
    HangarHud* hud = getHud();
    if (hud == nullptr) return;
    // The pop comes first: when it empties the stack it makes bottom_panel visible again, ready
    // for the intro and the fade. With no ships view stacked, those two still run.
    if (hud->getShipsView() != nullptr) hud->popFullScreenWindow();
    hud->playIntroAnimation(false);
    if (tb::TBWidget* bottom = hud->GetWidgetByID(tb::TBID("bottom_panel"))) {
        utils::fadeInWidget(bottom, tb::ANIMATION_CURVE_SPEED_UP, 200.0);
        bottom->SetState(tb::WIDGET_STATE_DISABLED, false);
    }
}

void HangarUi::showShip(grelt::Id ship, bool isFirst, bool isLast) {
    if (ShipsView* view = shipsViewOf(getHud())) view->showShip(ship, isFirst, isLast);
}

bool HangarUi::isAnyWindowOpen() const {
    const HangarHud* hud = getHud();
    // Popups and full-screen windows are tracked separately: one stacked screen with no popup
    // gives true through the second test.
    return m_windowsStack->count() > 0 || (hud != nullptr && !hud->isStackEmpty());
}

void HangarUi::focusHud() {
    if (HangarHud* hud = getHud()) hud->restoreFocus();
}

void HangarUi::focusShipsView() {
    if (ShipsView* view = shipsViewOf(getHud())) view->focusBuyButton();
}

void HangarUi::focusTopWindow() {
    const HangarHud* hud = getHud();
    FullScreenWindow* top = hud != nullptr ? hud->getTopWindow() : nullptr;
    // A null or another kind of window fails both casts, and the focus stays where it was.
    if (auto* upgrade = tb::TBSafeCast<UpgradeShipWindow>(top)) upgrade->focusFirstKindButton();
    if (auto* uniforms = tb::TBSafeCast<ShipUniformsWindow>(top)) uniforms->focusPurchaseButton();
}

} // namespace zorva
