/*
 * Builds the main menu window from its layout, dims the widgets that are to fade in, and sets up
 * the promotion banner from the server's configuration. The fade chain starts from a posted call,
 * and input opens only when onInputDelayOver is called. After that OnEvent sends each click by
 * widget id to a link, to a helper such as newGame or loadGame, or to the scene. Popups and the
 * save chooser answer later through callbacks that hold safe pointers, so a menu that has gone or
 * is dying is left alone. Widgets are looked up by id at each use and skipped when absent.
 */
#include "game/scenes/MainMenuUI.h"

#include <vector>

#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/database/LanguageText.h"
#include "game/gameplay/LoaderReports.h"
#include "game/online/PlatformServices.h"
#include "game/online/ServerAccessor.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/SceneCreationParams.h"
#include "game/state/GameState.h"
#include "game/ui/common/FadeAnimationChain.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/SaveLoadWindow.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/OptionsWindow.h"
#include "tb/TBWidgetsAnimationManager.h"

namespace zorva {

namespace {

// Completing this mission is the single test for progress: it enables "btn_resume" in the
// constructor and makes newGame ask before starting over.
const grelt::Id kResumeAfterMission("ss_flamy_battle_1");
constexpr double kLeaveFadeMs = 500.0;
constexpr double kChainStepMs = 300.0;

// Matches at position 0 only, so "http:" fails, and so does an address that merely contains
// "https:" further along. The test is case-sensitive.
bool isHttps(const std::string& url) { return url.rfind("https:", 0) == 0; }

tb::TBWidget* byId(tb::TBWidget* window, const char* id) { return window->GetWidgetByID(tb::TBID(id)); }

} // namespace

MainMenuUI::MainMenuUI(MainMenuScene* scene, const char* layout) : m_scene(scene) {
    // The backdrop shows through: no window frame.
    SetSkinBg(tb::TBID());
    SetGravity(tb::WIDGET_GRAVITY_ALL);
    ui::loadLayout(this, layout);
    // Every id the menu reads: a layout without one of them is worth a line.
    utils::reportMissingIds(this, "main_menu", layout,
                            {"main_logo", "btn_resume", "btn_new_game", "btn_load_game", "btn_options", "main_widget",
                             "btn_hv", "layout_qv2_promo", "txt_qv2_prompt", "btn_qv2"},
                            "the menu goes without");
    // With no game state at all the button is disabled too, just as for a player who has not
    // finished the mission.
    const GameState* state = ui::gameState();
    tb::TBWidget* resume = byId(this, "btn_resume");
    if (resume != nullptr && (state == nullptr || !state->isMissionComplete(kResumeAfterMission))) {
        resume->SetState(tb::WIDGET_STATE_DISABLED, true);
    }
    // Keep this list the same as the one in startFadeChain: a widget dimmed here but missing there
    // would stay all but invisible.
    for (const char* id : {"main_logo", "btn_resume", "btn_new_game", "btn_load_game", "btn_options"}) {
        if (tb::TBWidget* widget = byId(this, id)) widget->SetOpacity(0.001f);
    }
    // The posted call can run after the menu has been deleted; the safe pointer then yields null
    // and nothing happens.
    ui::postToEngine([guard = tb::TBWidgetSafePointer(this)] {
        if (auto* menu = static_cast<MainMenuUI*>(guard.Get())) menu->startFadeChain();
    });
    SetCloseOnEscape(false);

    // Without a server the default-constructed configuration decides whether the banner shows.
    const ServerAccessor* server = services().server;
    const RemoteConfig config = server != nullptr ? server->getRemoteConfig() : RemoteConfig();
    if (tb::TBWidget* promo = byId(this, "layout_qv2_promo")) {
        if (config.LogoShouldShow) {
            promo->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
            // The address of this platform comes from the server: only a
            // secure web page is ever opened from it. A platform the answer
            // names no store of (the desktop) opens the maker's site, where
            // the new chapter is told of, rather than a phone's store.
            m_promoUrl = isHttps(config.clickUrl()) ? config.clickUrl() : std::string(ZORVA_MAKER_SITE_URL);
            if (tb::TBWidget* prompt = byId(this, "txt_qv2_prompt")) {
                prompt->SetText(translate(tb::TBID(config.LogoAvailableNow ? "QV2_AVAILABLE" : "QV2_SUBSCRIBE")).c_str());
            }
        } else {
            promo->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
        }
    }
    // On a TV, focus navigation passes over these two link buttons.
    if (platform::isTvDevice()) {
        for (const char* id : {"btn_hv", "btn_qv2"}) {
            if (tb::TBWidget* widget = byId(this, id)) widget->SetIsFocusable(false);
        }
    }
}

MainMenuUI::~MainMenuUI() { m_fadeChain.reset(); }

// The chain was given raw pointers to child widgets, so it is dropped as soon as the window starts
// to die, not only at deletion. The destructor's own reset is then harmless.
void MainMenuUI::OnDie() { m_fadeChain.reset(); }

void MainMenuUI::startFadeChain() {
    std::vector<tb::TBWidget*> widgets;
    for (const char* id : {"main_logo", "btn_resume", "btn_new_game", "btn_load_game", "btn_options"}) {
        if (tb::TBWidget* widget = byId(this, id)) widgets.push_back(widget);
    }
    m_fadeChain = std::make_unique<FadeAnimationChain>(widgets, tb::ANIMATION_CURVE_LINEAR, kChainStepMs);
}

// False before the posted startFadeChain has run, and again after OnDie.
bool MainMenuUI::isFading() const { return m_fadeChain != nullptr && m_fadeChain->isRunning(); }

// Input is opened before the early return, so mouse and touch players get it too; the rest only
// matters for focus navigation. For a new player "btn_resume" is disabled, so the focus lands on
// "btn_new_game".
void MainMenuUI::onInputDelayOver() {
    SetIgnoreInput(false);
    if (!platform::isTvDevice() && !ui::hasGameControllers()) {
        return;
    }
    if (tb::TBWidget::focused_widget != nullptr) {
        tb::TBWidget::focused_widget->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
    }
    tb::TBWidget* resume = byId(this, "btn_resume");
    tb::TBWidget* first = resume != nullptr && !resume->GetDisabled() ? resume : byId(this, "btn_new_game");
    if (first != nullptr) first->SetFocus(tb::WIDGET_FOCUS_REASON_NAVIGATION);
    tb::TBWidget::SetAutoFocusState(true);
}

void MainMenuUI::fadeOut() { utils::fadeOutWidget(this, false, kLeaveFadeMs); }

bool MainMenuUI::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type != tb::EVENT_TYPE_CLICK || ev.target == nullptr) {
        return tb::TBWindow::OnEvent(ev);
    }
    // Clicks during the blocked time are reported as handled, so they go no further.
    if (GetIgnoreInput()) {
        return true;
    }
    const tb::TBID id = ev.target->GetID();
    if (id == tb::TBID("btn_hv")) {
        utils::openLink(ZORVA_MAKER_SITE_URL);
        return true;
    }
    if (id == tb::TBID("btn_qv2")) {
        logAnalyticsEvent("qv2_click");
        if (!m_promoUrl.empty()) utils::openLink(m_promoUrl);
        return true;
    }
    if (id == tb::TBID("btn_resume")) {
        // The fade starts before the scene is called, the order the scene's leave operations
        // expect.
        fadeOut();
        if (m_scene != nullptr) m_scene->continueGame();
        return true;
    }
    if (id == tb::TBID("btn_new_game")) {
        newGame();
        return true;
    }
    if (id == tb::TBID("btn_load_game")) {
        loadGame();
        return true;
    }
    if (id == tb::TBID("btn_options")) {
        openOptions();
    }
    return tb::TBWindow::OnEvent(ev);
}

