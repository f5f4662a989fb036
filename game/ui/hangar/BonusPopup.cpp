/*
 * Stages a bonus popup in two steps driven by animation events. The constructor hides the content
 * and the icon, shows the window and posts a task that drops the content in from above. When an
 * animation stops, OnAnimationStop reveals the icon and shrinks it into place with a sound. The
 * posted task and the popup share the m_alive flag, which lets the task notice that the popup was
 * destroyed before it ran.
 */
#include "game/ui/hangar/BonusPopup.h"

#include "game/app/GameSounds.h"
#include "game/database/LanguageText.h"
#include "game/ui/common/Dimmer.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBAnimation.h"
#include "tb/TBEditField.h"
#include "tb/TBImageWidget.h"
#include "tb/TBWidgetsAnimationManager.h"

namespace zorva {

BonusPopup::BonusPopup(const std::string& text) {
    loadLayout("data/gui/hangar/bonus_popup.tb.txt");
    if (Dimmer* dimmer = getDimmer()) dimmer->closeOnClick = false;
    if (tb::TBWidget* info = GetWidgetByID(tb::TBID("txt_bonus_info"))) {
        if (auto* field = tb::TBSafeCast<tb::TBEditField>(info)) field->SetTextAlign(tb::TB_TEXT_ALIGN_CENTER);
        info->SetText(text.c_str());
    }
    // Invisible rather than gone, so the icon keeps its place in the layout. OnAnimationStop later
    // reads that rectangle as the spot to land on.
    if (tb::TBWidget* icon = GetWidgetByID(tb::TBID("bonus_icon"))) icon->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
    show();
    if (tb::TBWidget* content = GetWidgetByID(tb::TBID("layout_bonus_content"))) {
        content->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
    }
    // The task owns a share of the flag, so reading it is valid after the popup's destruction. It
    // must be tested before any member is touched, since this may no longer exist.
    ui::postToEngine([this, alive = m_alive] {
        if (!*alive) return;
        tb::TBWidget* content = GetWidgetByID(tb::TBID("layout_bonus_content"));
        if (content == nullptr) return;
        content->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
        const tb::TBRect home = content->GetRect();
        // The start lies two screen heights above the resting place. On a screen 1080 high,
        // content resting at y 300 starts at 300 - 2160 = -1860, out of sight.
        const tb::TBRect above(home.x, home.y - 2 * ui::screenHeight(), home.w, home.h);
        content->SetRect(above);
        contentAnimation = new tb::TBWidgetAnimationRect(content, above, home);
        tb::TBAnimationManager::StartAnimation(contentAnimation, tb::ANIMATION_CURVE_SLOW_DOWN, 600.0);
        tb::TBAnimationManager::StartAnimation(new tb::TBWidgetAnimationOpacity(content, 0.001f, 1.0f, false),
                                               tb::ANIMATION_CURVE_SLOW_DOWN, 600.0);
    });
}

// The delegated constructor has already called show and posted the drop, so this only fills in the
// amount and the picture. For a reward that is not soft currency the layout's own picture stays.
BonusPopup::BonusPopup(const std::string& text, const GameCurrency& reward) : BonusPopup(text) {
    if (tb::TBWidget* amount = GetWidgetByID(tb::TBID("txt_bonus_item"))) {
        amount->SetText(formatThousands(reward.amount).c_str());
    }
    if (reward.kind == CurrencyKind::SOFT) {
        if (auto* icon = tb::TBSafeCast<tb::TBImageWidget>(GetWidgetByID(tb::TBID("bonus_icon")))) {
            icon->SetImage("data/gui/soft_curr_hd.texture");
        }
    }
}

BonusPopup::~BonusPopup() { *m_alive = false; }

bool BonusPopup::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && ev.target->GetID() == tb::TBID("btn_collect")) {
        Close();
        return true;
    }
    return DefaultWindow::OnEvent(ev);
}

void BonusPopup::OnAnimationStop(tb::TBAnimationObject* animation, bool aborted) {
    DefaultWindow::OnAnimationStop(animation, aborted);
    contentAnimation = nullptr;
    tb::TBWidget* icon = GetWidgetByID(tb::TBID("bonus_icon"));
    // The icon's visibility marks whether the landing has been played: once it is visible, a later
    // animation stop returns here, so sound and landing are not repeated.
    if (icon == nullptr || icon->GetVisibility() == tb::WIDGET_VISIBILITY_VISIBLE) return;
    icon->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
    const int d = ui::dp(100);
    const tb::TBRect home = icon->GetRect();
    // Grows the rectangle by d on each side around the same centre. With d = 100, an icon at (400,
    // 300) sized 200 x 200 starts at (300, 200) sized 400 x 400 and shrinks back.
    const tb::TBRect grown(home.x - d, home.y - d, home.w + 2 * d, home.h + 2 * d);
    tb::TBAnimationManager::StartAnimation(new tb::TBWidgetAnimationRect(icon, grown, home), tb::ANIMATION_CURVE_SPEED_UP,
                                           450.0);
    GameSounds::playSound("event:/Hangar/reward_done");
    tb::TBAnimationManager::StartAnimation(new tb::TBWidgetAnimationOpacity(icon, 0.001f, 1.0f, false),
                                           tb::ANIMATION_CURVE_SPEED_UP, 400.0);
}

} // namespace zorva
