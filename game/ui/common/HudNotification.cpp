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
// What a screen marks for hints to leave in sight, as they leave its texts
// (a location's icon on a system's view).
const tb::TBID kKeepClearId("hint_keep_clear");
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

bool isBlank(const tb::TBStr& text) {
    for (const char* c = text.CStr(); *c != 0; ++c) {
        if (*c != ' ' && *c != '\n' && *c != '\t') return false;
    }
    return true;
}

// Where a widget comes to rest: a panel still sliding in (an objective
// shown a moment ago) is where its slide ends, not where it passes now.
tb::TBRect restingRect(const tb::TBWidget* widget) {
    tb::TBRect rest = widget->GetRect();
    for (tb::TBAnimationObject* animation : tb::TBAnimationManager::GetAnimations()) {
        auto* slide = tb::TBSafeCast<tb::TBWidgetAnimationRect>(animation);
        // A slide by a delta knows its end only once it has started.
        if (slide != nullptr && slide->m_widget == widget && !slide->GetDstRect().IsEmpty()) {
            rest = slide->GetDstRect();
        }
    }
    return rest;
}

// Where the texts shown under the banner are, in the root's coordinates: a
// one-line text where its glyphs are, a text of many lines its whole field.
void collectTexts(tb::TBWidget* widget, int ox, int oy, const tb::TBWidget* skip, std::vector<tb::TBRect>& out) {
    // Texts still fading in count: they are there a moment later.
    if (widget == skip || widget->GetVisibility() != tb::WIDGET_VISIBILITY_VISIBLE || widget->GetIsDying()) return;
    // A screen made this frame is laid out when it is first drawn: here it
    // is laid out now, where it will be.
    widget->ValidateLayout();
    const tb::TBRect r = restingRect(widget);
    const int x = ox + r.x;
    const int y = oy + r.y;
    const bool field = widget->IsOfType<tb::TBTextField>();
    if (widget->GetID() == kKeepClearId) out.push_back(tb::TBRect(x, y, r.w, r.h));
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

std::vector<tb::TBRect> textsUnder(tb::TBWidget& root, const tb::TBWidget* banner) {
    std::vector<tb::TBRect> texts;
    for (tb::TBWidget* child = root.GetFirstChild(); child != nullptr; child = child->GetNext()) {
        collectTexts(child, 0, 0, banner, texts);
    }
    return texts;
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
    const auto hidden = [&texts](const tb::TBRect& spot) {
        long long area = 0;
        for (const tb::TBRect& text : texts) {
            const tb::TBRect both = spot.Clip(text);
            if (!both.IsEmpty()) area += static_cast<long long>(both.w) * both.h;
        }
        return area;
    };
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
    const std::vector<tb::TBRect> texts = textsUnder(root, &banner);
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
