/*
 * Calls the pad handlers of a Joystick directly and reads the outcome from getState(), with a
 * recording game flow to tell which receiver is registered. Reading has an effect: a launch
 * request or a throttle change is reported by one getState() and is gone in the next, so adding or
 * removing a call changes what later expectations see.
 */
#include "game/ui/controls/Joystick.h"

#include <vector>

#include "tests/support/RecordingGameFlow.h"
#include "tests/game/ui/controls/ControlsFixture.h"

namespace zorva::test {
namespace {

class JoystickTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // Must be in place before a test constructs a Joystick, which registers as the receiver in
        // its constructor, ahead of init().
        installed.flow = &flow;
    }
    RecordingGameFlow flow;
};

TEST_F(JoystickTest, ReceivesThePadWhileItLivesAndHidesTheTouchLayoutWhileActive) {
    {
        // The inner scope ends the pad's life before the test does, so that the receiver can be
        // seen to go back to null.
        controls::Joystick pad;
        EXPECT_EQ(flow.receiver, &pad);
        pad.init(this);
        pad.onResume();
        EXPECT_FALSE(shown(byId("mobile_controls_layout")));
        EXPECT_FALSE(shown(byId("btn_pause")));
        pad.onPause();
        EXPECT_TRUE(shown(byId("mobile_controls_layout")));
        EXPECT_TRUE(shown(byId("decor_1")));
    }
    EXPECT_EQ(flow.receiver, nullptr);
}

TEST_F(JoystickTest, ShouldersLaunchOnceOnReleaseAndBBrakesWhileHeld) {
    controls::Joystick pad;
    pad.init(this);
    pad.onLeftShoulder(true, 1.0f);
    EXPECT_FALSE(pad.getState(0.05f).launchMissile);
    pad.onLeftShoulder(false, 0.0f);
    EXPECT_TRUE(pad.getState(0.05f).launchMissile);
    EXPECT_FALSE(pad.getState(0.05f).launchMissile) << "exactly one missile per press";
    pad.onLeftTrigger(true, 0.8f);
    pad.onLeftTrigger(false, 0.0f);
    EXPECT_TRUE(pad.getState(0.05f).launchMissile) << "the trigger is the shoulder's twin";

    pad.onButtonB(true);
    PlayerShipControlsState s = pad.getState(0.05f);
    EXPECT_TRUE(s.throttleChanged && s.throttleAdjusted);
    // Holding B reports throttle 0 once, and letting go reports 100 once; the frames between carry
    // no change.
    EXPECT_EQ(s.throttle, 0);
    s = pad.getState(0.05f);
    EXPECT_FALSE(s.throttleChanged) << "reported once";
    pad.onButtonB(false);
    s = pad.getState(0.05f);
    EXPECT_TRUE(s.throttleChanged && s.throttleAdjusted);
    EXPECT_EQ(s.throttle, 100);

    pad.onRightTrigger(true, 1.0f);
    pad.onButtonA(true);
    pad.onLeftStick(0.5f, -0.25f);
    s = pad.getState(0.05f);
    EXPECT_TRUE(s.fire);
    EXPECT_TRUE(s.boost);
    EXPECT_FLOAT_EQ(s.steerX, 0.5f);
    EXPECT_FLOAT_EQ(s.steerY, -0.25f);
    // Nothing pressed above has been let go, so it is B alone that ends the boost.
    pad.onButtonB(true);
    EXPECT_FALSE(pad.getState(0.05f).boost) << "B cancels the boost";
    pad.onButtonX(true);
    // Pressed and released with no getState() between, the request still waits for the next read.
    pad.onButtonX(false);
    EXPECT_TRUE(pad.getState(0.05f).launchProbe);
}

} // namespace
} // namespace zorva::test
