#include "game/app/Pacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/app/Easing.h"

namespace zorva {
namespace {

// Frame times the game runs at: the tuned thirtieth, the shell's recorded
// runs' figures, others, and the longest frame the timer lets through.
const float kFrameTimes[] = {1.0f / 30.0f, 1.0f / 45.0f, 1.0f / 60.0f, 1.0f / 90.0f, 0.0333f, 0.01666f, 0.05f, 0.1f};

TEST(PacingTest, ACadenceChecksAsOftenInTheSameGameTimeAtEveryFrameTime) {
    for (const float frame : kFrameTimes) {
        SCOPED_TRACE(frame);
        utils::Cadence cadence;
        const int frames = static_cast<int>(std::lround(6.0f / frame));
        int checks = 0;
        int framesWithMore = 0;
        for (int i = 0; i < frames; ++i) {
            const int due = cadence.advance(frame);
            checks += due;
            framesWithMore += due > 1 ? 1 : 0;
        }
        // Six seconds hold 180 tuned frames, give or take the last one.
        EXPECT_NEAR(checks, 180, 1);
        if (frame <= utils::kTunedFrameTime) {
            EXPECT_EQ(framesWithMore, 0) << "a short frame holds one check at most";
        }
    }
    utils::Cadence tuned;
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(tuned.due(1.0f / 30.0f)) << "frame " << i << ": every tuned frame holds its check";
    }
    utils::Cadence idle;
    EXPECT_EQ(idle.advance(0.0f), 0) << "no time, no check";
    EXPECT_EQ(idle.advance(-1.0f), 0);
}

TEST(PacingTest, ARepeatingCountdownKeepsItsMomentsAndCatchesUpWithinALongFrame) {
    // An event every 0.25 s: the moments it was due, by the frame's end less
    // how long ago it was due, are the same at every frame time, and a frame
    // longer than the interval holds every event that fell within it.
    for (const float frame : {1.0f / 30.0f, 1.0f / 90.0f, 0.1f, 0.6f}) {
        SCOPED_TRACE(frame);
        utils::Countdown countdown(0.25f);
        std::vector<float> moments;
        float clock = 0.0f;
        int mostInAFrame = 0;
        while (clock < 2.9f) {
            clock += frame;
            countdown.run(frame);
            int inThisFrame = 0;
            while (countdown.due()) {
                moments.push_back(clock - countdown.overdue());
                countdown.rearm(0.25f);
                ++inThisFrame;
            }
            mostInAFrame = std::max(mostInAFrame, inThisFrame);
        }
        ASSERT_GE(moments.size(), 11u);
        for (std::size_t k = 0; k < 11; ++k) {
            EXPECT_NEAR(moments[k], 0.25f * static_cast<float>(k + 1), 1e-4f) << "event " << k;
        }
        EXPECT_EQ(mostInAFrame, frame > 0.25f ? 3 : 1);
    }
}

TEST(PacingTest, ACountdownStartedAgainCountsFromNow) {
    utils::Countdown countdown(1.0f);
    countdown.run(1.5f);
    EXPECT_TRUE(countdown.due());
    EXPECT_FLOAT_EQ(countdown.overdue(), 0.5f);
    countdown.start(1.0f);
    EXPECT_FALSE(countdown.due());
    EXPECT_FLOAT_EQ(countdown.overdue(), 0.0f);
    countdown.run(-1.0f);
    EXPECT_FLOAT_EQ(countdown.left(), 1.0f) << "no time runs backwards";
}

TEST(PacingTest, AFollowTunedPerFrameClosesTheSameShareOfATunedFrameInFramesOfAnyLength) {
    for (const float lag : {0.04f, 0.1f, 0.5f}) {
        SCOPED_TRACE(lag);
        const float rate = utils::followRate(lag);
        const float tuned = utils::kTunedFrameTime / (utils::kTunedFrameTime + lag);
        EXPECT_NEAR(utils::approachShare(rate, utils::kTunedFrameTime), tuned, 1e-5f);
        for (const int frames : {1, 2, 3, 5}) {
            const float frame = utils::kTunedFrameTime / static_cast<float>(frames);
            float left = 1.0f;
            for (int i = 0; i < frames; ++i) {
                left *= 1.0f - utils::approachShare(rate, frame);
            }
            EXPECT_NEAR(1.0f - left, tuned, 1e-5f) << frames << " frames";
        }
    }
    EXPECT_EQ(utils::followRate(0.0f), 0.0f);
}

} // namespace
} // namespace zorva
