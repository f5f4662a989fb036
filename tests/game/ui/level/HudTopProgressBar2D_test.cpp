/*
 * Checks a gauge laid over an existing bar widget: how a fraction becomes the fill's rectangle,
 * which parts answer a tap, and how text and visibility reach the widgets. Each test constructs
 * its own gauge on the tree from SetUp, and the gauge finds the fill and the text by their IDs.
 * Results are read from the widgets, not from the gauge.
 */
#include "game/ui/level/HudTopProgressBar2D.h"

#include "tb/TBTextField.h"
#include "tb/TBWidgetEvent.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

// A bar widget at (10, 10) whose "progress_widget" spans (4, 2, 100, 8) and
// whose "text_main" sits beside it; "other" is a sibling of the two.
class HudTopProgressBar2DTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        bar = new tb::TBWidget;
        bar->SetRect(tb::TBRect(10, 10, 200, 12));
        progress = new tb::TBWidget;
        progress->SetID(tb::TBID("progress_widget"));
        progress->SetRect(tb::TBRect(4, 2, 100, 8));
        bar->AddChild(progress);
        text = new tb::TBTextField;
        text->SetID(tb::TBID("text_main"));
        text->SetRect(tb::TBRect(110, 0, 40, 12));
        bar->AddChild(text);
        other = new tb::TBWidget;
        other->SetRect(tb::TBRect(160, 0, 40, 12));
        bar->AddChild(other);
        root()->AddChild(bar);
    }

    static void click(tb::TBWidget* widget) {
        // The event goes straight to the widget, without pointer input or a hit test, so a
        // widget's position plays no part in the tap test.
        tb::TBWidgetEvent ev(tb::EVENT_TYPE_CLICK);
        widget->InvokeEvent(ev);
    }

    tb::TBWidget* bar = nullptr;
    tb::TBWidget* progress = nullptr;
    tb::TBWidget* text = nullptr;
    tb::TBWidget* other = nullptr;
};

TEST_F(HudTopProgressBar2DTest, TheFillShrinksTowardItsStartSide) {
    struct Case {
        bool fromRight;
        float fraction;
        tb::TBRect expected;
    };
    // The width is cut to whole pixels: 0.255 of 100 gives 25. From the right the far edge at 4 +
    // 100 = 104 stays put, so a width of 25 starts at 79 and an empty fill at 104.
    const Case cases[] = {
        {false, 1.0f, tb::TBRect(4, 2, 100, 8)},  {false, 0.255f, tb::TBRect(4, 2, 25, 8)},
        {false, 0.0f, tb::TBRect(4, 2, 0, 8)},    {true, 0.25f, tb::TBRect(79, 2, 25, 8)},
        {true, 0.0f, tb::TBRect(104, 2, 0, 8)},   {true, 1.0f, tb::TBRect(4, 2, 100, 8)},
    };
    for (const Case& c : cases) {
        // Restored before the gauge is built, because the previous case left the fill shrunk and
        // the new gauge takes the rectangle it finds as its full size.
        progress->SetRect(tb::TBRect(4, 2, 100, 8));
        HudTopProgressBar2D gauge(bar, c.fromRight);
        gauge.setProgress(c.fraction);
        const tb::TBRect r = progress->GetRect();
        EXPECT_TRUE(r.x == c.expected.x && r.y == c.expected.y && r.w == c.expected.w && r.h == c.expected.h)
            << "from right " << c.fromRight << ", " << c.fraction << ": got " << r.x << "," << r.y << "," << r.w
            << "," << r.h;
    }
}

TEST_F(HudTopProgressBar2DTest, ATapOnTheBarOrItsTextCallsBackAndGoesOn) {
    HudTopProgressBar2D gauge(bar, false);
    int calls = 0;
    gauge.onClick = [&] { ++calls; };
    click(text);
    // The text is a child of the bar, so a count of 1 also shows that one tap is not counted a
    // second time for the parent.
    EXPECT_EQ(calls, 1);
    click(bar);
    EXPECT_EQ(calls, 2);
    click(other);
    click(progress);
    EXPECT_EQ(calls, 2) << "other parts of the bar are not its tap targets";
    gauge.setText("3/40");
    EXPECT_EQ(textOf(text), "3/40");
    // Hiding acts on the whole bar widget, and so on the fill and the text inside it.
    gauge.setVisible(false);
    EXPECT_EQ(bar->GetVisibility(), tb::WIDGET_VISIBILITY_INVISIBLE);
}

} // namespace
} // namespace zorva::test
