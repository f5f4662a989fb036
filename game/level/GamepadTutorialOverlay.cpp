/*
 * Puts the overlay on screen and keeps it there until the player confirms. The constructor loads
 * the layout, fades it in and hides the prompt; OnProcess then counts down and clears m_locked,
 * the flag by which OnEvent decides whether to swallow input or act on it.
 */
#include "game/level/GamepadTutorialOverlay.h"

#include <utility>

#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBAnimation.h"

namespace zorva {

namespace {

constexpr double kFadeMs = 200.0;

} // namespace

GamepadTutorialOverlay::GamepadTutorialOverlay(const char* layoutPath, GameHold hold) : m_hold(std::move(hold)) {
    SetGravity(tb::WIDGET_GRAVITY_ALL);
    SetRect(tb::TBRect(0, 0, ui::screenWidth(), ui::screenHeight()));
    ui::loadLayout(this, layoutPath);
    utils::layOutChildren(this);
    if (tb::TBWidget* root = ui::guiRoot()) root->AddChild(this);
    utils::fadeInWidget(this, tb::ANIMATION_CURVE_SPEED_UP, kFadeMs);
    // Looked up only after the layout is loaded, as the prompt is one of its widgets. A layout
    // without it still unlocks, just with no prompt to show.
    m_tapToContinue.Set(GetWidgetByID(tb::TBID("tap_to_continue")));
    if (tb::TBWidget* prompt = m_tapToContinue.Get()) prompt->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
    SetIsFocusable(true);
    SetClickByKey(true);
    SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
    SetSkinBg(tb::TBID("DontDrawFocus"));
}

void GamepadTutorialOverlay::OnProcess() {
    tb::TBWindow::OnProcess();
    if (!m_locked) return;
    m_countdown -= ui::gameFrameSeconds();
    if (m_countdown > 0.0f) return;
    if (tb::TBWidget* prompt = m_tapToContinue.Get()) {
        prompt->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
        utils::fadeInWidget(prompt, tb::ANIMATION_CURVE_SPEED_UP, kFadeMs);
    }
    m_locked = false;
}

bool GamepadTutorialOverlay::OnEvent(const tb::TBWidgetEvent& ev) {
    if (m_locked) return true;
    const bool enter = ev.type == tb::EVENT_TYPE_KEY_UP && ev.special_key == tb::TB_KEY_ENTER;
    if (ev.type == tb::EVENT_TYPE_CLICK || enter) {
        Close();
        return true;
    }
    return tb::TBWindow::OnEvent(ev);
}

// Released here and not left to the destructor, because TurboBadger can keep a dying widget around
// while it animates out.
void GamepadTutorialOverlay::OnDie() { m_hold.release(); }

} // namespace zorva
