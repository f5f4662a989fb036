#include "shell/linux/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace shell {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

// A clock that only moves when the pacer sleeps or the test says so.
struct FakeTime {
    Clock::time_point now{};
    std::vector<Clock::time_point> sleptUntil;

    FramePacer pacer(Clock::duration interval) {
        return FramePacer(
            interval, [this] { return now; },
            [this](Clock::time_point until) {
                sleptUntil.push_back(until);
                now = until;
            });
    }
};

TEST(FramePacer, IntervalFollowsTheDisplayOrSixtyAndNoneWithVerticalSync) {
    EXPECT_EQ(FramePacer::intervalFor(true, 144), Clock::duration::zero());
    EXPECT_EQ(FramePacer::intervalFor(false, 0), std::chrono::duration_cast<Clock::duration>(16666666ns));
    EXPECT_EQ(FramePacer::intervalFor(false, -1), FramePacer::intervalFor(false, 60));
    EXPECT_EQ(FramePacer::intervalFor(false, 120), std::chrono::duration_cast<Clock::duration>(8333333ns));
}

TEST(FramePacer, QuickFramesWaitForTheirTurn) {
    FakeTime time;
    FramePacer pacer = time.pacer(10ms);
    pacer.wait();  // the first frame sets the schedule
    time.now += 2ms;
    pacer.wait();
    time.now += 3ms;
    pacer.wait();
    const Clock::time_point start{};
    EXPECT_EQ(time.sleptUntil, (std::vector<Clock::time_point>{start + 10ms, start + 20ms}));
}

TEST(FramePacer, ALateFrameStartsTheScheduleAfreshWithoutCatchingUp) {
    FakeTime time;
    FramePacer pacer = time.pacer(10ms);
    pacer.wait();
    time.now += 35ms;  // a slow frame
    pacer.wait();
    EXPECT_TRUE(time.sleptUntil.empty());
    time.now += 1ms;
    pacer.wait();
    ASSERT_EQ(time.sleptUntil.size(), 1u);
    EXPECT_EQ(time.sleptUntil[0], Clock::time_point{} + 45ms);
}

TEST(FramePacer, NoIntervalNeverSleeps) {
    FakeTime time;
    FramePacer pacer = time.pacer(Clock::duration::zero());
    for (int i = 0; i < 3; ++i) pacer.wait();
    EXPECT_TRUE(time.sleptUntil.empty());
}

} // namespace
} // namespace shell
