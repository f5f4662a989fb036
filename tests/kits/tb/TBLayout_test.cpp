#include "tb/TBLayout.h"

#include <gtest/gtest.h>

#include <vector>

#include "TBCoreFixture.h"
#include "tb/TBEditField.h"
#include "tb/TBFont.h"
#include "tb/TBSkin.h"
#include "tb/TBTabContainer.h"

using namespace tb;
using tbtest::TBCoreFixture;

namespace {

// A widget that is always w x h.
TBWidget* FixedSize(int w, int h) {
    auto* widget = new TBWidget();
    widget->SetLayoutParams(LayoutParams(w, h));
    return widget;
}

// A column of rows 30 px high and 50 wide (that may grow across), in a
// layout of 100x100 with no padding and no spacing. The skin has no scroll
// bar of its own: the bar is 4 px thick, 2 px apart from the rows.
class ScrollingListTest : public TBCoreFixture {
protected:
    TBLayout* List(int rows, LAYOUT_OVERFLOW overflow = LAYOUT_OVERFLOW_SCROLL, AXIS axis = AXIS_Y) {
        auto* list = new TBLayout(axis);
        list->SetSpacing(0);
        list->SetLayoutOverflow(overflow);
        list->SetLayoutSize(LAYOUT_SIZE_AVAILABLE);
        for (int i = 0; i < rows; ++i) {
            auto* row = new TBWidget();
            row->SetIsFocusable(true);
            LayoutParams lp;
            lp.min_h = lp.pref_h = axis == AXIS_Y ? 30 : 50;
            lp.min_w = lp.pref_w = axis == AXIS_Y ? 50 : 30;
            row->SetLayoutParams(lp);
            list->AddChild(row);
            this->rows.push_back(row);
        }
        root.AddChild(list);
        list->SetRect(TBRect(0, 0, 100, 100));
        return list;
    }
    std::vector<TBWidget*> rows;
};

// A list that holds more than it shows has a scroll bar along its end edge,
// beside its rows, never under them; one that shows all it holds, or that
// only clips, has none.
TEST_F(ScrollingListTest, AListThatHoldsMoreThanItShowsHasAScrollBarBesideItsRows) {
    struct Case {
        const char* what;
        int rows;
        LAYOUT_OVERFLOW overflow;
        AXIS axis;
        TBRect bar;
        int rowCross;  // the rows' size across the list
    };
    for (const Case& c : {Case{"a column that scrolls", 5, LAYOUT_OVERFLOW_SCROLL, AXIS_Y, TBRect(96, 0, 4, 100), 94},
                          Case{"a row that scrolls", 5, LAYOUT_OVERFLOW_SCROLL, AXIS_X, TBRect(0, 96, 100, 4), 94},
                          Case{"a column that fits", 3, LAYOUT_OVERFLOW_SCROLL, AXIS_Y, TBRect(), 100},
                          Case{"a column that clips", 5, LAYOUT_OVERFLOW_CLIP, AXIS_Y, TBRect(), 100}}) {
        rows.clear();
        TBLayout* list = List(c.rows, c.overflow, c.axis);
        EXPECT_EQ(list->GetScrollBarRect(), c.bar) << c.what;
        const TBRect& first = rows.front()->GetRect();
        EXPECT_EQ(c.axis == AXIS_Y ? first.w : first.h, c.rowCross) << c.what;
        if (!c.bar.IsEmpty()) {
            EXPECT_FALSE(first.Intersects(c.bar)) << c.what << ": a row under the bar";
        }
        list->Die();
        TBWidget::FlushDeferredDeletes();
    }
}

// The thumb is as long against the track as the view against what the list
// holds, and moves down the track as the list scrolls, to its end at the
// end; the bar is drawn over the rows, the thumb over the track.
TEST_F(ScrollingListTest, TheThumbShowsWhatPartOfTheListIsInView) {
    TBLayout* list = List(5);  // 150 px held, 100 shown
    EXPECT_EQ(list->GetOverflowSize(), 50);
    EXPECT_EQ(list->GetScrollThumbRect(), TBRect(96, 0, 4, 66));
    list->SetOverflowScroll(25);
    EXPECT_EQ(list->GetScrollThumbRect(), TBRect(96, 17, 4, 66));
    list->SetOverflowScroll(50);
    EXPECT_EQ(list->GetScrollThumbRect(), TBRect(96, 34, 4, 66));
    Paint();
    std::vector<TBRect> fills;
    for (const tbtest::DrawCall& call : renderer.calls) {
        if (!call.textured) fills.push_back(call.dst);
    }
    ASSERT_GE(fills.size(), 2u);
    EXPECT_EQ(fills[fills.size() - 2], TBRect(96, 0, 4, 100)) << "the track";
    EXPECT_EQ(fills.back(), TBRect(96, 34, 4, 66)) << "the thumb, drawn last";

    // A list far longer than its view keeps a thumb one can see.
    rows.clear();
    list->Die();
    TBWidget::FlushDeferredDeletes();
    TBLayout* longer = List(200);
    EXPECT_EQ(longer->GetScrollThumbRect().h, 8) << "twice the bar's thickness";
}

// What gets the focus by key or pad comes into view, scrolling the list by
// as little as it takes, down and back up; a row the pointer focuses is
// where the pointer is and moves nothing.
TEST_F(ScrollingListTest, WhatGetsTheFocusByKeyOrPadIsScrolledIntoView) {
    TBLayout* list = List(8);  // 240 px held, 100 shown
    rows[5]->SetFocus(WIDGET_FOCUS_REASON_NAVIGATION);
    EXPECT_EQ(list->GetOverflowScroll(), 80) << "rows 150..180 end at the view's bottom";
    EXPECT_EQ(rows[5]->GetRect().y + rows[5]->GetRect().h, 100);
    rows[4]->SetFocus(WIDGET_FOCUS_REASON_UNKNOWN);
    EXPECT_EQ(list->GetOverflowScroll(), 80) << "already in view";
    rows[1]->SetFocus(WIDGET_FOCUS_REASON_NAVIGATION);
    EXPECT_EQ(list->GetOverflowScroll(), 30) << "the row's top at the view's top";
    rows[7]->SetFocus(WIDGET_FOCUS_REASON_POINTER);
    EXPECT_EQ(list->GetOverflowScroll(), 30);
    // The pad's arrows walk down the list into the rows it hides.
    rows[2]->SetFocus(WIDGET_FOCUS_REASON_NAVIGATION);
    while (root.InvokeKey(0, TB_KEY_DOWN, TB_MODIFIER_NONE, true)) {
    }
    EXPECT_EQ(TBWidget::focused_widget, rows[7]);
    EXPECT_EQ(list->GetOverflowScroll(), 140) << "the last row in view";
}

// A row inside a list inside a list: each scrolls its part.
TEST_F(ScrollingListTest, NestedListsEachScrollTheFocusIntoView) {
    auto* outer = new TBLayout(AXIS_Y);
    outer->SetSpacing(0);
    outer->SetLayoutOverflow(LAYOUT_OVERFLOW_SCROLL);
    outer->SetLayoutSize(LAYOUT_SIZE_AVAILABLE);
    auto* spacer = new TBWidget();
    LayoutParams tall;
    tall.min_h = tall.pref_h = 150;
    spacer->SetLayoutParams(tall);
    outer->AddChild(spacer);
    root.AddChild(outer);
    outer->SetRect(TBRect(0, 0, 100, 100));
    TBLayout* inner = List(5);  // 150 px held, 100 shown
    root.RemoveChild(inner);
    LayoutParams box;
    box.min_h = box.pref_h = box.max_h = 100;
    inner->SetLayoutParams(box);
    outer->AddChild(inner);
    outer->ValidateLayout();
    rows[4]->SetFocus(WIDGET_FOCUS_REASON_NAVIGATION);
    EXPECT_EQ(inner->GetOverflowScroll(), 50);
    EXPECT_EQ(outer->GetOverflowScroll(), 150);
}

// A grid of two cells a row on a scrolling page of a tab container, beside
// a panel that would take all the room: the container is never made
// narrower than the page's rows and its scroll bar, so that no row cuts its
// last cell and none lies under the bar.
TEST_F(ScrollingListTest, ATabContainersScrollingGridKeepsItsCellsWholeBesideTheBar) {
    auto* screen = new TBLayout(AXIS_X);
    screen->SetSpacing(0);
    screen->SetLayoutSize(LAYOUT_SIZE_AVAILABLE);
    auto* tabs = new TBTabContainer();
    tabs->SetGravity(WIDGET_GRAVITY_ALL);
    screen->AddChild(tabs);
    auto* page = new TBLayout(AXIS_Y);
    page->SetSpacing(0);
    page->SetLayoutOverflow(LAYOUT_OVERFLOW_SCROLL);
    page->SetLayoutPosition(LAYOUT_POSITION_LEFT_TOP);
    tabs->GetContentRoot()->AddChild(page);
    std::vector<TBWidget*> cells;
    for (int r = 0; r < 5; ++r) {
        auto* row = new TBLayout(AXIS_X);
        row->SetSpacing(0);
        page->AddChild(row);
        for (int c = 0; c < 2; ++c) {
            TBWidget* cell = FixedSize(50, 30);
            row->AddChild(cell);
            cells.push_back(cell);
        }
    }
    auto* panel = new TBWidget();
    LayoutParams greedy;
    greedy.min_w = 0;
    greedy.pref_w = 400;
    panel->SetLayoutParams(greedy);
    panel->SetGravity(WIDGET_GRAVITY_ALL);
    screen->AddChild(panel);
    root.AddChild(screen);
    screen->SetRect(TBRect(0, 0, 200, 100));
    tabs->ValidateLayout();

    const TBRect bar = page->GetScrollBarRect();
    ASSERT_FALSE(bar.IsEmpty()) << "five rows of 30 px in 100 scroll";
    EXPECT_EQ(tabs->GetRect().w, 106) << "two cells and the bar's room";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const TBRect& cell = cells[i]->GetRect();
        const TBRect& row = cells[i]->GetParent()->GetRect();
        EXPECT_LE(cell.x + cell.w, row.w) << "cell " << i << " cut by its row";
        EXPECT_LE(row.x + row.w, bar.x) << "row of cell " << i << " under the bar";
    }
}

