#include "game/ui/common/HudNotification.h"

#include <algorithm>
#include <vector>

#include "game/app/GameSounds.h"
#include "game/database/LanguageText.h"
#include "game/ui/common/Dimmer.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBEditField.h"
#include "tb/TBFont.h"
#include "tb/TBTextField.h"
#include "tb/TBWidgetsAnimationManager.h"

namespace zorva {

namespace {

const tb::TBID kNotificationId("hud_global_notification");
constexpr double kNotificationSlideMs = 400.0;
// The banner's other shapes, when the layout's leaves it no room: a wider
// text has fewer lines, narrower ones fit beside what is there, a smaller
// font in the least room.
struct Shape {
    int widthDp;
    int fontDp;  // 0: the skin's
};
constexpr Shape kOtherShapes[] = {{440, 0}, {200, 0}, {160, 0}, {200, 18}, {160, 18}};

HudNotification* findOpen() {
    tb::TBWidget* root = ui::guiRoot();
    return root != nullptr ? root->GetWidgetByIDAndType<HudNotification>(kNotificationId) : nullptr;
}

struct Spot {
    tb::TBRect rect;
    long long hidden = 0;  // the area of texts it covers
};

// Where a banner of the size given goes: where the kind puts it, unless it
// would hide a text of the screen (a label, a caption, a tab); then the
// place nearest to that one, below it and on the screen, where it hides
// none, or failing that the least.
Spot nearestClearSpot(const std::vector<tb::TBRect>& texts, const tb::TBRect& placed, const tb::TBRect& screen) {
    const auto hidden = [&texts](const tb::TBRect& spot) { return utils::coveredArea(texts, spot); };
    Spot best{placed, hidden(placed)};
    if (best.hidden == 0) return best;
    const int margin = ui::dp(10);
    const int step = std::max(1, ui::dp(10));
    const int right = screen.w - placed.w - margin;
    const int bottom = screen.h - placed.h - margin;
    long long nearest = 0;
    for (int y = placed.y; y <= bottom; y += step) {
        for (int x = std::min(placed.x, right); x <= right; x += step) {
            const tb::TBRect spot(x, y, placed.w, placed.h);
            const long long area = hidden(spot);
            const long long dx = x - placed.x;
            const long long dy = y - placed.y;
            const long long distance = dx * dx + dy * dy;
            if (area < best.hidden || (area == best.hidden && distance < nearest)) {
                best = {spot, area};
                nearest = distance;
            }
        }
    }
    return best;
}

// The text in that shape; false when a word of it is wider than the shape.
bool shapeText(tb::TBWidget* info, const tb::LayoutParams& layout, const tb::TBFontDescription& font, int width,
               int fontDp) {
    tb::TBFontDescription sized = font;
    if (fontDp > 0) sized.SetSize(ui::dp(fontDp));
    info->SetFontDescription(sized);
    tb::LayoutParams params = layout;
    params.max_w = width;
    info->SetLayoutParams(params);
    auto* field = tb::TBSafeCast<tb::TBEditField>(info);
    if (field == nullptr) return true;
    const tb::TBSkinElement* skin = field->GetSkinBgElement();
    const int room = width - (skin != nullptr ? skin->GetPaddingH() : 0);
    for (const tb::TBEditField::Line& line : field->LayoutText(room)) {
        if (line.width > room) return false;
    }
    utils::balanceLines(info);
    return true;
}

// The banner's place; where every place of its own shape would hide a
// text, a wider banner (fewer lines), a narrower one or one in a smaller
// font may find room.
tb::TBRect placeBanner(tb::TBWidget& root, HudNotification& banner, const tb::TBRect& placed) {
    const std::vector<tb::TBRect> texts = utils::shownTexts(root, &banner);
    const tb::TBRect screen(0, 0, root.GetRect().w, root.GetRect().h);
    Spot best = nearestClearSpot(texts, placed, screen);
    tb::TBWidget* info = banner.GetWidgetByID(tb::TBID("txt_info"));
    if (best.hidden == 0 || info == nullptr || info->GetLayoutParams() == nullptr) return best.rect;
    const tb::LayoutParams layout = *info->GetLayoutParams();
    const tb::TBFontDescription font = info->GetFontDescription();
    Shape chosen{0, 0};
    for (const Shape shape : kOtherShapes) {
        if (!shapeText(info, layout, font, ui::dp(shape.widthDp), shape.fontDp)) continue;
        const tb::PreferredSize size = banner.GetPreferredSize();
        // A shape whose lines run to the screen's foot from where the
        // banner stands reads a word a line and hides its own end.
        if (placed.y + size.pref_h > screen.h - ui::dp(10)) continue;
        const Spot spot = nearestClearSpot(texts, tb::TBRect(placed.x, placed.y, size.pref_w, size.pref_h), screen);
        if (spot.hidden < best.hidden) {
            best = spot;
            chosen = shape;
        }
        if (best.hidden == 0) break;
    }
    shapeText(info, layout, font, chosen.widthDp > 0 ? ui::dp(chosen.widthDp) : layout.max_w, chosen.fontDp);
    return best.rect;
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

void HudNotification::hideHint() {
    if (HudNotification* open = findOpen(); open != nullptr && !open->m_holds) open->Close();
}

HudNotification* HudNotification::create(const tb::TBID& textKey, int kind, Hold hold) {
    hide();
    tb::TBWidget* root = ui::guiRoot();
    if (root == nullptr) return nullptr;  // nowhere to show it
    auto* notification = new HudNotification;
    notification->m_holds = hold == Hold::YES;
    ui::loadLayout(notification, "data/gui/hud_notification.tb.txt");
    if (tb::TBWidget* info = notification->GetWidgetByID(tb::TBID("txt_info"))) {
        info->SetText(translate(textKey).c_str());
        utils::balanceLines(info);
    }
    if (tb::TBWidget* first = notification->GetFirstChild()) {
        first->SetIsFocusable(true);
        first->SetClickByKey(true);
    }
    if (notification->m_holds) {
        // The shade says the screen waits for the hint; only the hint's own
        // close lets it go, so a stray press does not wave the lesson away.
        auto* dimmer = new Dimmer(notification);
        dimmer->closeOnClick = false;
        notification->m_dimmer.Set(dimmer);
        root->AddChild(dimmer);
        dimmer->SetSkinBg(tb::TBID("DimmerNotificationHold"));
        utils::setVisible(notification->GetWidgetByID(tb::TBID("btn_close")), true);
    } else {
        tb::TBWidgetListener::AddGlobalListener(notification);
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
    rect = placeBanner(*root, *notification, rect);
    notification->SetRect(tb::TBRect(rect.x - rect.w, rect.y, rect.w, rect.h));
    tb::TBAnimationManager::StartAnimation(new tb::TBWidgetAnimationRect(notification, notification->GetRect(), rect),
                                           tb::ANIMATION_CURVE_SLOW_DOWN, kNotificationSlideMs);
    notification->SetID(kNotificationId);
    GameSounds::playSound("event:/CommonSounds/hud_notif");
    notification->SetFocusRecursive(tb::WIDGET_FOCUS_REASON_UNKNOWN);
    return notification;
}

HudNotification::~HudNotification() {
    tb::TBWidgetListener::RemoveGlobalListener(this);
    if (tb::TBWidget* dimmer = m_dimmer.Get()) {
        if (tb::TBWidget* holder = dimmer->GetParent()) holder->RemoveChild(dimmer);
        delete dimmer;
    }
}

Dimmer* HudNotification::getDimmer() const { return static_cast<Dimmer*>(m_dimmer.Get()); }

bool HudNotification::OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& ev) {
    // A press beside a hint that leaves the screen free closes it and goes
    // on; one on the hint is its own tap.
    if (ev.type != tb::EVENT_TYPE_POINTER_DOWN || GetIsDying() || IsAncestorOf(widget)) return false;
    tb::TBWidgetListener::RemoveGlobalListener(this);
    Close();
    return false;
}

bool HudNotification::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK) {
        Close();
        return true;
    }
    return tb::TBWindow::OnEvent(ev);
}

void HudNotification::OnDie() {
    tb::TBWidgetListener::RemoveGlobalListener(this);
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
