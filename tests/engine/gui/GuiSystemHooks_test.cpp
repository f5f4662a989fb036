/*
 * Checks the answers the toolkit gets from its system hooks (time, screen density, drag and scroll
 * distances, clipboard), with lambdas standing in for the clock and the screen.
 */
#include "engine/gui/GuiSystemHooks.h"

#include <gtest/gtest.h>

namespace grelt {
namespace {

TEST(GuiSystemHooksTest, ThresholdsFollowTheScreenDpi) {
    struct Case {
        int dpi, pan, line;
    };
    // The line heights are a third of the DPI, rounded down: 326 / 3 gives 108.
    for (const Case c : {Case{326, 13, 108}, Case{132, 5, 44}, Case{96, 4, 32}}) {
        SCOPED_TRACE(c.dpi);
        GuiSystemHooks hooks({}, [&] { return c.dpi; });
        EXPECT_EQ(hooks.GetDPI(), c.dpi);
        EXPECT_EQ(hooks.GetPanThreshold(), c.pan);
        EXPECT_EQ(hooks.GetPixelsPerLine(), c.line);
    }
}

TEST(GuiSystemHooksTest, DpiIsAskedForOnce) {
    int asked = 0;
    GuiSystemHooks hooks({}, [&] {
        ++asked;
        return 264;
    });
    // The two thresholds are asked for before the DPI itself, yet the screen is asked once for all
    // three.
    hooks.GetPanThreshold();
    hooks.GetPixelsPerLine();
    hooks.GetDPI();
    EXPECT_EQ(asked, 1);
}

TEST(GuiSystemHooksTest, ClockInWholeMillisecondsAndFixedAnswers) {
    std::int64_t now = 1234567;
    GuiSystemHooks hooks([&] { return now; }, [] { return 96; });
    EXPECT_DOUBLE_EQ(hooks.GetTimeMS(), 1234.0);
    // The clock goes back here and the hooks follow it: 1999 microseconds read as 1 ms, cut and
    // not rounded.
    now = 1999;
    EXPECT_DOUBLE_EQ(hooks.GetTimeMS(), 1.0);
    EXPECT_EQ(hooks.GetLongClickDelayMS(), 500);
    char buffer[8] = "x";
    EXPECT_FALSE(hooks.ClipboardHasText());
    EXPECT_FALSE(hooks.ClipboardSetText("copy"));
    EXPECT_FALSE(hooks.ClipboardGetText(buffer, sizeof(buffer)));
    // A refused read leaves the caller's buffer as it was.
    EXPECT_STREQ(buffer, "x");

    // The engine's frame clock takes over; an empty clock changes nothing.
    hooks.setClock([] { return std::int64_t{16'667}; });
    EXPECT_DOUBLE_EQ(hooks.GetTimeMS(), 16.0);
    // The previous clock stays: 16'667 microseconds still read as 16 ms.
    hooks.setClock({});
    EXPECT_DOUBLE_EQ(hooks.GetTimeMS(), 16.0);
}

TEST(GuiSystemHooksTest, DefaultClockIsTheSystemClock) {
    GuiSystemHooks hooks;
    // After 2020-01-01 in milliseconds since the Unix epoch.
    EXPECT_GT(hooks.GetTimeMS(), 1577836800000.0);
}

}  // namespace
}  // namespace grelt
