/*
 * Drives a Timer from a hand-set microsecond clock, so each expected time is exact and no test
 * waits. The fixture's frame() moves that clock and then updates the timer; tests read back what
 * the update made of the gap. Three results are told apart: the per-frame delta of a channel, the
 * time since start, and the frame clock in microseconds. Only the last test reads the real clock.
 */
#include "engine/core/Timer.h"

#include <gtest/gtest.h>

namespace grelt {
namespace {

class TimerTest : public ::testing::Test {
protected:
    // Declared before the timer, whose clock function reads it through `this`: members are
    // initialized in declaration order, so the value is set before the timer can ask for it.
    std::int64_t nowMicros = 1'000'000'000;
    Timer timer{[this] { return nowMicros; }};

    // The clock has to move before update(), which measures the gap since the last reading. A
    // negative step plays a clock set back.
    void frame(std::int64_t micros) {
        nowMicros += micros;
        timer.update();
    }
};

TEST_F(TimerTest, StartsAtZeroWithUnitScales) {
    EXPECT_EQ(timer.getFrameDelta(Timer::Channel::Real), 0.0f);
    EXPECT_EQ(timer.getFrameDelta(Timer::Channel::Game), 0.0f);
    EXPECT_EQ(timer.getTimeScale(Timer::Channel::Real), 1.0f);
    EXPECT_EQ(timer.getTimeScale(Timer::Channel::Game), 1.0f);
}

struct FrameCase {
    std::int64_t micros;
    float real;
    float game;
};

class TimerFrames : public TimerTest, public ::testing::WithParamInterface<FrameCase> {};

// Microseconds are cut to whole milliseconds, not rounded: 16'700 gives 0.016 and 1'999 gives
// 0.001. Only the game channel stops at 0.1 s, so 500'000 reads 0.5 real but 0.1 game.
TEST_P(TimerFrames, WholeMillisecondsAndGameClampedToATenth) {
    frame(GetParam().micros);
    EXPECT_FLOAT_EQ(timer.getFrameDelta(Timer::Channel::Real), GetParam().real);
    EXPECT_FLOAT_EQ(timer.getFrameDelta(Timer::Channel::Game), GetParam().game);
}

INSTANTIATE_TEST_SUITE_P(Table, TimerFrames,
                         ::testing::Values(FrameCase{16'700, 0.016f, 0.016f}, FrameCase{500'000, 0.5f, 0.1f},
                                           FrameCase{100'000, 0.1f, 0.1f}, FrameCase{999, 0.0f, 0.0f},
                                           FrameCase{1'999, 0.001f, 0.001f},
                                           FrameCase{-5'000'000, 0.0f, 0.0f}));  // clock stepped back

// The order shows in the first frame: 0.5 s is clamped to 0.1 and then halved to 0.05. Scaling
// first would give 0.25, clamped to 0.1.
TEST_F(TimerTest, ScaleAppliesAfterTheClamp) {
    timer.setTimeScale(Timer::Channel::Game, 0.5f);
    frame(500'000);
    EXPECT_FLOAT_EQ(timer.getFrameDelta(Timer::Channel::Game), 0.05f);
    EXPECT_FLOAT_EQ(timer.getFrameDelta(Timer::Channel::Real), 0.5f);
    timer.setTimeScale(Timer::Channel::Game, 2.0f);
    timer.setTimeScale(Timer::Channel::Real, 3.0f);
    frame(20'000);
    EXPECT_FLOAT_EQ(timer.getFrameDelta(Timer::Channel::Game), 0.04f);
    EXPECT_FLOAT_EQ(timer.getFrameDelta(Timer::Channel::Real), 0.06f);
}

// The one-second frame counts in full, so the total is not built from the clamped game delta.
TEST_F(TimerTest, TimeSinceStartAccumulatesFromConstruction) {
    frame(250'000);
    frame(250'000);
    frame(1'000'000);
    EXPECT_FLOAT_EQ(timer.getTimeSinceStart(), 1.5f);
    EXPECT_FLOAT_EQ(timer.getFrameDelta(Timer::Channel::Real), 1.0f) << "deltas are per frame, not cumulative";
}

TEST_F(TimerTest, TimeSinceStartFollowsTheFramesWhileAFrameTimeIsForced) {
    // A busy machine: each forced 1/50 s frame takes seconds of the clock.
    frame(500'000);
    timer.setFixedFrameTime(1.0f / 50.0f);
    // Adds 50 x 1/50 = 1 s to the 0.5 s already counted, while the clock runs on by about 117 s.
    for (int i = 0; i < 50; ++i) frame(2'345'678);
    EXPECT_FLOAT_EQ(timer.getTimeSinceStart(), 1.5f);
    timer.setFixedFrameTime(0.0f);
    frame(250'000);
    EXPECT_FLOAT_EQ(timer.getTimeSinceStart(), 1.75f) << "the clock counts again from where the frames left it";
}

TEST_F(TimerTest, StartMeasuresTheNextFrameFromNowWithoutCountingAFrame) {
    nowMicros += 3'000'000;
    // Moves the point the next frame is measured from, so the 3 s before it show up in neither the
    // delta nor the totals.
    timer.start();
    EXPECT_EQ(timer.getFrameClockMicros(), 0);
    EXPECT_EQ(timer.getTimeSinceStart(), 0.0f);
    frame(20'000);
    EXPECT_FLOAT_EQ(timer.getFrameDelta(Timer::Channel::Real), 0.02f);
    EXPECT_EQ(timer.getFrameClockMicros(), 20'000);
    EXPECT_FLOAT_EQ(timer.getTimeSinceStart(), 0.02f);
}

TEST_F(TimerTest, FixedFrameTimeOverridesTheClock) {
    timer.setFixedFrameTime(1.0f / 50.0f);
    frame(3'000'000);
    EXPECT_FLOAT_EQ(timer.getFrameDelta(Timer::Channel::Real), 0.02f);
    EXPECT_FLOAT_EQ(timer.getFrameDelta(Timer::Channel::Game), 0.02f);
    // Zero ends the forcing, and the next delta comes from the clock again.
    timer.setFixedFrameTime(0.0f);
    frame(30'000);
    EXPECT_FLOAT_EQ(timer.getFrameDelta(Timer::Channel::Real), 0.03f);
}

TEST_F(TimerTest, FrameClockSumsTheFramesNotTheClock) {
    // A forced 1/60 s frame while the clock jumps by seconds: the frame
    // clock follows the frames, so what it times is the same every run.
    timer.setFixedFrameTime(1.0f / 60.0f);
    for (int i = 0; i < 60; ++i) frame(1'234'567);
    // 1/60 s is no whole number of microseconds. At 16'666 a frame the sum is 999'960, so the
    // tolerance allows one microsecond per frame.
    EXPECT_NEAR(static_cast<double>(timer.getFrameClockMicros()), 1e6, 60.0);
    timer.setFixedFrameTime(0.0f);
    timer.setTimeScale(Timer::Channel::Real, 0.5f);
    // The frame clock already holds about a second, so the scaled frame is checked as a
    // difference: 100'000 x 0.5 = 50'000.
    const std::int64_t before = timer.getFrameClockMicros();
    frame(100'000);
    EXPECT_EQ(timer.getFrameClockMicros() - before, 50'000) << "the real time scale applies";
}

TEST(Timer, DefaultClockMovesForward) {
    const auto a = Timer::monotonicMicros();
    const auto b = Timer::monotonicMicros();
    // Two readings may fall within the same microsecond, so equal values pass.
    EXPECT_LE(a, b);
    Timer timer;
    timer.update();
    EXPECT_GE(timer.getFrameDelta(Timer::Channel::Real), 0.0f);
}

} // namespace
} // namespace grelt
