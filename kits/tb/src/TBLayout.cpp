/*
 * Arranges a widget's children one after another along an axis, shrinking them toward their
 * minimums when room is short and stretching or shifting them when some is left.
 * OnCalculatePreferredSize measures the children to tell a parent what size to give; DoLayout
 * measures them again in the room actually given and sets their rectangles. DoLayout also records
 * overflow_size_, overflow_scroll_ and scroll_bar_, which the scrolling, thumb and painting code
 * reads, so these are only as fresh as the last layout. Changing the axis or spacing just marks
 * the layout dirty for ValidateLayout, while a resize or a new scroll position lays out at once.
 */
#include "tb/TBLayout.h"

#include <algorithm>
#include <vector>

#include "tb/TBCore.h"
#include "tb/TBRenderer.h"
#include "tb/TBSkin.h"

namespace tb {

TBLayout::TBLayout(AXIS axis) : axis_(axis) {}

void TBLayout::SetAxis(AXIS axis) {
    if (axis_ == axis) return;
    axis_ = axis;
    InvalidateLayout();
}

void TBLayout::SetSpacing(int spacing) {
    spacing_ = spacing;
    InvalidateLayout();
}

// Looks the skin's spacing up on each call, so SPACING_FROM_SKIN follows whichever skin is loaded;
// with no skin the gap is 0.
int TBLayout::GetSpacing() const {
    if (spacing_ != SPACING_FROM_SKIN) return spacing_;
    return g_tb_skin ? g_tb_skin->GetDefaultSpacing() : 0;
}

// Clamps against the overflow the last layout found. The children's sizes do not depend on the
// scroll position, so this sets dirty_ itself and lays out again without telling the base class
// through InvalidateLayout.
void TBLayout::SetOverflowScroll(int scroll) {
    scroll = std::clamp(scroll, 0, std::max(0, overflow_size_));
    if (scroll == overflow_scroll_) return;
    overflow_scroll_ = scroll;
    dirty_ = true;
    ValidateLayout();
}

void TBLayout::InvalidateLayout(INVALIDATE_LAYOUT il) {
    // DoLayout changes its children's rectangles, and an invalidation arriving during that must
    // not leave the layout dirty again once it has finished.
    if (!in_layout_) dirty_ = true;
    TBWidget::InvalidateLayout(il);
}

void TBLayout::ValidateLayout() {
    if (dirty_) DoLayout();
}

void TBLayout::OnResized(int, int) { DoLayout(); }

namespace {

// One child during a measuring or layout pass. The widget is borrowed, and size is its working
// length along the axis, which starts at the preferred length and is then shrunk or grown.
struct Item {
    TBWidget* w;
    PreferredSize ps;
    int size;
};

int along_pref(const PreferredSize& ps, AXIS a) { return a == AXIS_X ? ps.pref_w : ps.pref_h; }
int along_min(const PreferredSize& ps, AXIS a) { return a == AXIS_X ? ps.min_w : ps.min_h; }
int along_max(const PreferredSize& ps, AXIS a) { return a == AXIS_X ? ps.max_w : ps.max_h; }
int cross_pref(const PreferredSize& ps, AXIS a) { return a == AXIS_X ? ps.pref_h : ps.pref_w; }
int cross_min(const PreferredSize& ps, AXIS a) { return a == AXIS_X ? ps.min_h : ps.min_w; }
int cross_max(const PreferredSize& ps, AXIS a) { return a == AXIS_X ? ps.max_h : ps.max_w; }

bool spans_along(uint32_t g, AXIS a) {
    return a == AXIS_X ? (g & WIDGET_GRAVITY_LEFT_RIGHT) == WIDGET_GRAVITY_LEFT_RIGHT
                       : (g & WIDGET_GRAVITY_TOP_BOTTOM) == WIDGET_GRAVITY_TOP_BOTTOM;
}
bool spans_cross(uint32_t g, AXIS a) { return spans_along(g, a == AXIS_X ? AXIS_Y : AXIS_X); }

// Items that together run USED past AVAIL shrink toward their minimum sizes,
// each in proportion to what it can give.
void shrink_along(std::vector<Item>& items, long long used, long long avail, AXIS a) {
    if (used <= avail) return;
    long long need = used - avail, give = 0;
    for (auto& it : items) give += std::max(0, it.size - along_min(it.ps, a));
    if (give <= 0) return;
    for (auto& it : items) {
        // Rounding up makes the cuts cover the whole need if the minimums allow it. Sizes 100 and
        // 60 with minimums of 40, in 120: need is 40 and give 80, so they lose 30 and 10. The sum
        // may end a few pixels under avail, but no item is cut below its minimum.
        int can = std::max(0, it.size - along_min(it.ps, a));
        it.size -= static_cast<int>(std::min<long long>(can, (can * std::min(need, give) + give - 1) / give));
    }
}

// A child of a row given less width than it asks for is measured again at
// the width it gets: a text that wraps there is taller.
PreferredSize measured_at_width(const Item& it, int available_h) {
    return it.w->GetPreferredSize(SizeConstraints(it.size, available_h));
}

}  // namespace

PreferredSize TBLayout::OnCalculatePreferredSize(const SizeConstraints& sc) {
    TBSkinElement* e = GetSkinBgElement();
    int pad_w = e ? e->GetPaddingH() : 0, pad_h = e ? e->GetPaddingV() : 0;
    // Padding comes off only a real limit; NO_RESTRICTION is passed on untouched, since
    // subtracting from it would turn it into an ordinary width.
    SizeConstraints inner(sc.available_w == SizeConstraints::NO_RESTRICTION ? sc.available_w : std::max(0, sc.available_w - pad_w),
                          sc.available_h == SizeConstraints::NO_RESTRICTION ? sc.available_h : std::max(0, sc.available_h - pad_h));
    int spacing = GetSpacing();
    long long sum_pref = 0, sum_min = 0, sum_max = 0;
    int c_pref = 0, c_min = 0, c_max = 0, n = 0;
    std::vector<Item> items;
    for (TBWidget* c = GetFirstChild(); c; c = c->GetNext()) {
        if (c->GetVisibility() == WIDGET_VISIBILITY_GONE) continue;
        PreferredSize ps = c->GetPreferredSize(inner);
        sum_pref += along_pref(ps, axis_);
        sum_min += along_min(ps, axis_);
        sum_max += along_max(ps, axis_);
        c_pref = std::max(c_pref, cross_pref(ps, axis_));
        c_min = std::max(c_min, cross_min(ps, axis_));
        c_max = std::max(c_max, cross_max(ps, axis_));
        items.push_back({c, ps, along_pref(ps, axis_)});
        ++n;
    }
    long long gaps = n > 1 ? static_cast<long long>(spacing) * (n - 1) : 0;
    // A row offered less width than it asks for is as tall as its children
    // are at the widths it will give them.
    if (axis_ == AXIS_X && overflow_ != LAYOUT_OVERFLOW_SCROLL && inner.available_w != SizeConstraints::NO_RESTRICTION &&
        sum_pref + gaps > inner.available_w) {
        // Runs the same shrinking as DoLayout, so the height asked for here fits the widths handed
        // out there. The new heights can only raise the cross sizes already gathered.
        shrink_along(items, sum_pref + gaps, inner.available_w, axis_);
        for (const Item& it : items) {
            if (it.size >= along_pref(it.ps, axis_)) continue;
            const PreferredSize at = measured_at_width(it, inner.available_h);
            c_pref = std::max(c_pref, at.pref_h);
            c_min = std::max(c_min, at.min_h);
            c_max = std::max(c_max, at.max_h);
        }
    }
    // Sums are kept in long long and cut to 10000 here. A maximum of 10000 counts as unlimited,
    // which is why scroll bar room and padding are added only to maximums below it, and why a
    // layout without children gets that maximum both ways.
    auto cap = [](long long v) { return static_cast<int>(std::min<long long>(v, 10000)); };
    PreferredSize ps;
    int a_pref = cap(sum_pref + gaps), a_min = cap(sum_min + gaps), a_max = n ? cap(sum_max + gaps) : 10000;
    // A scrolling layout shows what fits and scrolls the rest into view: it
    // asks for its whole length but can do with none, and across for room
    // for its scroll bar beside its children.
    if (overflow_ == LAYOUT_OVERFLOW_SCROLL) {
        a_min = 0;
        c_pref += ScrollBarRoom();
        c_min += ScrollBarRoom();
        if (c_max < 10000) c_max += ScrollBarRoom();
    }
    if (!n) c_max = 10000;
    if (axis_ == AXIS_X) {
        ps.pref_w = a_pref; ps.min_w = a_min; ps.max_w = a_max;
        ps.pref_h = c_pref; ps.min_h = c_min; ps.max_h = c_max;
    } else {
        ps.pref_h = a_pref; ps.min_h = a_min; ps.max_h = a_max;
        ps.pref_w = c_pref; ps.min_w = c_min; ps.max_w = c_max;
    }
    ps.pref_w += pad_w; ps.min_w += pad_w; ps.pref_h += pad_h; ps.min_h += pad_h;
    if (ps.max_w < 10000) ps.max_w += pad_w;
    if (ps.max_h < 10000) ps.max_h += pad_h;
    return ps;
}

namespace {
const TBID kScrollBar("TBScrollBar");
const TBID kScrollThumb("TBScrollBar.thumb");
}  // namespace

// The width of the skin's scroll bar element wins if it is positive. Otherwise the default is
// converted to pixels, at least 2, or used unconverted when there is no skin.
int TBLayout::ScrollBarThickness() {
    if (g_tb_skin) {
        if (TBSkinElement* e = g_tb_skin->GetSkinElement(kScrollBar)) {
            if (e->GetPrefWidth() > 0) return e->GetPrefWidth();
        }
        return std::max(2, g_tb_skin->GetDimensionConverter()->DpToPx(kDefaultScrollBarDp));
    }
    return kDefaultScrollBarDp;
}

// The bar plus a gap of half its thickness, at least one pixel, between it and the children: a bar
// of 8 takes 12.
int TBLayout::ScrollBarRoom() {
    const int bar = ScrollBarThickness();
    return bar + std::max(1, bar / 2);
}

// Works in a fixed order: measure and shrink, grow, remeasure narrowed children, settle the scroll
// range, then place. Each step relies on the sizes left by the one before.
void TBLayout::DoLayout() {
    dirty_ = false;
    in_layout_ = true;
    TBRect pad = GetPaddingRect();
    int avail_along = axis_ == AXIS_X ? pad.w : pad.h;
    const int full_cross = axis_ == AXIS_X ? pad.h : pad.w;
    int spacing = GetSpacing();
    std::vector<Item> items;
    long long gaps = 0;
    // Captures gaps and items by reference, so each call sums the sizes as they stand; gaps has to
    // be set before the first call.
    auto total = [&]() {
        long long t = gaps;
        for (auto& it : items) t += it.size;
        return t;
    };
    // Children that overflow a scrolling layout leave room for its scroll
    // bar across the axis, and are measured again in what is left (a text
    // that wraps is taller when narrower).
    const int bar = ScrollBarThickness();
    const int bar_room = ScrollBarRoom();
    bool with_bar = false;
    int avail_cross = full_cross;
    long long used = 0;
    // Runs at most twice, because with_bar is never reset. The bar is considered only after
    // shrinking, so children first give up what they can, and it is left out when it would take
    // the whole cross size.
    for (;;) {
        avail_cross = full_cross - (with_bar ? bar_room : 0);
        SizeConstraints sc = axis_ == AXIS_X ? SizeConstraints(SizeConstraints::NO_RESTRICTION, avail_cross)
                                             : SizeConstraints(avail_cross, SizeConstraints::NO_RESTRICTION);
        items.clear();
        for (TBWidget* c = GetFirstChild(); c; c = c->GetNext()) {
            if (c->GetVisibility() == WIDGET_VISIBILITY_GONE) continue;
            PreferredSize ps = c->GetPreferredSize(sc);
            items.push_back({c, ps, along_pref(ps, axis_)});
        }
        gaps = items.size() > 1 ? static_cast<long long>(spacing) * (static_cast<long long>(items.size()) - 1) : 0;
        shrink_along(items, total(), avail_along, axis_);
        used = total();
        if (!with_bar && overflow_ == LAYOUT_OVERFLOW_SCROLL && used > avail_along && full_cross > bar_room) {
            with_bar = true;
            continue;
        }
        break;
    }
    if (used < avail_along && distribution_ != LAYOUT_DISTRIBUTION_PREFERRED) {
        // A child that reaches its maximum leaves part of its share unused, and the next pass
        // offers that to the rest. With 140 available, sizes of 20 and 20 and maximums of 40 and
        // 200, the first pass gives 40 and 70, the second 40 and 100. Four passes bound the work,
        // so some room may stay unused.
        for (int pass = 0; pass < 4; ++pass) {
            long long extra = avail_along - total();
            if (extra <= 0) break;
            std::vector<Item*> grow;
            for (auto& it : items) {
                bool eligible = distribution_ == LAYOUT_DISTRIBUTION_AVAILABLE || spans_along(it.w->GetGravity(), axis_);
                if (eligible && it.size < along_max(it.ps, axis_)) grow.push_back(&it);
            }
            if (grow.empty()) break;
            long long share = extra / static_cast<long long>(grow.size()), rest = extra % static_cast<long long>(grow.size());
            for (Item* it : grow) {
                // The first children take the odd pixels: 10 over three children is 4, 3 and 3.
                long long add = share + (rest-- > 0 ? 1 : 0);
                it->size = static_cast<int>(std::min<long long>(along_max(it->ps, axis_), it->size + add));
            }
        }
    }
    used = total();
    // Only the heights are replaced. The widths in ps stay as first measured, since it.size is
    // already settled and the row's total must not change.
    if (axis_ == AXIS_X) {
        for (auto& it : items) {
            if (it.size >= along_pref(it.ps, axis_)) continue;
            const PreferredSize at = measured_at_width(it, avail_cross);
            it.ps.pref_h = at.pref_h;
            it.ps.min_h = at.min_h;
            it.ps.max_h = at.max_h;
        }
    }
    overflow_size_ = static_cast<int>(std::max<long long>(0, used - avail_along));
    if (overflow_ == LAYOUT_OVERFLOW_CLIP) overflow_scroll_ = 0;
    // The content may have become shorter, or the view longer, since the scroll position was set,
    // so it is brought back into range before anything is placed by it.
    overflow_scroll_ = std::clamp(overflow_scroll_, 0, overflow_size_);
    scroll_bar_ = TBRect();
    // Overflow is checked again, as measuring in the narrower room may have changed the lengths.
    // The bar lies along the bottom of a row or the right side of a column, inside the padding.
    if (with_bar && overflow_size_ > 0) {
        scroll_bar_ = axis_ == AXIS_X ? TBRect(pad.x, pad.y + pad.h - bar, pad.w, bar)
                                      : TBRect(pad.x + pad.w - bar, pad.y, bar, pad.h);
    }
    long long pos = 0;
    if (used < avail_along) {
        if (distribution_position_ == LAYOUT_DISTRIBUTION_POSITION_CENTER) pos = (avail_along - used) / 2;
        else if (distribution_position_ == LAYOUT_DISTRIBUTION_POSITION_RIGHT_BOTTOM) pos = avail_along - used;
    }
    // Only one of the two offsets can be non-zero: spare room means no overflow, and then the
    // scroll position was clamped to 0.
    pos -= overflow_scroll_;
    for (auto& it : items) {
        uint32_t g = it.w->GetGravity();
        int cross;
        if (layout_size_ == LAYOUT_SIZE_AVAILABLE || (layout_size_ == LAYOUT_SIZE_GRAVITY && spans_cross(g, axis_)))
            cross = std::min(avail_cross, cross_max(it.ps, axis_));
        else
            cross = std::min(avail_cross, cross_pref(it.ps, axis_));
        cross = std::max(cross, 0);
        int cpos;
        LAYOUT_POSITION lpos = layout_position_;
        if (lpos == LAYOUT_POSITION_GRAVITY) {
            bool start = axis_ == AXIS_X ? (g & WIDGET_GRAVITY_TOP) != 0 : (g & WIDGET_GRAVITY_LEFT) != 0;
            bool end = axis_ == AXIS_X ? (g & WIDGET_GRAVITY_BOTTOM) != 0 : (g & WIDGET_GRAVITY_RIGHT) != 0;
            // Gravity to both edges, or to neither, centres the child; otherwise it goes to the
            // one edge named.
            lpos = start == end ? LAYOUT_POSITION_CENTER : (start ? LAYOUT_POSITION_LEFT_TOP : LAYOUT_POSITION_RIGHT_BOTTOM);
        }
        if (lpos == LAYOUT_POSITION_LEFT_TOP) cpos = 0;
        else if (lpos == LAYOUT_POSITION_RIGHT_BOTTOM) cpos = avail_cross - cross;
        else cpos = (avail_cross - cross) / 2;
        TBRect r = axis_ == AXIS_X ? TBRect(pad.x + static_cast<int>(pos), pad.y + cpos, it.size, cross)
                                   : TBRect(pad.x + cpos, pad.y + static_cast<int>(pos), cross, it.size);
        it.w->SetRect(r);
        it.w->ValidateLayout();
        pos += it.size + spacing;
    }
    in_layout_ = false;
}

TBRect TBLayout::GetScrollThumbRect() const {
    if (scroll_bar_.IsEmpty()) return TBRect();
    const int track = axis_ == AXIS_X ? scroll_bar_.w : scroll_bar_.h;
    // The bar is as long as the padding rectangle, so track is also the length of the view. With a
    // track of 200, an overflow of 600 and a bar 8 thick, the thumb is 200 * 200 / 800 = 50 long,
    // and a scroll of 300 puts it at 150 * 300 / 600 = 75.
    const long long content = static_cast<long long>(track) + overflow_size_;
    // As long as the view is against the whole; never shorter than twice
    // the bar is thick, so that it stays a mark one can see.
    const int thickness = axis_ == AXIS_X ? scroll_bar_.h : scroll_bar_.w;
    const int length = std::min(track, std::max(2 * thickness, static_cast<int>(static_cast<long long>(track) * track / content)));
    const int at = overflow_size_ > 0 ? static_cast<int>(static_cast<long long>(track - length) * overflow_scroll_ / overflow_size_) : 0;
    return axis_ == AXIS_X ? TBRect(scroll_bar_.x + at, scroll_bar_.y, length, scroll_bar_.h)
                           : TBRect(scroll_bar_.x, scroll_bar_.y + at, scroll_bar_.w, length);
}

// Takes rect in the coordinates of the padding rectangle, as currently scrolled, and moves by the
// least that shows it. With a view from 0 to 100, a rect at 130 of length 20 adds 50 to the
// scroll.
void TBLayout::ScrollToShow(const TBRect& rect) {
    if (overflow_ != LAYOUT_OVERFLOW_SCROLL || overflow_size_ <= 0) return;
    const TBRect pad = GetPaddingRect();
    const int view_start = axis_ == AXIS_X ? pad.x : pad.y;
    const int view_length = axis_ == AXIS_X ? pad.w : pad.h;
    const int start = axis_ == AXIS_X ? rect.x : rect.y;
    const int length = axis_ == AXIS_X ? rect.w : rect.h;
    int scroll = overflow_scroll_;
    // A rect longer than the view cannot fit, so its start is lined up with the start of the view.
    if (start < view_start || length > view_length) {
        scroll -= view_start - start;
    } else if (start + length > view_start + view_length) {
        scroll += start + length - (view_start + view_length);
    }
    SetOverflowScroll(scroll);
}

bool TBLayout::OnEvent(const TBWidgetEvent& ev) {
    if (ev.type != EVENT_TYPE_WHEEL || overflow_ != LAYOUT_OVERFLOW_SCROLL) return TBWidget::OnEvent(ev);
    // A row follows sideways wheel movement but falls back to the vertical wheel when there is
    // none.
    const int notches = axis_ == AXIS_X && ev.delta_x != 0 ? ev.delta_x : ev.delta_y;
    const int before = overflow_scroll_;
    SetOverflowScroll(static_cast<int>(std::clamp<long long>(static_cast<long long>(before) +
                                                                 static_cast<long long>(notches) * kWheelStep,
                                                             0, overflow_size_)));
    // A wheel turn that moves nothing, as at either end of the range, is reported as not handled.
    return overflow_scroll_ != before;
}

void TBLayout::OnPaintChildren(TBSkinPaintProps& props) {
    // Overflowing children are clipped to the padding rectangle.
    if (overflow_size_ > 0 && g_renderer) {
        TBRect old = g_renderer->SetClipRect(GetPaddingRect(), true);
        TBWidget::OnPaintChildren(props);
        g_renderer->SetClipRect(old, false);
    } else {
        TBWidget::OnPaintChildren(props);
    }
    // The bar is drawn after the children and outside their clip, so it lies on top.
    if (scroll_bar_.IsEmpty() || !g_renderer) return;
    const TBRect thumb = GetScrollThumbRect();
    TBSkinElement* track = g_tb_skin ? g_tb_skin->GetSkinElement(kScrollBar) : nullptr;
    TBSkinElement* knob = g_tb_skin ? g_tb_skin->GetSkinElement(kScrollThumb) : nullptr;
    // A non-null track or knob implies that g_tb_skin is set. Each falls back to a translucent
    // white fill on its own, so a skin may supply just one of them.
    if (track) g_tb_skin->PaintSkin(scroll_bar_, track, WIDGET_STATE_NONE, props);
    else g_renderer->DrawRectFill(scroll_bar_, TBColor(255, 255, 255, 48));
    if (knob) g_tb_skin->PaintSkin(thumb, knob, WIDGET_STATE_NONE, props);
    else g_renderer->DrawRectFill(thumb, TBColor(255, 255, 255, 176));
}

}  // namespace tb
