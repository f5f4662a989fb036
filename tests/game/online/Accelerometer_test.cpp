/*
 * Drives the low-pass filter alone and then the whole Accelerometer, feeding samples by hand and
 * moving time with a TimeManager owned by the fixture. A sample entering through
 * onAccelerometerData becomes the raw sample and also goes into the filter; a calibration timer
 * later reports that raw sample to the stored callback. The platform start and stop handlers
 * merely count calls, so no sensor is involved. The handlers and the time manager must be detached
 * before the fixture dies, because both refer to its members.
 */
#include "game/online/Accelerometer.h"

#include "engine/core/TimeManager.h"
#include "engine/platform/Platform.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace zorva {
namespace {

// The weight of a new sample when it differs clearly in length from the filtered value. It equals
// 1/13, about 0.077, as the test of the first sample from rest shows.
constexpr float kK = AccelerometerFilter_LowPass::kFilterConstant;

// The weight of a new sample depends on how far its length is from that of the filtered value, not
// on its direction. Differences of 0 and 0.01 give a third of the constant, 0.03 gives two thirds
// and 0.04 gives all of it. The zero vector is about 0.077 shorter and also gets the full
// constant, so the sign of the difference does not matter.
TEST(AccelerometerFilter, AlphaFollowsTheLengthDifference) {
    const glm::vec3 first(0.0f, 0.0f, -1.0f);
    // After the first sample the filtered value is (0, 0, -k): length k.
    struct Case {
        const char* name;
        glm::vec3 sample;
        // Share of the new sample in the result; the old filtered value keeps the rest.
        float alpha;
    };
    const Case cases[] = {
        {"same length, rotated", glm::vec3(kK, 0.0f, 0.0f), kK / 3.0f},
        {"0.01 longer: noise", glm::vec3(0.0f, kK + 0.01f, 0.0f), kK / 3.0f},
        {"0.03 longer: halfway", glm::vec3(0.0f, 0.0f, -(kK + 0.03f)), 2.0f * kK / 3.0f},
        {"0.04 longer: the plain constant", glm::vec3(kK + 0.04f, 0.0f, 0.0f), kK},
        {"much shorter", glm::vec3(0.0f), kK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccelerometerFilter_LowPass filter;
        filter.addSample(first);
        const glm::vec3 before = filter.value();
        ASSERT_NEAR(before.z, -kK, 1e-7f);
        filter.addSample(c.sample);
        // For the 0.03 case the sample is about -0.1069 in z, alpha is about 0.0513 and the old
        // value is -0.0769, which blends to about -0.0785.
        const glm::vec3 expected = c.sample * c.alpha + before * (1.0f - c.alpha);
        EXPECT_NEAR(filter.value().x, expected.x, 1e-6f);
        EXPECT_NEAR(filter.value().y, expected.y, 1e-6f);
        EXPECT_NEAR(filter.value().z, expected.z, 1e-6f);
    }
}

// The filter starts at zero, so a first sample of length 1 differs by far more than 0.04 and
// enters with the full constant: -1 becomes -1/13.
TEST(AccelerometerFilter, FirstSampleFromRestAndNothingBeforeAnySample) {
    AccelerometerFilter_LowPass filter;
    EXPECT_EQ(filter.value(), glm::vec3(0.0f));
    filter.addSample(glm::vec3(0.0f, 0.0f, -1.0f));
    EXPECT_FLOAT_EQ(filter.value().z, -1.0f / 13.0f);
    EXPECT_EQ(filter.value().x, 0.0f);
}

class AccelerometerTest : public ::testing::Test {
protected:
    void SetUp() override {
        accelerometer.reset();
        accelerometer.setTimeManager(&timers);
        // The handlers are registered outside the fixture and capture this, so TearDown has to
        // replace them with empty ones before the object goes away.
        grelt::platform::setAccelerometerHandlers([this] { ++starts; }, [this] { ++stops; });
    }
    void TearDown() override {
        grelt::platform::setAccelerometerHandlers({}, {});
        accelerometer.setTimeManager(nullptr);
        accelerometer.reset();
    }
    // Plays one frame of the given length; calibration timers that fall due fire in here.
    void advance(float seconds) {
        timers.update(seconds);
        timers.cleanup();
    }

    // Declared before timers and therefore destroyed after it, which is why TearDown takes the
    // time manager away first.
    Accelerometer accelerometer;
    grelt::TimeManager timers;
    int starts = 0;
    int stops = 0;
};

TEST_F(AccelerometerTest, SamplesReachTheFilterAndStartStopReachThePlatform) {
    EXPECT_EQ(accelerometer.getFilteredAcceleration(), glm::vec3(0.0f));
    accelerometer.start();
    accelerometer.onAccelerometerData(0.0f, 0.0f, -1.0f);
    EXPECT_FLOAT_EQ(accelerometer.getFilteredAcceleration().z, -kK);
    accelerometer.stop();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 1);
}

// The two steps of 0.25 add up to exactly 0.5 in binary, so the timer is not due at the first
// check and is due at the second. The report carries the sample that arrived in between, not the
// one current when the calibration began.
TEST_F(AccelerometerTest, CalibrationReportsTheLatestRawSampleHalfASecondLater) {
    std::vector<glm::vec3> reports;
    accelerometer.startCalibration([&](float x, float y, float z) { reports.emplace_back(x, y, z); });
    EXPECT_EQ(starts, 1);
    accelerometer.onAccelerometerData(0.5f, 0.0f, -0.8f);
    advance(0.25f);
    accelerometer.onAccelerometerData(0.1f, 0.2f, -0.9f);
    EXPECT_TRUE(reports.empty());
    advance(0.25f);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], glm::vec3(0.1f, 0.2f, -0.9f));
    EXPECT_EQ(stops, 0) << "sampling goes on after a calibration";

    // The reported sample went into the filter once more.
    AccelerometerFilter_LowPass expected;
    // The weight depends on the filter's state, so the replay must use the same samples in the
    // same order; exact equality then holds.
    for (const glm::vec3& s : {glm::vec3(0.5f, 0.0f, -0.8f), glm::vec3(0.1f, 0.2f, -0.9f), glm::vec3(0.1f, 0.2f, -0.9f)}) {
        expected.addSample(s);
    }
    EXPECT_EQ(accelerometer.getFilteredAcceleration(), expected.value());
}

