/*
 * Builds the elite enemy banner, hangs it on the GUI root, slides and fades it in, then counts its
 * time down in OnProcess. The countdown and a click both end in close(), where m_closing makes
 * sure that the callback and the fade-out run once. Without a GUI root the banner is still laid
 * out but gets no parent.
 */
#include "game/ui/common/FreehuntEliteEnemyWidget.h"

#include "engine/world/World.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBImageWidget.h"
#include "tb/TBWidgetsAnimationManager.h"

namespace zorva {

namespace {
constexpr int kTopDp = 145;
constexpr int kGap = 10;
constexpr double kBannerSlideMs = 800.0;
constexpr double kBannerFadeInMs = 400.0;
constexpr double kBannerFadeOutMs = 800.0;
} // namespace

FreehuntEliteEnemyWidget::FreehuntEliteEnemyWidget(const char* iconTexturePath, const grelt::World* world)
    : m_world(world) {
    ui::loadLayout(this, "data/gui/gameplay/freehunt_elite_enemy_widget.tb.txt");
    if (tb::TBWidget* root = ui::guiRoot()) {
        root->AddChild(this);
        root->OnInflateChild(this);
    }
    if (iconTexturePath != nullptr) {
        if (auto* icon = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("enemy_icon"))) icon->SetImage(iconTexturePath);
    }
    const int w = GetRect().w;
    const int h = GetRect().h;
    SetRect(tb::TBRect(ui::dp(0) - w - kGap, ui::dp(kTopDp), w, h));
    // The delta is exactly the distance the rect above was parked off the left edge: with w = 300
    // that is x = dp(0) - 310, and +310 brings it back to dp(0). Change one and the other must
    // follow.
    tb::TBAnimationManager::StartAnimation(
        new tb::TBWidgetAnimationRect(this, tb::TBRect(w + kGap, 0, 0, 0), tb::TBWidgetAnimationRect::MODE_DELTA_IN),
        tb::ANIMATION_CURVE_SLOW_DOWN, kBannerSlideMs);
    utils::fadeInWidget(this, tb::ANIMATION_CURVE_SPEED_UP, kBannerFadeInMs);
    m_remaining = 3.0f;
    SetIgnoreInput(true);
}

void FreehuntEliteEnemyWidget::close() {
    if (m_closing) return;
    m_closing = true;
    if (onClose) {
        // The copy lets the callback reassign onClose while it runs; isClosing() already reads
        // true inside it.
        std::function<void()> closed = onClose;
        closed();
    }
    utils::fadeOutWidget(this, true, kBannerFadeOutMs);
}

void FreehuntEliteEnemyWidget::OnProcess() {
    if (m_closing || (m_world != nullptr && m_world->isPaused())) return;
    m_remaining -= ui::gameFrameSeconds();
    if (m_remaining <= 0.0f) close();
}

bool FreehuntEliteEnemyWidget::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK) close();
    return false;
}

} // namespace zorva
