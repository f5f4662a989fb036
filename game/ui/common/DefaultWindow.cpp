#include "game/ui/common/DefaultWindow.h"

#include <algorithm>
#include <new>

#include "game/app/Events.h"
#include "game/app/GameSounds.h"
#include "game/ui/common/Dimmer.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBCore.h"
#include "tb/TBNode.h"
#include "tb/TBSkin.h"
#include "tb/TBWidgetsAnimationManager.h"
#include "tb/TBWidgetsReader.h"

namespace zorva {

namespace {

constexpr double kOpenMs = 250.0;
const char* const kOpenSound = "event:/CommonSounds/popup_open";

void skin(tb::TBWidget& widget, const char* element) {
    widget.SetSkinBg(tb::TBID(element), tb::WIDGET_INVOKE_INFO_NO_CALLBACKS);
}

tb::PreferredSize preferred(tb::TBWidget& widget) { return widget.GetPreferredSize(tb::SizeConstraints()); }

// A length of "WindowInfo": plain pixels ("12px") or density-independent
// units, the fallback when it is neither.
int toPixels(const tb::TBValue* value, int fallback) {
    if (tb::g_tb_skin == nullptr) return fallback;
    return tb::g_tb_skin->GetDimensionConverter()->GetPxFromValue(value, fallback);
}

// The two values of a "WindowInfo" entry, or null unless there are exactly two.
tb::TBValueArray* pairOf(tb::TBNode& node, const char* path) {
    tb::TBNode* entry = node.GetNode(path);
    if (entry == nullptr) return nullptr;
    tb::TBValueArray* values = entry->GetValue().GetArray();
    return values != nullptr && values->GetLength() == 2 ? values : nullptr;
}

} // namespace

DefaultWindow::DefaultWindow(tb::TBWidget* parent)
    : m_mainLayout(nullptr), m_contentRoot(nullptr), m_topLayout(nullptr), m_closeButton(nullptr),
      m_closeButtonPadding(nullptr) {
    try {
        m_mainLayout = new tb::TBLayout(tb::AXIS_Y);
        m_contentRoot = new tb::TBWidget;
        m_topLayout = new tb::TBLayout(tb::AXIS_X);
        m_closeButton = new tb::TBButton;
        m_closeButtonPadding = new tb::TBLayout(tb::AXIS_X);
        skin(*this, "TBWindow");
        skin(m_shadow, "TBWindow.shadow");
        skin(m_borderBottomLeft, "TBWindow.border_bottom_left");
        skin(m_borderBottomRight, "TBWindow.border_bottom_right");
        skin(m_borderBottomTile, "TBWindow.border_bottom_tile");
        skin(m_borderTopLeft, "TBWindow.border_top_left");
        skin(m_borderTopRight, "TBWindow.border_top_right");
        skin(m_borderLeftTile, "TBWindow.border_left_tile");
        skin(m_borderRightTile, "TBWindow.border_right_tile");
        skin(m_borderTopTile, "TBWindow.border_top_tile");
        for (tb::TBWidget* piece : {&m_shadow, &m_borderBottomLeft, &m_borderBottomRight, &m_borderBottomTile,
                                    &m_borderTopLeft, &m_borderTopRight, &m_borderLeftTile, &m_borderRightTile,
                                    &m_borderTopTile}) {
            AddChild(piece);
        }
        // Named, so that a look at the screen can tell the title strip's text.
        m_title.SetID(tb::TBID("window_title"));
        m_title.SetTextAlign(tb::TB_TEXT_ALIGN_CENTER);
        m_borderTopTile.AddChild(&m_title);

        m_mainLayout->SetLayoutSize(tb::LAYOUT_SIZE_AVAILABLE);
        m_mainLayout->SetLayoutDistribution(tb::LAYOUT_DISTRIBUTION_AVAILABLE);
        AddChild(m_mainLayout);
        m_topLayout->SetID(tb::TBID("main_top_layout"));
        m_topLayout->SetLayoutDistributionPosition(tb::LAYOUT_DISTRIBUTION_POSITION_RIGHT_BOTTOM);
        m_closeButton->SetSkinBg(tb::TBID("TBWindow.close"));
        m_closeButtonPadding->SetSkinBg(tb::TBID("TBWindowClosePadding"));
        m_closeButtonPadding->AddChild(m_closeButton);
        m_topLayout->AddChild(m_closeButtonPadding);
        // The close button's row is as tall as the title strip at least: content
        // placed under a shorter row would start inside the strip. The row takes
        // the window's spare height too, and the button keeps to its top, in the
        // strip.
        tb::LayoutParams topRow;
        topRow.min_h = titleStripHeight();
        m_topLayout->SetLayoutParams(topRow);
        m_topLayout->SetLayoutPosition(tb::LAYOUT_POSITION_LEFT_TOP);
        m_mainLayout->AddChild(m_topLayout);
        m_contentRoot->SetSkinBg(tb::TBID("TBWindowPadding"));
        m_mainLayout->AddChild(m_contentRoot);

        // The dimmer goes in first, so it lies under the window.
        auto* dimmer = new Dimmer(this);
        m_dimmer.Set(dimmer);
        if (tb::TBWidget* target = parent != nullptr ? parent : ui::guiRoot()) {
            target->AddChild(dimmer);
            target->AddChild(this);
        }
        tb::TBWidgetListener::AddGlobalListener(this);
    } catch (...) {
        // A window that could not be made for want of memory leaves nothing
        // behind: neither the parts not yet in it (those in it go with it)
        // nor its dimmer over the screen.
        tb::TBWidget* parts[] = {m_mainLayout, m_contentRoot, m_topLayout, m_closeButton, m_closeButtonPadding};
        for (tb::TBWidget*& part : parts) {
            if (part != nullptr && part->GetParent() != nullptr) part = nullptr;
        }
        for (tb::TBWidget* part : parts) delete part;
        if (tb::TBWidget* dimmer = m_dimmer.Get()) {
            if (tb::TBWidget* holder = dimmer->GetParent()) {
                try {
                    holder->RemoveChild(dimmer);
                } catch (...) {
                    // Out of the tree all the same.
                }
            }
            delete dimmer;
        }
        throw;
    }
}

DefaultWindow::~DefaultWindow() {
    if (m_showAnimation != nullptr) {
        m_showAnimation->RemoveListener(this);
        m_showAnimation = nullptr;
    }
    tb::TBWidgetsAnimationManager::AbortAnimations(this);
    // The frame pieces are members, not the toolkit's to delete.
    m_borderTopTile.RemoveChild(&m_title);
    for (tb::TBWidget* piece : {&m_shadow, &m_borderBottomLeft, &m_borderBottomRight, &m_borderBottomTile,
                                &m_borderTopLeft, &m_borderTopRight, &m_borderLeftTile, &m_borderRightTile,
                                &m_borderTopTile}) {
        RemoveChild(piece);
    }
    tb::TBWidgetListener::RemoveGlobalListener(this);
    if (tb::TBWidget* dimmer = m_dimmer.Get()) {
        if (tb::TBWidget* holder = dimmer->GetParent()) holder->RemoveChild(dimmer);
        delete dimmer;
    }
}

Dimmer* DefaultWindow::getDimmer() const { return static_cast<Dimmer*>(m_dimmer.Get()); }

bool DefaultWindow::loadLayout(const char* path) {
    tb::TBNode node;
    if (path == nullptr || !node.ReadFile(path)) {
        return false;
    }
    loadLayoutFromNode(node);
    return true;
}

void DefaultWindow::loadLayoutFromNode(tb::TBNode& node) {
    if (tb::g_widgets_reader != nullptr) {
        tb::g_widgets_reader->LoadNodeTree(m_contentRoot, &node);
    }
    // A title is a layout text like any other: "@KEY" shows the language's.
    SetText(tb::TBWidgetsReader::ResolveText(node.GetValueString("WindowInfo>title", "")).c_str());

    tb::TBRect bounds;
    if (tb::TBWidget* parent = GetParent()) {
        bounds = tb::TBRect(0, 0, parent->GetRect().w, parent->GetRect().h);
    }
    tb::TBRect rect = GetResizeToFitContentRect();
    m_sizedByLayout = false;
    m_placedByLayout = false;
    if (tb::TBValueArray* size = pairOf(node, "WindowInfo>size")) {
        rect.w = toPixels(size->GetValue(0), rect.w);
        rect.h = toPixels(size->GetValue(1), rect.h);
        // Never narrower than its title, as far as the screen allows.
        rect.w = std::max(rect.w, std::min(titleWidth(), bounds.w));
        m_sizedByLayout = true;
    }
    if (tb::TBValueArray* position = pairOf(node, "WindowInfo>position")) {
        rect.x = toPixels(position->GetValue(0), rect.x);
        rect.y = toPixels(position->GetValue(1), rect.y);
        m_placedByLayout = true;
    } else {
        rect = rect.CenterIn(bounds);
    }
    SetRect(rect.MoveIn(bounds).Clip(bounds));
    m_mainLayout->SetRect(tb::TBRect(0, 0, GetRect().w, GetRect().h));
    focusFirst();
}

void DefaultWindow::focusFirst() {
    if (tb::TBWidget::focused_widget != nullptr) {
        // The toolkit's focused widget is cleared: the window then ensures
        // its own.
        tb::TBWidget* previous = tb::TBWidget::focused_widget;
        tb::TBWidget::focused_widget = nullptr;
        previous->OnFocusChanged(false);
        tb::TBWidgetListener::InvokeWidgetFocusChanged(previous, false);
    }
    EnsureFocus();
    if (tb::TBWidget::focused_widget == m_closeButton) {
        m_closeButton->MoveFocus(true);
    }
}

void DefaultWindow::fitToContent() {
    if (m_sizedByLayout) return;
    tb::TBWidget* parent = GetParent();
    if (parent == nullptr) return;
    const tb::TBRect bounds(0, 0, parent->GetRect().w, parent->GetRect().h);
    InvalidateLayout(tb::INVALIDATE_LAYOUT_RECURSIVE);
    // Where it rests, or slides to while it opens.
    tb::TBRect at = GetRect();
    if (auto* sliding = tb::TBSafeCast<tb::TBWidgetAnimationRect>(m_showAnimation)) at = sliding->GetDstRect();
    const tb::PreferredSize size = GetPreferredSize();
    tb::TBRect rect(at.x, at.y, std::min(size.pref_w, bounds.w), std::min(size.pref_h, bounds.h));
    tb::TBRect within = bounds;
    if (m_clearTop > 0 && rect.h <= bounds.h - m_clearTop) {
        within = tb::TBRect(bounds.x, bounds.y + m_clearTop, bounds.w, bounds.h - m_clearTop);
    }
    if (!m_placedByLayout) rect = rect.CenterIn(within);
    rect = rect.MoveIn(within).Clip(bounds);
    if (m_showAnimation != nullptr) {
        animateOpening(rect);
    } else {
        SetRect(rect);
    }
    m_mainLayout->SetRect(tb::TBRect(0, 0, rect.w, rect.h));
}

void DefaultWindow::show() {
    try {
        // What was written into it since its layout was read (a name, a
        // price) has its room.
        fitToContent();
        // Opened again while it still slides in: it slides to where it
        // rests, not to where the first slide had got to.
        tb::TBRect to = GetRect();
        if (auto* sliding = tb::TBSafeCast<tb::TBWidgetAnimationRect>(m_showAnimation)) {
            to = sliding->GetDstRect();
        }
        animateOpening(to);
        GameSounds::playSound(kOpenSound);
        focusFirst();
    } catch (const std::bad_alloc&) {
        // A window that cannot open for want of memory is not left half
        // open (faded out, off its place) with its dimmer over the screen:
        // it closes, and the failure goes on to whoever opened it.
        Die();
        throw;
    }
}

void DefaultWindow::animateOpening(const tb::TBRect& to) {
    tb::TBWidgetsAnimationManager::AbortAnimations(this);
    SetRect(to);
    const tb::TBRect from(to.x, 2 * to.y + to.h, to.w, to.h);
    auto* slide = new tb::TBWidgetAnimationRect(this, from, to);
    tb::TBAnimationManager::StartAnimation(slide, tb::ANIMATION_CURVE_SLOW_DOWN, kOpenMs);
    m_showAnimation = slide;
    slide->AddListener(this);
    tb::TBAnimationManager::StartAnimation(new tb::TBWidgetAnimationOpacity(this, 0.001f, 1.0f, false),
                                           tb::ANIMATION_CURVE_SLOW_DOWN, kOpenMs);
}

void DefaultWindow::OnAnimationStop(tb::TBAnimationObject* animation, bool /*aborted*/) {
    if (animation == m_showAnimation) {
        m_showAnimation = nullptr;
    }
}

bool DefaultWindow::closeOnClick(const tb::TBWidgetEvent& ev, const tb::TBID& id) {
    if (ev.type != tb::EVENT_TYPE_CLICK || ev.target == nullptr || GetIsDying() || ev.target->GetID() != id) return false;
    Close();
    return true;
}

bool DefaultWindow::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && (ev.target == m_closeButton || ev.target == m_closeButtonPadding)) {
        Close();
        return true;
    }
    if (ev.type == tb::EVENT_TYPE_KEY_UP && ev.special_key == tb::TB_KEY_ESC && GetCloseOnEscape()) {
        Close();
        return true;
    }
    return tb::TBWindow::OnEvent(ev);
}

