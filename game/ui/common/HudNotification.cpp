#include "game/ui/common/HudNotification.h"

#include "game/app/GameSounds.h"
#include "game/database/LanguageText.h"
#include "game/ui/common/Dimmer.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBWidgetsAnimationManager.h"

namespace zorva {

namespace {

const tb::TBID kNotificationId("hud_global_notification");
constexpr double kNotificationSlideMs = 400.0;

HudNotification* findOpen() {
    tb::TBWidget* root = ui::guiRoot();
    return root != nullptr ? root->GetWidgetByIDAndType<HudNotification>(kNotificationId) : nullptr;
}

tb::TBWidget* anchorOf(int kind) {
    tb::TBWidget* root = ui::guiRoot();
    if (root == nullptr) return nullptr;
    switch (kind) {
    case 0:
    case 1:
    case 2: return root->GetWidgetByID(tb::TBID("hud_top_bgr"));
    case 3: return root->GetWidgetByID(tb::TBID("progress_bar_health_layout"));
    default: return nullptr;
    }
}

} // namespace

void HudNotification::hide() {
    if (HudNotification* open = findOpen()) open->Close();
}

HudNotification* HudNotification::create(const tb::TBID& textKey, int kind) {
    hide();
    tb::TBWidget* root = ui::guiRoot();
    auto* notification = new HudNotification;
    ui::loadLayout(notification, "data/gui/hud_notification.tb.txt");
    if (tb::TBWidget* info = notification->GetWidgetByID(tb::TBID("txt_info"))) {
        info->SetText(translate(textKey).c_str());
    }
    if (tb::TBWidget* first = notification->GetFirstChild()) {
        first->SetIsFocusable(true);
        first->SetClickByKey(true);
    }
    auto* dimmer = new Dimmer(notification);
    notification->m_dimmer.Set(dimmer);
    if (root != nullptr) root->AddChild(dimmer);
    dimmer->SetSkinBg(tb::TBID("DimmerNotificationHUD"));
    if (root == nullptr) {
        // Nowhere to show it: it goes as it came.
        delete notification;
        return nullptr;
    }
    root->AddChild(notification);
    root->OnInflateChild(notification);

    if ((kind == 1 || kind == 2) && root->GetWidgetByID(tb::TBID("captions_content")) != nullptr) {
        root->GetWidgetByID(tb::TBID("captions_content"))->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
    }
    tb::TBRect rect = notification->GetRect();
    if (tb::TBWidget* anchor = anchorOf(kind)) {
        rect.y = anchor->GetRect().h;
        rect.x += ui::dp(10);
        rect.y += ui::dp(10);
    }
    notification->SetRect(tb::TBRect(rect.x - rect.w, rect.y, rect.w, rect.h));
    tb::TBAnimationManager::StartAnimation(new tb::TBWidgetAnimationRect(notification, notification->GetRect(), rect),
                                           tb::ANIMATION_CURVE_SLOW_DOWN, kNotificationSlideMs);
    notification->SetID(kNotificationId);
    GameSounds::playSound("event:/CommonSounds/hud_notif");
    notification->SetFocusRecursive(tb::WIDGET_FOCUS_REASON_UNKNOWN);
    return notification;
}

HudNotification::~HudNotification() {
    if (tb::TBWidget* dimmer = m_dimmer.Get()) {
        if (tb::TBWidget* holder = dimmer->GetParent()) holder->RemoveChild(dimmer);
        delete dimmer;
    }
}

Dimmer* HudNotification::getDimmer() const { return static_cast<Dimmer*>(m_dimmer.Get()); }

bool HudNotification::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK) {
        Close();
        return true;
    }
    return tb::TBWindow::OnEvent(ev);
}

void HudNotification::OnDie() {
    if (onClosed) {
        std::function<void()> closed = onClosed;
        closed();
    }
    if (tb::TBWidget* dimmer = m_dimmer.Get()) dimmer->Die();
}

} // namespace zorva