// A row in a column, holding a text that wraps and a widget of a fixed
// width: where the column is narrower than the text on one line, the text
// takes what the fixed widget leaves, wraps there, and the row is as tall as
// its lines, so that none is cut; where the column is wide, it stays one
// line.
using RowLayoutTest = TBCoreFixture;

TEST_F(RowLayoutTest, AWrappingTextInARowTooNarrowForItWrapsAndTheRowHoldsItsLines) {
    for (const int columnWidth : {100, 400}) {
        auto* column = new TBLayout(AXIS_Y);
        column->SetSpacing(0);
        column->SetLayoutPosition(LAYOUT_POSITION_LEFT_TOP);
        column->SetLayoutDistributionPosition(LAYOUT_DISTRIBUTION_POSITION_LEFT_TOP);
        auto* row = new TBLayout(AXIS_X);
        row->SetSpacing(0);
        column->AddChild(row);
        auto* text = new TBEditField();
        text->SetMultiline(true);
        text->SetReadOnly(true);
        text->SetAdaptToContentSize(true);
        text->SetText("aaaa bbbb cccc dddd");  // 19 glyphs of the fallback face, 7 px each
        row->AddChild(text);
        TBWidget* button = FixedSize(40, 10);
        row->AddChild(button);
        root.AddChild(column);
        column->SetRect(TBRect(0, 0, columnWidth, 300));
        column->ValidateLayout();

        const int lineHeight = text->GetFont()->GetHeight();
        const int width = text->GetRect().w;
        const int lines = static_cast<int>(text->LayoutText(width).size());
        if (columnWidth == 100) {
            EXPECT_EQ(width, 60) << "what the fixed widget leaves";
            EXPECT_GT(lines, 1) << "wrapped";
        } else {
            EXPECT_EQ(lines, 1);
        }
        EXPECT_EQ(button->GetRect(), TBRect(width, button->GetRect().y, 40, 10)) << columnWidth << ": whole, beside the text";
        EXPECT_GE(text->GetRect().h, lines * lineHeight) << columnWidth << ": a line cut";
        EXPECT_GE(row->GetRect().h, lines * lineHeight) << columnWidth << ": the row cuts the text";
        column->Die();
        TBWidget::FlushDeferredDeletes();
    }
}

}  // namespace