void DefaultWindow::dieWithDimmer() {
    if (tb::TBWidget* dimmer = m_dimmer.Get()) {
        dimmer->Die();
    }
    ui::publish(events::UiDefaultWindowDied{this});
}

void DefaultWindow::OnDie() { dieWithDimmer(); }

void DefaultWindow::OnResized(int old_w, int old_h) {
    tb::TBWindow::OnResized(old_w, old_h);
    const int w = GetRect().w;
    const int h = GetRect().h;
    const int d8 = ui::dp(8);
    auto place = [](tb::TBWidget& piece, int x, int y, int pw, int ph) { piece.SetRect(tb::TBRect(x, y, pw, ph)); };

    const tb::PreferredSize bottomLeft = preferred(m_borderBottomLeft);
    const tb::PreferredSize bottomRight = preferred(m_borderBottomRight);
    place(m_borderBottomLeft, 0, h - d8, bottomLeft.pref_w, bottomLeft.pref_h);
    place(m_borderBottomRight, w - bottomRight.pref_w, h - d8, bottomRight.pref_w, bottomRight.pref_h);
    const tb::TBRect& bl = m_borderBottomLeft.GetRect();
    place(m_borderBottomTile, bottomLeft.pref_w, h - d8 + ui::dp(4),
          m_borderBottomRight.GetRect().x - (bl.x + bl.w) + ui::dp(2), preferred(m_borderBottomTile).pref_h);

    const tb::PreferredSize topLeft = preferred(m_borderTopLeft);
    const tb::PreferredSize topRight = preferred(m_borderTopRight);
    const int top = topLeft.pref_h;
    place(m_borderTopLeft, 0, 0, topLeft.pref_w, top);
    place(m_borderTopRight, w - topRight.pref_w, 0, topRight.pref_w, topRight.pref_h);
    place(m_borderLeftTile, 0, top, preferred(m_borderLeftTile).pref_w, h - top - d8);
    const int rightTile = preferred(m_borderRightTile).pref_w;
    place(m_borderRightTile, w - rightTile, top, rightTile, h - top - d8);
    const tb::TBRect& tl = m_borderTopLeft.GetRect();
    place(m_borderTopTile, topLeft.pref_w, 0, m_borderTopRight.GetRect().x - (tl.x + tl.w),
          preferred(m_borderTopTile).pref_h);
    // The title keeps clear of the close button on the right, and as far
    // from the left, to stay centred.
    const int tileWidth = m_borderTopTile.GetRect().w;
    const int inset = std::min(titleInset(), tileWidth / 4);
    place(m_title, inset, 0, tileWidth - 2 * inset, tl.h);
    const int shadowTop = static_cast<int>(static_cast<float>(top) * 0.8f);
    place(m_shadow, 0, shadowTop, w, h - shadowTop);
}

