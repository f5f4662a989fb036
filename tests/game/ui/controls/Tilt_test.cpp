/*
 * Feeds accelerometer samples to the tilt scheme and checks that steering follows the difference
 * between the settled reading and the saved calibration.
 */
#include "game/ui/controls/Tilt.h"

#include "engine/platform/Platform.h"
#include "game/online/Accelerometer.h"
#include "tests/game/ui/controls/ControlsFixture.h"

namespace zorva::test {
namespace {

class TiltTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        installed.accelerometer = &sensor;
    }
    void TearDown() override {
        // The orientation belongs to the platform, not to the fixture, so the 4 set by the test
        // would otherwise carry over into later ones.
        grelt::platform::setDeviceOrientation(3);
        ControlsTest::TearDown();
    }
    // Enough samples for the filter to settle on the value.
    void holdAt(const glm::vec3& g) {
        for (int i = 0; i < 400; ++i) sensor.onAccelerometerData(g.x, g.y, g.z);
    }
    Accelerometer sensor;
};

TEST_F(TiltTest, SteersFromTheCalibratedTiltAndTheOtherLandscapeReversesHorizontal) {
    controls::Tilt tilt;
    tilt.init(this);
    tilt.onResume();
    EXPECT_FALSE(shown(byId("controls_back"))) << "no stick while tilting";
    state->m_tiltCalibration = glm::vec3(0.0f, 0.1f, -0.7f);
    holdAt({0.0f, 0.1f, -0.7f});
    PlayerShipControlsState s = tilt.getState(0.05f);
    EXPECT_NEAR(s.steerX, 0.0f, 1e-3f) << "held like the calibration";
    EXPECT_NEAR(s.steerY, 0.0f, 1e-3f);

    holdAt({0.0f, 0.2f, -0.6f});
    s = tilt.getState(0.05f);
    // Against the calibration y rises by 0.1 and z by 0.1: y gives steerX -0.28 and z gives steerY
    // +0.28.
    EXPECT_NEAR(s.steerX, -2.8f * 0.1f, 2e-3f);
    EXPECT_NEAR(s.steerY, 2.8f * 0.1f, 2e-3f);
    grelt::platform::setDeviceOrientation(4);
    // No samples come in between, so the orientation alone accounts for the changed sign.
    const PlayerShipControlsState flipped = tilt.getState(0.05f);
    EXPECT_NEAR(flipped.steerX, -s.steerX, 1e-4f);
    EXPECT_NEAR(flipped.steerY, s.steerY, 1e-4f);

    tilt.onPause();
    EXPECT_TRUE(shown(byId("controls_back")));
}

} // namespace
} // namespace zorva::test
