#include "game/ui/controls/Desktop.h"

#include "engine/platform/Platform.h"
#include "tests/game/ui/controls/ControlsFixture.h"

namespace zorva::test {
namespace {

class DesktopTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        desktop.init(this);
    }
    static void key(int code, bool down) {
        input().setKeyState(code, down ? grelt::InputManager::kPressed : grelt::InputManager::kReleased);
    }
    controls::Desktop desktop;
};

TEST_F(DesktopTest, ThePointerSteersFromTheCentreAndTheArrowsAddAFullDeflection) {
    EXPECT_FALSE(shown(byId("mobile_controls_layout")));
    struct Case {
        int x, y;
        float steerX, steerY;
    };
    for (const Case& c : {Case{160, 90, 0.0f, 0.0f}, Case{0, 0, -1.0f, 1.0f}, Case{320, 180, 1.0f, -1.0f},
                          Case{240, 45, 0.5f, 0.5f}}) {
        input().onMouseMove(c.x, c.y);
        const PlayerShipControlsState s = desktop.getState(0.05f);
        EXPECT_FLOAT_EQ(s.steerX, c.steerX) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(s.steerY, c.steerY) << c.x << "," << c.y;
    }
    input().onMouseMove(160, 90);
    key(controls::Desktop::kKeyLeft, true);
    key(controls::Desktop::kKeyUp, true);
    PlayerShipControlsState s = desktop.getState(0.05f);
    EXPECT_FLOAT_EQ(s.steerX, -1.0f);
    EXPECT_FLOAT_EQ(s.steerY, 1.0f);
    input().onMouseMove(0, 90);
    s = desktop.getState(0.05f);
    EXPECT_FLOAT_EQ(s.steerX, -1.0f) << "clamped";
    key(controls::Desktop::kKeyRight, true);
    EXPECT_FLOAT_EQ(desktop.getState(0.05f).steerX, -1.0f) << "mouse left edge, both arrows";
}

TEST_F(DesktopTest, ButtonsKeysAndTheWheel) {
    key(controls::Desktop::kKeySpace, true);
    key(controls::Desktop::kKeyBoost, true);
    PlayerShipControlsState s = desktop.getState(0.05f);
    EXPECT_TRUE(s.fire);
    EXPECT_TRUE(s.boost);
    EXPECT_FALSE(s.throttleChanged) << "already at 100";
    key(controls::Desktop::kKeySpace, false);
    key(controls::Desktop::kKeyBoost, false);
    input().endFrame();

    input().addMouseWheelDelta(2.0f);
    s = desktop.getState(0.05f);
    EXPECT_TRUE(s.throttleChanged);
    EXPECT_EQ(s.throttle, 80);
    EXPECT_TRUE(s.throttleAdjusted);
    input().endFrame();
    s = desktop.getState(0.05f);
    EXPECT_FALSE(s.throttleChanged);
    EXPECT_FALSE(s.throttleAdjusted);
    input().addMouseWheelDelta(-50.0f);
    EXPECT_EQ(desktop.getState(0.05f).throttle, 100) << "clamped";
    input().endFrame();

    key(controls::Desktop::kKeyF, true);
    key(controls::Desktop::kKeyE, true);
    input().endFrame();
    key(controls::Desktop::kKeyF, false);
    key(controls::Desktop::kKeyE, false);
    s = desktop.getState(0.05f);
    EXPECT_TRUE(s.launchMissile);
    EXPECT_TRUE(s.launchProbe);
    input().endFrame();
    s = desktop.getState(0.05f);
    EXPECT_FALSE(s.launchMissile);
    EXPECT_FALSE(s.launchProbe);
}

// A tap on F or E, or a click of the right button, quicker than a frame:
// pressed and released before the frame reads the state, it still launches
// once.
TEST_F(DesktopTest, AKeyOrButtonPressedAndReleasedWithinOneFrameLaunchesOnce) {
    key(controls::Desktop::kKeyF, true);
    key(controls::Desktop::kKeyF, false);
    key(controls::Desktop::kKeyE, true);
    key(controls::Desktop::kKeyE, false);
    PlayerShipControlsState s = desktop.getState(0.05f);
    EXPECT_TRUE(s.launchMissile);
    EXPECT_TRUE(s.launchProbe);
    input().endFrame();
    s = desktop.getState(0.05f);
    EXPECT_FALSE(s.launchMissile);
    EXPECT_FALSE(s.launchProbe);

    input().setMouseButtonState(1, grelt::InputManager::kPressed);
    input().setMouseButtonState(1, grelt::InputManager::kReleased);
    EXPECT_TRUE(desktop.getState(0.05f).launchMissile);
    input().endFrame();
    EXPECT_FALSE(desktop.getState(0.05f).launchMissile);
}

TEST_F(DesktopTest, ThePointerIsTakenWhileActiveAndGivenBackOnPause) {
    std::vector<bool> calls;
    grelt::platform::setPointerHook([&](bool release) { calls.push_back(release); });
    desktop.onResume();
    desktop.onPause();
    grelt::platform::setPointerHook({});
    EXPECT_EQ(calls, (std::vector<bool>{false, true}));
}

} // namespace
} // namespace zorva::test
