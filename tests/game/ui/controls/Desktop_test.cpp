#include "game/ui/controls/Desktop.h"

#include <cmath>

#include "engine/platform/Platform.h"
#include "tb/TBWidgetListener.h"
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

// The pointer's steering on the 320 x 180 screen: nothing within 1.8 px of
// the centre, a gentle turn for a small offset, the full turn from 63 px out
// (0.35 of the height) and no more beyond, the same per pixel across and
// up; the arrows add a full deflection, never past the full turn.
TEST_F(DesktopTest, ThePointerTurnsGentlyNearTheCentreFullyFarOutAndNoFurther) {
    EXPECT_FALSE(shown(byId("mobile_controls_layout")));
    const float rest = controls::Desktop::kRest * 180.0f;
    const float full = controls::Desktop::kFullDeflection * 180.0f;
    // The turn at a fraction u of the way from rest to full.
    const auto turnAt = [](float u) { return 0.5f * u * (1.0f + u); };
    struct Case {
        float dx, dy;  // pixels from the centre, y down
        float steerX, steerY;
    };
    const float quarter = rest + 0.25f * (full - rest);
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f},
        {1.0f, -1.0f, 0.0f, 0.0f},                      // within the rest
        {quarter, 0.0f, turnAt(0.25f), 0.0f},           // gentle: a quarter out turns 0.16
        {0.0f, -quarter, 0.0f, turnAt(0.25f)},          // the same up as across
        {-full, 0.0f, -1.0f, 0.0f},                     // full at 63 px
        {0.0f, 80.0f, 0.0f, -1.0f},                     // and no more beyond
        {-160.0f, -90.0f, -160.0f / std::hypot(160.0f, 90.0f), 90.0f / std::hypot(160.0f, 90.0f)},  // a corner: 1
    };
    for (const Case& c : cases) {
        float steerX = 0.0f;
        float steerY = 0.0f;
        controls::Desktop::pointerSteering(c.dx, c.dy, 180.0f, steerX, steerY);
        EXPECT_NEAR(steerX, c.steerX, 1e-5f) << c.dx << "," << c.dy;
        EXPECT_NEAR(steerY, c.steerY, 1e-5f) << c.dx << "," << c.dy;
    }
    EXPECT_LT(turnAt(0.25f), 0.25f) << "gentler than a straight line near the centre";

    // Through the input manager, as the game reads it.
    input().onMouseMove(160 + static_cast<int>(full), 90);
    PlayerShipControlsState s = desktop.getState(0.05f);
    EXPECT_EQ(s.steering, PlayerShipControlsState::Steering::POINTER);
    EXPECT_FLOAT_EQ(s.steerX, 1.0f);
    EXPECT_FLOAT_EQ(s.steerY, 0.0f);
    input().onMouseMove(160, 90);
    key(controls::Desktop::kKeyLeft, true);
    key(controls::Desktop::kKeyUp, true);
    s = desktop.getState(0.05f);
    EXPECT_NEAR(s.steerX, -std::sqrt(0.5f), 1e-6f) << "two arrows: a full turn, diagonally";
    EXPECT_NEAR(s.steerY, std::sqrt(0.5f), 1e-6f);
    key(controls::Desktop::kKeyUp, false);
    input().onMouseMove(0, 90);
    s = desktop.getState(0.05f);
    EXPECT_FLOAT_EQ(s.steerX, -1.0f) << "the pointer and the arrow together: still the full turn";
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

// The pointer is taken while the scheme is active and given back on pause.
// The pause button takes a click either way (the hidden pointer runs into
// its corner): held down on it, the press is no shot and steers nothing,
// though the pointer lies far off the centre; let go, it is the button's
// click. A press beside it fires as ever.
TEST_F(DesktopTest, ThePointerIsTakenWhileActiveAndGivenBackOnPauseAndThePauseButtonTakesItsClicks) {
    std::vector<bool> calls;
    grelt::platform::setPointerHook([&](bool release) { calls.push_back(release); });
    tb::TBWidget* pause = byId("btn_pause");
    ASSERT_NE(pause, nullptr);
    int x = pause->GetRect().w / 2;
    int y = pause->GetRect().h / 2;
    pause->ConvertToRoot(x, y);
    int clicks = 0;
    struct ClickCounter : tb::TBWidgetListener {
        tb::TBWidget* button;
        int* clicks;
        bool OnWidgetInvokeEvent(tb::TBWidget*, const tb::TBWidgetEvent& ev) override {
            if (ev.type == tb::EVENT_TYPE_CLICK && ev.target == button) ++*clicks;
            return false;
        }
    } counter;
    counter.button = pause;
    counter.clicks = &clicks;
    tb::TBWidgetListener::AddGlobalListener(&counter);

    desktop.onResume();
    input().onTouch(3, x, y, grelt::InputManager::kTouchBegan);
    PlayerShipControlsState s = desktop.getState(0.05f);
    EXPECT_FALSE(s.fire) << "a press on the pause button is no shot";
    EXPECT_EQ(s.steerX, 0.0f);
    EXPECT_EQ(s.steerY, 0.0f);
    input().onTouch(3, x, y, grelt::InputManager::kTouchEnded);
    EXPECT_EQ(clicks, 1) << "the pause button takes the click while the pointer steers";
    s = desktop.getState(0.05f);
    EXPECT_EQ(std::hypot(s.steerX, s.steerY), 0.0f) << "let go, the pointer still rests on the button";
    input().onMouseMove(x, pause->GetRect().h + 4);
    s = desktop.getState(0.05f);
    EXPECT_NEAR(std::hypot(s.steerX, s.steerY), 1.0f, 1e-4f) << "just below the button, the corner turns fully again";
    input().onTouch(3, kWidth / 2, kHeight / 2, grelt::InputManager::kTouchBegan);
    EXPECT_TRUE(desktop.getState(0.05f).fire) << "a press elsewhere fires";
    input().onTouch(3, kWidth / 2, kHeight / 2, grelt::InputManager::kTouchEnded);
    desktop.onPause();
    down(0, x, y);
    up(0, x, y);
    EXPECT_EQ(clicks, 2) << "and so it does with the pointer given back";
    tb::TBWidgetListener::RemoveGlobalListener(&counter);
    grelt::platform::setPointerHook({});
    EXPECT_EQ(calls, (std::vector<bool>{false, true}));
}

