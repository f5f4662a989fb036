/*
 * Keeps a HUD's full-screen windows in a vector whose back is the screen on show, and moves the
 * shared background and two HUD panels in step with it. A push hides the window below, places the
 * new one under the top bar and announces it; a pop fades the top one out and brings back what lay
 * under it. Push undoes its own changes when memory runs out. The currency store opens through an
 * asynchronous product request, and a shared alive flag tells late callbacks whether this object
 * still exists.
 */
#include "game/ui/hangar/HangarTopHudCommon.h"

#include <cstring>
#include <new>

#include "game/app/Events.h"
#include "game/app/GameSounds.h"
#include "game/app/GameServices.h"
#include "game/gameplay/LoaderReports.h"
#include "game/online/IAPHelpers.h"
#include "game/online/PlatformServices.h"
#include "game/state/GameState.h"
#include "game/state/QuestManager.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/common/ModalSpinner.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/CurrencyStoreWindow.h"
#include "game/ui/hangar/FullScreenWindow.h"
#include "game/ui/hangar/PlayerStatsWindow.h"
#include "tb/TBWidget.h"

namespace zorva {

namespace {

constexpr double kFadeOutMs = 400.0;
constexpr double kFadeInMs = 200.0;
constexpr int kSpeedUpCurve = 2;

void setVisibleUnderRoot(const char* id, bool visible) {
    tb::TBWidget* root = ui::guiRoot();
    tb::TBWidget* widget = root != nullptr ? root->GetWidgetByID(tb::TBID(id)) : nullptr;
    if (widget != nullptr) widget->SetVisibility(visible ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_INVISIBLE);
}

void setVisible(tb::TBWidget* widget, bool visible) {
    if (widget != nullptr) widget->SetVisibility(visible ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_INVISIBLE);
}

} // namespace

int HangarTopHudCommon::topBarHeight() {
    tb::TBWidget* root = ui::guiRoot();
    tb::TBWidget* bar = root != nullptr ? root->GetWidgetByID(tb::TBID("hud_top_bgr")) : nullptr;
    if (bar != nullptr) return bar->GetRect().h;
    if (!m_reportedNoTopBar) {
        m_reportedNoTopBar = true;
        reportLoaderProblem("hud", "the GUI has no \"hud_top_bgr\"; full-screen windows start at the top");
    }
    return 0;
}

void HangarTopHudCommon::pushFullScreenWindow(FullScreenWindow* window, bool showBackground) {
    if (window == nullptr) return;
    for (const Entry& entry : stack) {
        // Compares class names, so a derived window with its own name counts as different. The
        // check comes before anything is changed, which lets a duplicate die with the current
        // screen untouched.
        if (std::strcmp(entry.window->GetClassName(), window->GetClassName()) == 0) {
            window->Die();
            return;
        }
    }
    HudNotification::hide();
    tb::TBWidget* root = ui::guiRoot();
    const int width = ui::screenWidth();
    const int height = ui::screenHeight();
    FullScreenWindow* below = stack.empty() ? nullptr : stack.back().window;
    tb::TBWidget* madeBackground = nullptr;
    bool stacked = false;
    try {
        if (below == nullptr) {
            background = madeBackground = new tb::TBWidget();
            background->SetRect(tb::TBRect(0, 0, width, height));
            background->SetSkinBg(tb::TBID("ShopContents"));
            if (root != nullptr) root->AddChild(background, tb::WIDGET_Z_BOTTOM);
        } else {
            setVisible(below, false);
        }
        const int top = topBarHeight();
        // With a screen 1080 high and a bar of 96, the window starts at y 96 and is 984 high.
        window->SetRect(tb::TBRect(0, top, width, height - top));
        setVisibleUnderRoot("bottom_panel", false);
        setVisibleUnderRoot("captions_content", false);
        stack.push_back({window, showBackground});
        // Set after push_back returns: if the vector itself fails to grow, the handler must not
        // pop the entry of the window below.
        stacked = true;
        window->openCurrencyStore = currencyStoreOpener();
        setVisible(background, showBackground);
        GameSounds::playSound("event:/CommonSounds/popup_open");
        utils::fadeInWidget(window, kSpeedUpCurve, kFadeInMs);
        if (root != nullptr) root->AddChild(window, tb::WIDGET_Z_TOP);
        window->onShow();
    } catch (const std::bad_alloc&) {
        // Out of memory on its way in: the window is not opened, and the
        // screen under it is left as it was, its buttons shown, for the
        // player to press again; the failure goes on.
        if (stacked) stack.pop_back();
        if (below != nullptr) {
            setVisible(below, true);
        } else {
            background = nullptr;
            setVisibleUnderRoot("bottom_panel", true);
            setVisibleUnderRoot("captions_content", true);
        }
        // Die() can run out of memory too. Catching that inside the loop lets the background be
        // taken down even if the window's turn fails, and keeps the first exception as the one
        // rethrown.
        for (tb::TBWidget* opened : {static_cast<tb::TBWidget*>(window), madeBackground}) {
            if (opened == nullptr) continue;
            try {
                opened->Die();
            } catch (const std::bad_alloc&) {
                // Out of the tree all the same.
            }
        }
        throw;
    }
    ui::publish(events::UiFullScreenWindowShown{window});
}

FullScreenWindow* HangarTopHudCommon::popFullScreenWindow() {
    if (stack.empty()) return nullptr;
    FullScreenWindow* top = stack.back().window;
    // onHide() and the event come while the window is still on the stack, so a subscriber that
    // asks for getTopWindow() gets the window being closed.
    top->onHide();
    ui::publish(events::UiFullScreenWindowPopped{top});
    utils::fadeOutWidget(top, true, kFadeOutMs);
    stack.pop_back();
    if (stack.empty()) {
        if (background != nullptr) utils::fadeOutWidget(background, true, kFadeOutMs);
        // Dropped while the widget is still fading, so a push during those 400 ms makes a new
        // background instead of reusing one about to die.
        background = nullptr;
        setVisibleUnderRoot("bottom_panel", true);
        setVisibleUnderRoot("captions_content", true);
    } else {
        setVisible(stack.back().window, true);
        // The background follows the entry now on top: if a window pushed with true lay under one
        // pushed with false, popping the upper one shows the background again.
        setVisible(background, stack.back().showBackground);
        stack.back().window->onShow();
    }
    GameSounds::playSound("event:/CommonSounds/popup_closed");
    return top;
}

void HangarTopHudCommon::refreshQuestsBadge(tb::TBWidget* questsButton) {
    const GameState* state = ui::gameState();
    const bool waiting =
        state != nullptr && state->m_questManager != nullptr && state->m_questManager->countCompletedQuests() > 0;
    utils::setBadge(questsButton, "btn_quests", waiting);
}

bool HangarTopHudCommon::noWindowOfType(tb::TB_TYPE_ID type) const {
    for (const Entry& entry : stack) {
        if (entry.window->IsOfTypeId(type)) return false;
    }
    return true;
}

void HangarTopHudCommon::showCurrencyStoreWindow() {
    // The store, its spinner and its product request belong to the
    // free-to-play edition alone.
    if (!platform::isF2P()) return;
    if (!noWindowOfType(tb::GetTypeId<CurrencyStoreWindow>())) return;
    IAPHelpers* store = services().store;
    // A busy purchase layer drops the request unanswered: no spinner waits
    // for it.
    if (store == nullptr || store->isBusy()) {
        utils::createStoreErrorPopup();
        return;
    }
    utils::showModalSpinner();
    // The answer may come after the HUD is gone, so the lambda holds its own reference to the
    // alive flag and reads it before touching a member. The window check is repeated because a
    // store may have been opened in the meantime.
    store->requestProducts([this, stillHere = m_alive](bool success) {
        utils::hideModalSpinner();
        if (!success) {
            utils::createStoreErrorPopup();
            return;
        }
        // The HUD may have gone with its scene while the store answered.
        if (!*stillHere || !noWindowOfType(tb::GetTypeId<CurrencyStoreWindow>())) return;
        pushFullScreenWindow(new CurrencyStoreWindow(), true);
    });
}

std::function<void()> HangarTopHudCommon::currencyStoreOpener() {
    // A window can keep this closure longer than the HUD lives; once the destructor has cleared
    // the flag, calling it does nothing.
    return [this, stillHere = m_alive] {
        if (*stillHere) showCurrencyStoreWindow();
    };
}

void HangarTopHudCommon::showPlayerStatsWindow() {
    if (noWindowOfType(tb::GetTypeId<PlayerStatsWindow>())) pushFullScreenWindow(new PlayerStatsWindow(), true);
}

} // namespace zorva
