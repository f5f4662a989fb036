#include "shell/linux/GreltView.h"

#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(GreltView, NoDeviceMakesNoView) {
    EXPECT_EQ(GreltView::create({0, 0, 10, 10}, nullptr, 1.0), nullptr);
}

TEST(GreltView, TouchesArriveInPixelsTruncatedWithTheirPhase) {
    auto view = GreltView::create({0, 0, 100, 100}, MTL::CreateSystemDefaultDevice(), 3.0);
    ASSERT_NE(view, nullptr);
    std::vector<std::tuple<std::int64_t, int, int, int>> seen;
    view->setInputSink({[&](std::int64_t id, int x, int y, int state) { seen.emplace_back(id, x, y, state); }, {},
                        {}});
    struct Case {
        double x, y;
        os::Event::Phase phase;
        int wantX, wantY, wantState;
    };
    const std::vector<Case> cases = {
        {10.6, 20.2, os::Event::Phase::Began, 31, 60, 1},
        {10.6, 20.2, os::Event::Phase::Moved, 31, 60, 2},
        {0.2, 0.3, os::Event::Phase::Ended, 0, 0, 0},
        {-0.5, 1.0, os::Event::Phase::Cancelled, -1, 3, 3},
        {1e300, -1e300, os::Event::Phase::Moved, INT32_MAX, INT32_MIN, 2},
    };
    for (const Case& c : cases) {
        os::Event touch;
        touch.kind = os::Event::Kind::Touch;
        touch.touchId = 42;
        touch.x = c.x;
        touch.y = c.y;
        touch.phase = c.phase;
        view->processTouch(touch);
    }
    ASSERT_EQ(seen.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(seen[i], std::make_tuple(std::int64_t{42}, cases[i].wantX, cases[i].wantY, cases[i].wantState))
            << "case " << i;
    }
}

TEST(GreltView, ReportsTheDrawableSizeInWholePixels) {
    auto view = GreltView::create({0, 0, 10, 10}, MTL::CreateSystemDefaultDevice(), 1.0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->viewportX(), 0);
    view->drawableSizeWillChange(*view, {64.9, 32.2});
    EXPECT_EQ(view->viewportX(), 64);
    EXPECT_EQ(view->viewportY(), 32);
}

} // namespace
} // namespace shell