// The pointer resting on a control of the level's interface (a button, or
// a part of the HUD that answers a press) is on its way to a click: the
// ship flies as with the pointer at the centre, the arrows still turning
// it. Over any other part of the HUD, a hidden button or a disabled one, it
// steers as ever; so does the pointer just off a control. A left press on a
// control is no shot, Space still fires.
TEST_F(DesktopTest, APointerRestingOnAControlOfTheHudSteersAsAtTheCentre) {
    tb::TBWidget* pause = byId("btn_pause");
    tb::TBWidget* cargo = byId("progress_health");
    tb::TBWidget* fire = byId("btn_fire");
    ASSERT_NE(pause, nullptr);
    ASSERT_NE(cargo, nullptr);
    ASSERT_NE(fire, nullptr);
    ASSERT_FALSE(fire->GetVisibilityCombined()) << "the touch controls are hidden on the desktop";
    struct Case {
        const char* name;
        tb::TBWidget* under;
        const tb::TBWidget* tapTarget;  // what the host's HUD answers presses on
        bool disabled;
        bool steers;
    };
    const Case cases[] = {
        {"the pause button", pause, nullptr, false, false},
        {"the HUD's gauge that answers a tap", cargo, cargo, false, false},
        {"a gauge that answers nothing", cargo, nullptr, false, true},
        {"a disabled button", pause, nullptr, true, true},
        {"a hidden button", fire, nullptr, false, true},
    };
    desktop.onResume();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hudTapTarget = c.tapTarget;
        c.under->SetState(tb::WIDGET_STATE_DISABLED, c.disabled);
        const tb::TBPoint at = centreOf(c.under);
        input().onMouseMove(at.x, at.y);
        float offX = 0.0f;
        float offY = 0.0f;
        controls::Desktop::pointerSteering(static_cast<float>(at.x - kWidth / 2), static_cast<float>(at.y - kHeight / 2),
                                           static_cast<float>(kHeight), offX, offY);
        ASSERT_GT(std::hypot(offX, offY), 0.5f) << "the point lies well off the centre";
        PlayerShipControlsState s = desktop.getState(0.05f);
        if (c.steers) {
            EXPECT_FLOAT_EQ(s.steerX, offX);
            EXPECT_FLOAT_EQ(s.steerY, offY);
        } else {
            EXPECT_EQ(s.steerX, 0.0f);
            EXPECT_EQ(s.steerY, 0.0f);
            key(controls::Desktop::kKeyRight, true);
            s = desktop.getState(0.05f);
            EXPECT_FLOAT_EQ(s.steerX, 1.0f) << "the arrows turn the ship all the same";
            EXPECT_EQ(s.steerY, 0.0f);
            key(controls::Desktop::kKeyRight, false);
            input().onTouch(3, at.x, at.y, grelt::InputManager::kTouchBegan);
            EXPECT_FALSE(desktop.getState(0.05f).fire) << "a press on a control is no shot";
            key(controls::Desktop::kKeySpace, true);
            EXPECT_TRUE(desktop.getState(0.05f).fire) << "Space fires all the same";
            key(controls::Desktop::kKeySpace, false);
            input().onTouch(3, at.x, at.y, grelt::InputManager::kTouchEnded);
            input().endFrame();
        }
        c.under->SetState(tb::WIDGET_STATE_DISABLED, false);
    }
    desktop.onPause();
}

// A window over the level (a lesson, a question) gets the pointer back for
// as long as it is up, and the steering takes it again after; paused, the
// pointer stays free whatever the windows do. Each change is told once.
TEST_F(DesktopTest, AWindowOverTheLevelFreesThePointerUntilItGoes) {
    std::vector<bool> calls;
    grelt::platform::setPointerHook([&](bool release) { calls.push_back(release); });
    desktop.onResume();
    desktop.setWindowOver(true);
    desktop.setWindowOver(true);
    desktop.setWindowOver(false);
    desktop.onPause();
    desktop.setWindowOver(true);
    desktop.setWindowOver(false);
    desktop.setWindowOver(true);
    desktop.onResume();
    desktop.setWindowOver(false);
    grelt::platform::setPointerHook({});
    EXPECT_EQ(calls, (std::vector<bool>{false, true, false, true, false}));
}

} // namespace
} // namespace zorva::test
