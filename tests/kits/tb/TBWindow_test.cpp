/*
 * Exercises window sizing, focus recovery, gravity and deferred deletion on live widget trees.
 * Each test hangs its widgets under the fixture's root, drives them through public calls and then
 * compares rectangles or pointers. The focus test also writes the static focused widget directly,
 * so its steps depend on their order.
 */
#include "tb/TBWindow.h"

#include <gtest/gtest.h>

#include "TBCoreFixture.h"
#include "tb/TBButton.h"

using namespace tb;
using tbtest::TBCoreFixture;

namespace {

class WindowTest : public TBCoreFixture {};

TEST_F(WindowTest, FitToContentIsLimitedToParent) {
    auto* w = new TBWindow();
    root.AddChild(w);
    auto* big = new TBWidget();
    big->SetLayoutParams(LayoutParams(1000, 50));
    w->AddChild(big);
    w->SetRect(TBRect(30, 40, 10, 10));
    // The content asks for 1000 by 50: the width is cut to 800, the height stays 50, and the
    // position 30, 40 is kept.
    EXPECT_EQ(w->GetResizeToFitContentRect(), TBRect(30, 40, 800, 50));
    big->SetLayoutParams(LayoutParams(120, 70));
    w->ResizeToFitContent();
    EXPECT_EQ(w->GetRect(), TBRect(30, 40, 120, 70));
}

TEST_F(WindowTest, EnsureFocusPrefersLastFocus) {
    auto* w = new TBWindow();
    root.AddChild(w);
    auto* a = new TBButton();
    auto* b = new TBButton();
    w->AddChild(a);
    w->AddChild(b);
    w->SetRect(TBRect(0, 0, 100, 100));
    b->SetFocus(WIDGET_FOCUS_REASON_UNKNOWN);
    EXPECT_EQ(w->GetLastFocus(), b);
    TBWidget::focused_widget = nullptr;  // the game clears the focus this way
    EXPECT_TRUE(w->EnsureFocus());
    EXPECT_EQ(TBWidget::focused_widget, b);
    // Deleting the remembered widget must also clear the window's pointer to it, after which
    // EnsureFocus falls back to the remaining button.
    delete b;
    EXPECT_EQ(w->GetLastFocus(), nullptr);
    EXPECT_TRUE(w->EnsureFocus());
    EXPECT_EQ(TBWidget::focused_widget, a);
    auto* empty = new TBWindow();
    root.AddChild(empty);
    TBWidget::focused_widget = nullptr;
    EXPECT_FALSE(empty->EnsureFocus());
}

TEST_F(WindowTest, GravityFollowsParentResize) {
    auto* w = new TBWidget();
    w->SetRect(TBRect(0, 0, 200, 100));
    root.AddChild(w);
    struct Case { uint32_t g; TBRect after; };
    std::vector<std::pair<TBWidget*, TBRect>> kids;
    // The parent grows by 50 each way: ALL stretches 20 to 70, RIGHT with BOTTOM moves 10 to 60,
    // and DEFAULT changes nothing.
    for (Case c : {Case{WIDGET_GRAVITY_ALL, TBRect(10, 10, 70, 70)}, Case{WIDGET_GRAVITY_RIGHT | WIDGET_GRAVITY_BOTTOM, TBRect(60, 60, 20, 20)},
                   Case{WIDGET_GRAVITY_DEFAULT, TBRect(10, 10, 20, 20)}}) {
        auto* k = new TBWidget();
        k->SetGravity(c.g);
        k->SetRect(TBRect(10, 10, 20, 20));
        w->AddChild(k);
        kids.push_back({k, c.after});
    }
    w->SetRect(TBRect(0, 0, 250, 150));
    for (auto& [k, r] : kids) EXPECT_EQ(k->GetRect(), r) << k->GetGravity();
}

TEST_F(WindowTest, WidgetDyingInOnProcessIsDeletedAfterTheWalk) {
    struct SelfDestruct : TBWidget {
        int* processed;
        void OnProcess() override {
            ++*processed;
            Die();
        }
    };
    int processed = 0;
    for (int i = 0; i < 3; ++i) {
        auto* s = new SelfDestruct();
        s->processed = &processed;
        root.AddChild(s);
    }
    // All three widgets call Die while being visited, yet each must be processed once and be gone
    // when this call returns.
    root.InvokeProcess();
    EXPECT_EQ(processed, 3);
    EXPECT_EQ(root.GetFirstChild(), nullptr);
}

}  // namespace
