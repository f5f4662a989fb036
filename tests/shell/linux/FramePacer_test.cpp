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

// While the window is hidden the loop runs only to hear its events: a
// simulated second of it holds kHiddenRate frames, with or without a
// display that paces by itself, and the frames come back to the display's
// pace once it shows again.
TEST(FramePacer, AHiddenWindowTakesTenFramesASecondWhateverTheDisplay) {
    for (const Clock::duration interval : {Clock::duration::zero(), FramePacer::intervalFor(false, 60)}) {
        FakeTime time;
        FramePacer pacer = time.pacer(interval);
        const Clock::time_point start = time.now;
        int frames = 0;
        while (time.now - start < 1s) {
            pacer.wait(true);
            ++frames;
        }
        EXPECT_EQ(frames, FramePacer::kHiddenRate) << interval.count();
        EXPECT_EQ(FramePacer::kHiddenRate, 10);
        time.sleptUntil.clear();
        const Clock::time_point shown = time.now;
        pacer.wait(false);
        if (interval == Clock::duration::zero()) {
            EXPECT_TRUE(time.sleptUntil.empty());
        } else {
            ASSERT_EQ(time.sleptUntil.size(), 1u);
            EXPECT_EQ(time.sleptUntil[0] - shown, interval);
        }
    }
}

// The hidden wait ends early when an event comes (the window is restored):
// the next hidden frame then waits a full tenth of a second from then.
TEST(FramePacer, AnEventEndsTheHiddenWaitEarly) {
    Clock::time_point now{};
    std::vector<Clock::time_point> idledUntil;
    FramePacer pacer(
        16ms, [&now] { return now; }, [&now](Clock::time_point until) { now = until; },
        [&](Clock::time_point until) {
            idledUntil.push_back(until);
            now += 30ms;  // an event after 30 ms
        });
    pacer.wait(true);
    pacer.wait(true);
    ASSERT_EQ(idledUntil.size(), 2u);
    EXPECT_EQ(idledUntil[0], Clock::time_point{} + 100ms);
    EXPECT_EQ(idledUntil[1], Clock::time_point{} + 130ms);
}

} // namespace
} // namespace shell
