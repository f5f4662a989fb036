#include "game/ui/common/HudNotification.h"

#include <algorithm>
#include <vector>

#include "game/app/GameSounds.h"
#include "game/database/LanguageText.h"
#include "game/ui/common/Dimmer.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBEditField.h"
#include "tb/TBFont.h"
#include "tb/TBTextField.h"
#include "tb/TBWidgetsAnimationManager.h"

namespace zorva {

namespace {

const tb::TBID kNotificationId("hud_global_notification");
constexpr double kNotificationSlideMs = 400.0;

HudNotification* findOpen() {
    tb::TBWidget* root = ui::guiRoot();
    return root != nullptr ? root->GetWidgetByIDAndType<HudNotification>(kNotificationId) : nullptr;
}

bool isBlank(const tb::TBStr& text) {
    for (const char* c = text.CStr(); *c != 0; ++c) {
        if (*c != ' ' && *c != '\n' && *c != '\t') return false;
    }
    return true;
}

// Where the texts shown under the banner are, in the root's coordinates: a
// one-line text where its glyphs are, a text of many lines its whole field.
void collectTexts(tb::TBWidget* widget, int ox, int oy, const tb::TBWidget* skip, std::vector<tb::TBRect>& out) {
    if (widget == skip || widget->GetVisibility() != tb::WIDGET_VISIBILITY_VISIBLE || widget->GetIsDying() ||
        widget->GetOpacity() < 0.02f) {
        return;
    }
    const tb::TBRect& r = widget->GetRect();
    const int x = ox + r.x;
    const int y = oy + r.y;
    const bool field = widget->IsOfType<tb::TBTextField>();
    if ((field || widget->IsOfType<tb::TBEditField>()) && !isBlank(widget->GetText())) {
        tb::TBRect text = widget->GetPaddingRect();
        if (field && widget->GetFont() != nullptr) {
            const int width = std::min(text.w, widget->GetFont()->GetStringWidth(widget->GetText().CStr()));
            const tb::TB_TEXT_ALIGN align = static_cast<tb::TBTextField*>(widget)->GetTextAlign();
            if (align == tb::TB_TEXT_ALIGN_CENTER) text.x += (text.w - width) / 2;
            if (align == tb::TB_TEXT_ALIGN_RIGHT) text.x += text.w - width;
            text.w = width;
        }
        out.push_back(tb::TBRect(x + text.x, y + text.y, text.w, text.h));
    }
    for (tb::TBWidget* child = widget->GetFirstChild(); child != nullptr; child = child->GetNext()) {
        collectTexts(child, x, y, skip, out);
    }
}

// The banner's place: where the kind puts it, unless it would hide a text
// of the screen (a label, a caption, a tab); then the first of the other
// corners under the anchor or at the bottom that hides none, or the one
// that hides the least.
tb::TBRect clearOfTexts(tb::TBWidget& root, const tb::TBWidget* banner, const tb::TBRect& placed) {
    std::vector<tb::TBRect> texts;
    for (tb::TBWidget* child = root.GetFirstChild(); child != nullptr; child = child->GetNext()) {
        collectTexts(child, 0, 0, banner, texts);
    }
    const int margin = ui::dp(10);
    const int right = root.GetRect().w - placed.w - margin;
    const int bottom = root.GetRect().h - placed.h - margin;
    const tb::TBRect spots[] = {placed, tb::TBRect(right, placed.y, placed.w, placed.h),
                                tb::TBRect(placed.x, bottom, placed.w, placed.h),
                                tb::TBRect(right, bottom, placed.w, placed.h)};
    tb::TBRect best = placed;
    long long least = -1;
    for (const tb::TBRect& spot : spots) {
        if (spot.x < 0 || spot.y < 0) continue;
        long long hidden = 0;
        for (const tb::TBRect& text : texts) {
            const tb::TBRect both = spot.Clip(text);
            if (!both.IsEmpty()) hidden += static_cast<long long>(both.w) * both.h;
        }
        if (least < 0 || hidden < least) {
            best = spot;
            least = hidden;
        }
        if (hidden == 0) break;
    }
    return best;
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

    if (tb::TBWidget* captions = root->GetWidgetByID(tb::TBID("captions_content"));
        (kind == 1 || kind == 2) && captions != nullptr && captions->GetVisibility() == tb::WIDGET_VISIBILITY_VISIBLE) {
        captions->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
        notification->m_hiddenCaptions.Set(captions);
    }
    tb::TBRect rect = notification->GetRect();
    if (tb::TBWidget* anchor = anchorOf(kind)) {
        rect.y = anchor->GetRect().h;
        rect.x += ui::dp(10);
        rect.y += ui::dp(10);
    }
    rect = clearOfTexts(*root, notification, rect);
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
    // The screen's caption was put away for the hint only: it is back.
    if (tb::TBWidget* captions = m_hiddenCaptions.Get();
        captions != nullptr && captions->GetVisibility() == tb::WIDGET_VISIBILITY_INVISIBLE) {
        captions->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
    }
    if (onClosed) {
        std::function<void()> closed = onClosed;
        closed();
    }
    if (tb::TBWidget* dimmer = m_dimmer.Get()) dimmer->Die();
}

} // namespace zorva
