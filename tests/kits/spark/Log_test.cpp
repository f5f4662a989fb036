/*
 * Checks that a swapped radius pair is reported to an installed log handler, and that the same
 * call works without one.
 */
#include "SparkTestSupport.h"

#include <gtest/gtest.h>

using namespace SPK;
using spktest::LogCapture;

namespace {

TEST(Log, SilentByDefaultAndCapturedWhenHooked) {
    // Without a handler messages go nowhere (and nothing crashes).
    Ring::create()->setRadius(2.0f, 1.0f);
    std::vector<std::string> seen;
    {
        LogCapture log;
        Ring::create()->setRadius(2.0f, 1.0f);
        seen = log.messages;
    }
    // The capture is destroyed and its handler removed, so this message must not reach it.
    Ring::create()->setRadius(2.0f, 1.0f);
    EXPECT_EQ(seen, (std::vector<std::string>{
        "Ring::setRadius(float,float) - minRadius is greater than maxRadius - Values are swapped"}));
}

} // namespace