void MainMenuUI::newGame() {
    const GameState* state = ui::gameState();
    if (state == nullptr || !state->isMissionComplete(kResumeAfterMission)) {
        // Nothing to lose yet.
        fadeOut();
        if (m_scene != nullptr) m_scene->startNewGame();
        return;
    }
    // Remembers the focused widget so that the window can give it the focus back when it becomes
    // active again after the popup.
    SetLastFocus(tb::TBWidget::focused_widget);
    InformationPopup* confirm = InformationPopup::createConfirmationWithKey(tb::TBID("YOU_SURE_START_NEW_GAME"));
    confirm->onOk = [guard = tb::TBWidgetSafePointer(this)] {
        auto* menu = static_cast<MainMenuUI*>(guard.Get());
        // A dying widget still exists, so a non-null pointer is not enough: without the second
        // check a menu on its way out could start a game.
        if (menu == nullptr || menu->GetIsDying()) return;
        menu->fadeOut();
        if (menu->m_scene != nullptr) menu->m_scene->startNewGame();
    };
    if (tb::TBWidget* ok = confirm->GetWidgetByID(tb::TBID("btn_ok"))) ok->SetSkinBg(tb::TBID("TBButton"));
}

void MainMenuUI::loadGame() {
    SetLastFocus(tb::TBWidget::focused_widget);
    // Only the inner "main_widget" fades, not the window, because closing the chooser without a
    // save has to bring the buttons back.
    if (tb::TBWidget* main = byId(this, "main_widget")) utils::fadeOutWidget(main, false, kLeaveFadeMs);
    auto* window = new SaveLoadWindow(SaveLoadWindow::kLoadMode);
    window->onClosed = [guard = tb::TBWidgetSafePointer(this), chooser = tb::TBWidgetSafePointer(window)] {
        auto* menu = static_cast<MainMenuUI*>(guard.Get());
        auto* closed = static_cast<SaveLoadWindow*>(chooser.Get());
        if (menu == nullptr || menu->GetIsDying()) return;
        // A chooser that is already gone counts as no choice, the same as empty data: the menu
        // fades back in and the scene is not called.
        const std::vector<std::uint8_t> bytes = closed != nullptr ? closed->getLoadedData() : std::vector<std::uint8_t>();
        if (bytes.empty()) {
            if (tb::TBWidget* main = byId(menu, "main_widget")) utils::fadeInWidget(main, 2, kLeaveFadeMs);
            return;
        }
        // Here the scene is asked first and the window fades only on success, unlike the other
        // ways out, because these bytes may be refused.
        if (menu->m_scene != nullptr && menu->m_scene->loadSavedGame(bytes)) {
            menu->fadeOut();
        } else {
            menu->savedGameRefused();
        }
    };
}

// Undoes both fades: the window's own, if one is running, and that of "main_widget" from loadGame.
// Running animations are aborted first, otherwise one could go on changing the opacity after it is
// set to 1.
void MainMenuUI::savedGameRefused() {
    tb::TBWidgetsAnimationManager::AbortAnimations(this);
    SetOpacity(1.0f);
    SetIgnoreInput(false);
    if (tb::TBWidget* main = byId(this, "main_widget")) utils::fadeInWidget(main, 2, kLeaveFadeMs);
    InformationPopup::createInfoWithKey(tb::TBID("SAVE_CANNOT_BE_LOADED"));
}

void MainMenuUI::openOptions() {
    SetLastFocus(tb::TBWidget::focused_widget);
    // Texts such as the banner prompt are translated once, in the constructor, so the scene is
    // entered anew to show another language. The callback captures nothing and looks up the flow
    // when it runs, so it does not depend on this menu still existing.
    OptionsWindow::openApplyingLanguage(OptionsWindow::kFromMainMenu, [] {
        if (GameFlow* flow = services().flow) flow->gotoScene(MAIN_MENU, std::make_shared<MainMenuCreationParams>(false));
    });
}

} // namespace zorva
