#pragma once
#include "tb/TBWidget.h"

namespace tb {

// How children are sized across the axis.
enum LAYOUT_SIZE {
    LAYOUT_SIZE_GRAVITY,    // fill when the child's gravity spans the cross axis, else preferred
    LAYOUT_SIZE_PREFERRED,
    LAYOUT_SIZE_AVAILABLE
};
// Where children are placed across the axis.
enum LAYOUT_POSITION { LAYOUT_POSITION_CENTER, LAYOUT_POSITION_LEFT_TOP, LAYOUT_POSITION_RIGHT_BOTTOM, LAYOUT_POSITION_GRAVITY };
// How spare space along the axis is shared.
enum LAYOUT_DISTRIBUTION {
    LAYOUT_DISTRIBUTION_PREFERRED,  // nobody grows
    LAYOUT_DISTRIBUTION_AVAILABLE,  // everybody grows up to its maximum
    LAYOUT_DISTRIBUTION_GRAVITY     // children whose gravity spans the axis grow
};
// Where the group of children sits along the axis when space is left.
enum LAYOUT_DISTRIBUTION_POSITION {
    LAYOUT_DISTRIBUTION_POSITION_CENTER,
    LAYOUT_DISTRIBUTION_POSITION_LEFT_TOP,
    LAYOUT_DISTRIBUTION_POSITION_RIGHT_BOTTOM
};
enum LAYOUT_OVERFLOW { LAYOUT_OVERFLOW_CLIP, LAYOUT_OVERFLOW_SCROLL };

// Lines its children up along one axis.
class TBLayout : public TBWidget {
public:
    TBOBJECT_SUBCLASS(TBLayout, TBWidget);
    static constexpr int SPACING_FROM_SKIN = TB_INVALID_DIMENSION;

    explicit TBLayout(AXIS axis = AXIS_X);

    void SetAxis(AXIS axis) override;
    AXIS GetAxis() const override { return axis_; }
    void SetSpacing(int spacing);
    int GetSpacing() const;
    void SetLayoutSize(LAYOUT_SIZE v) { layout_size_ = v; InvalidateLayout(); }
    LAYOUT_SIZE GetLayoutSize() const { return layout_size_; }
    void SetLayoutPosition(LAYOUT_POSITION v) { layout_position_ = v; InvalidateLayout(); }
    LAYOUT_POSITION GetLayoutPosition() const { return layout_position_; }
    void SetLayoutDistribution(LAYOUT_DISTRIBUTION v) { distribution_ = v; InvalidateLayout(); }
    LAYOUT_DISTRIBUTION GetLayoutDistribution() const { return distribution_; }
    void SetLayoutDistributionPosition(LAYOUT_DISTRIBUTION_POSITION v) { distribution_position_ = v; InvalidateLayout(); }
    LAYOUT_DISTRIBUTION_POSITION GetLayoutDistributionPosition() const { return distribution_position_; }
    void SetLayoutOverflow(LAYOUT_OVERFLOW v) { overflow_ = v; InvalidateLayout(); }
    LAYOUT_OVERFLOW GetLayoutOverflow() const { return overflow_; }
    // Scroll offset along the axis when children overflow (scroll mode).
    void SetOverflowScroll(int scroll);
    int GetOverflowScroll() const { return overflow_scroll_; }
    int GetOverflow() const { return overflow_; }
    // How far the children run past the padding rectangle along the axis:
    // what scrolling brings into view.
    int GetOverflowSize() const { return overflow_size_; }

    // A scrolling layout whose children run past it says so: a scroll bar
    // along its end edge (the right one of a column, the bottom of a row),
    // its thumb showing what part of the children is in view. The children
    // are laid out beside it, never under it. Its track and thumb are the
    // skin's "TBScrollBar" and "TBScrollBar.thumb" (the track's width is the
    // bar's thickness), or plain light bars in a skin without them. A
    // scrolling layout asks for the bar's room across whether it scrolls or
    // not, so that its children keep their size when it does. Empty
    // rectangles, in the layout's coordinates, when the layout shows every
    // child whole or only clips.
    TBRect GetScrollBarRect() const { return scroll_bar_; }
    TBRect GetScrollThumbRect() const;
    static constexpr int kDefaultScrollBarDp = 4;

    // Scrolls, when it scrolls, so that the rectangle (in the layout's
    // coordinates) is in view: its start, when it is longer than the view.
    void ScrollToShow(const TBRect& rect) override;

    PreferredSize OnCalculatePreferredSize(const SizeConstraints& constraints) override;
    void InvalidateLayout(INVALIDATE_LAYOUT il = INVALIDATE_LAYOUT_RECURSIVE) override;
    void ValidateLayout() override;
    void OnResized(int old_w, int old_h) override;
    void OnInflateChild(TBWidget* child) override { (void)child; }
    void OnInflate(const INFLATE_INFO& info) override;
    void OnPaintChildren(TBSkinPaintProps& props) override;
    // In scroll mode a wheel turn over the layout scrolls it, kWheelStep
    // pixels a notch along its axis; a layout that cannot move that way
    // leaves the turn to its parents.
    bool OnEvent(const TBWidgetEvent& ev) override;
    static constexpr int kWheelStep = 40;

private:
    void DoLayout();
    // The scroll bar's thickness, and with the gap beside it, in pixels.
    static int ScrollBarThickness();
    static int ScrollBarRoom();

    AXIS axis_;
    int spacing_ = SPACING_FROM_SKIN;
    LAYOUT_SIZE layout_size_ = LAYOUT_SIZE_GRAVITY;
    LAYOUT_POSITION layout_position_ = LAYOUT_POSITION_CENTER;
    LAYOUT_DISTRIBUTION distribution_ = LAYOUT_DISTRIBUTION_PREFERRED;
    LAYOUT_DISTRIBUTION_POSITION distribution_position_ = LAYOUT_DISTRIBUTION_POSITION_CENTER;
    LAYOUT_OVERFLOW overflow_ = LAYOUT_OVERFLOW_CLIP;
    int overflow_scroll_ = 0;
    int overflow_size_ = 0;
    TBRect scroll_bar_;
    bool dirty_ = true;
    bool in_layout_ = false;
};

}  // namespace tb