TEST_F(AccelerometerTest, WithoutSamplesACalibrationReportsRest) {
    std::vector<glm::vec3> reports;
    accelerometer.startCalibration([&](float x, float y, float z) { reports.emplace_back(x, y, z); });
    advance(0.5f);
    EXPECT_EQ(reports, std::vector<glm::vec3>{glm::vec3(0.0f)});
}

// The timers fall due at 0.5 and 0.7 seconds, counted from the first start. The one at 0.5 finds
// the second callback stored and uses it up, so the one at 0.7 has nothing left to report.
TEST_F(AccelerometerTest, ASecondCalibrationReplacesTheFirstAndReportsOnce) {
    int first = 0;
    int second = 0;
    accelerometer.startCalibration([&](float, float, float) { ++first; });
    advance(0.2f);
    accelerometer.startCalibration([&](float, float, float) { ++second; });
    accelerometer.onAccelerometerData(0.0f, 1.0f, 0.0f);
    advance(0.3f);
    EXPECT_EQ(second, 1) << "the first timer reports to the callback stored now";
    // Another pass of the sample through the filter would move this value, so comparing it later
    // shows that the second timer feeds nothing in.
    const glm::vec3 afterFirstTimer = accelerometer.getFilteredAcceleration();
    advance(0.5f);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(accelerometer.getFilteredAcceleration(), afterFirstTimer) << "the second timer does nothing";
}

// A pad's reading of 1e300 is no float at all: it never reaches the filter
// nor the calibration, and a finite reading past any sensor's is held to
// kMaxSample; the calibration the player saves stays a number.
TEST_F(AccelerometerTest, AReadingThatIsNoFiniteNumberIsLeftOutWhereItEnters) {
    std::vector<glm::vec3> reports;
    accelerometer.startCalibration([&](float x, float y, float z) { reports.emplace_back(x, y, z); });
    accelerometer.onAccelerometerData(0.1f, 0.2f, -0.9f);
    const glm::vec3 filtered = accelerometer.getFilteredAcceleration();
    ::testing::internal::CaptureStderr();
    accelerometer.onAccelerometerData(std::numeric_limits<float>::infinity(), 0.0f, -1.0f);
    accelerometer.onAccelerometerData(0.0f, std::numeric_limits<float>::quiet_NaN(), -1.0f);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // The first line break must be the last character, so a second message line would fail the
    // check although two bad readings were sent.
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << "told once: " << printed;
    EXPECT_EQ(accelerometer.getRawSample(), glm::vec3(0.1f, 0.2f, -0.9f));
    EXPECT_EQ(accelerometer.getFilteredAcceleration(), filtered);
    advance(0.5f);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], glm::vec3(0.1f, 0.2f, -0.9f));

    // 1e30 is a valid float, but its square overflows to infinity, which would spoil a length
    // computed from it. The limit applies per component and keeps the sign, so 0.5 passes
    // unchanged.
    accelerometer.onAccelerometerData(1e30f, -1e30f, 0.5f);
    EXPECT_EQ(accelerometer.getRawSample(), glm::vec3(Accelerometer::kMaxSample, -Accelerometer::kMaxSample, 0.5f));
    const glm::vec3 after = accelerometer.getFilteredAcceleration();
    EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.y) && std::isfinite(after.z));
}

} // namespace
} // namespace zorva
