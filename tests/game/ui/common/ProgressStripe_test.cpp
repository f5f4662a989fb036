/*
 * Checks that a progress stripe turns a fraction into the width of a widget it does not own,
 * leaving the position and height alone, and that it notices when that widget is deleted.
 */
#include "game/ui/common/ProgressStripe.h"

#include <cmath>
#include <limits>

#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

using ProgressStripeTest = UiTest;

TEST_F(ProgressStripeTest, FractionsAreClampedToTheFullBar) {
    auto* bar = new tb::TBWidget;
    bar->SetRect(tb::TBRect(10, 20, 200, 8));
    root()->AddChild(bar);
    ProgressStripe stripe(bar);
    struct Case {
        float fraction;
        int width;
    };
    // The full width is 200, and widths are cut, not rounded: 0.333 gives 66.6 and so 66. NaN
    // counts as an empty bar.
    for (const Case& c : {Case{1.5f, 200}, Case{-0.2f, 0}, Case{0.5f, 100}, Case{0.333f, 66},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        stripe.setProgress(c.fraction);
        EXPECT_EQ(bar->GetRect(), tb::TBRect(10, 20, c.width, 8)) << c.fraction;
    }
    stripe.animateProgress(0.0f, 0.75f, 0.5f);
    // The target is 0.75 of 200, which is 150. Two frames land somewhere on the way, and twelve
    // more outlast the half second.
    frames(2);
    EXPECT_GT(bar->GetRect().w, 0);
    EXPECT_LT(bar->GetRect().w, 150);
    frames(12);
    EXPECT_EQ(bar->GetRect().w, 150);
    delete bar;
    EXPECT_EQ(stripe.animateProgress(0.0f, 1.0f, 1.0f), nullptr) << "the bar is gone";
}

} // namespace
} // namespace zorva::test