bool DefaultWindow::SetText(const char* text) { return m_title.SetText(text); }

bool DefaultWindow::GetText(tb::TBStr& text) { return m_title.GetText(text); }

int DefaultWindow::titleStripHeight() { return preferred(m_borderTopLeft).pref_h; }

tb::TBRect DefaultWindow::GetPaddingRect() {
    tb::TBRect padding = tb::TBWindow::GetPaddingRect();
    const int top = preferred(m_borderTopLeft).pref_h;
    padding.y += top;
    padding.h -= top;
    return padding;
}

tb::PreferredSize DefaultWindow::OnCalculatePreferredSize(const tb::SizeConstraints& constraints) {
    tb::PreferredSize size = GetPreferredContentSize(constraints);
    if (tb::TBSkinElement* element = GetSkinBgElement()) {
        size.min_w += element->GetPaddingH();
        size.pref_w += element->GetPaddingH();
        size.min_h += element->GetPaddingV();
        size.pref_h += element->GetPaddingV();
    }
    // The main layout's size, which the content's is, holds the close
    // button's row over the content, as tall as the title strip at least:
    // counted again, it would leave a strip-high blank in every window. The
    // strip is as wide as the title with its insets.
    size.pref_w = std::max(size.pref_w, titleWidth());
    return size;
}

int DefaultWindow::titleInset() {
    // Past the close button by a gap, so that a title as wide as its room
    // does not touch it.
    return std::max(0, preferred(*m_closeButtonPadding).pref_w - preferred(m_borderTopRight).pref_w) + ui::dp(8);
}

int DefaultWindow::titleWidth() {
    if (m_title.GetText().IsEmpty()) return 0;
    return preferred(m_title).pref_w + 2 * titleInset() + preferred(m_borderTopLeft).pref_w +
           preferred(m_borderTopRight).pref_w;
}

} // namespace zorva
