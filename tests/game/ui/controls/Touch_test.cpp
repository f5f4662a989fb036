/*
 * Plays fingers on the battle HUD, each under its own slot number, and reads the touch scheme
 * through getState() and the positions of its widgets. Where a finger goes down settles its part:
 * on the stick it steers, on a button it presses, and on free screen it drags the throttle. One
 * getState() stands for one frame and takes in the movement since the last, so some tests call it
 * only for that effect.
 */
#include "game/ui/controls/Touch.h"

#include <cmath>

#include "tests/game/ui/controls/ControlsFixture.h"

namespace zorva::test {
namespace {

class TouchTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        touch.init(this);
        // The ids read alike: controls_button is the stick that moves, controls_back the pad it
        // moves on.
        stick = byId("controls_button");
        pad = byId("controls_back");
        ASSERT_NE(stick, nullptr);
        ASSERT_NE(pad, nullptr);
    }

    // The stick's centre's offset from the pad's centre.
    glm::vec2 stickOffset() const {
        // Both centres are in root pixels, so they can be subtracted whatever parents the two
        // widgets have. They are whole pixels, hence the tolerance of 1.5 in the tests.
        const tb::TBPoint s = centreOf(stick);
        const tb::TBPoint p = centreOf(pad);
        return {static_cast<float>(s.x - p.x), static_cast<float>(s.y - p.y)};
    }

    controls::Touch touch;
    tb::TBWidget* stick = nullptr;
    tb::TBWidget* pad = nullptr;
};

TEST_F(TouchTest, TheStickSteersUpToTheRimOfItsPadAndCentresWhenReleased) {
    EXPECT_LT(glm::length(stickOffset()), 1.5f) << "init centres the stick";
    EXPECT_TRUE(shown(byId("mobile_controls_layout")));
    const tb::TBPoint start = centreOf(stick);
    down(0, start.x, start.y);
    // Far to the right and up, beyond the pad.
    move(0, start.x + 500, start.y - 500);
    const PlayerShipControlsState pushed = touch.getState(0.05f);
    const float radius = 0.5f * static_cast<float>(pad->GetRect().w);
    EXPECT_NEAR(glm::length(stickOffset()), radius, 1.5f) << "kept on the circle of half the pad's width";
    // An equal push right and up at full length gives about 0.71 on each axis, so 0.6 leaves room
    // for rounding.
    EXPECT_GT(pushed.steerX, 0.6f);
    EXPECT_GT(pushed.steerY, 0.6f) << "up is positive";
    EXPECT_NEAR(std::hypot(pushed.steerX, pushed.steerY), 1.0f, 0.03f);

    up(0, start.x + 500, start.y - 500);
    EXPECT_LT(glm::length(stickOffset()), 1.5f);
    const PlayerShipControlsState released = touch.getState(0.05f);
    EXPECT_EQ(released.steerX, 0.0f);
    EXPECT_EQ(released.steerY, 0.0f);
}

TEST_F(TouchTest, AFreeFingerDraggedUpRaisesTheThrottleAtLeastOnePerFrameItMoves) {
    // Down to 50 first: a long drag down.
    down(1, 160, 90);
    move(1, 160, 90 + 60);  // 60 px of 180: k = 56
    PlayerShipControlsState s = touch.getState(0.05f);
    EXPECT_TRUE(s.throttleChanged);
    // The throttle starts at 100, and 100 - 56 = 44.
    EXPECT_EQ(s.throttle, 44);
    EXPECT_TRUE(s.throttleAdjusted);
    // A tiny drag up still counts one.
    move(1, 160, 149);
    // One pixel, from 150 to 149, is worth less than one step at the rate above (56 for 60 px),
    // yet it counts as a whole one: 44 becomes 45.
    s = touch.getState(0.05f);
    EXPECT_TRUE(s.throttleChanged);
    EXPECT_EQ(s.throttle, 45);
    // A frame without movement keeps the value and is no adjustment.
    s = touch.getState(0.05f);
    EXPECT_FALSE(s.throttleChanged);
    EXPECT_FALSE(s.throttleAdjusted);
    EXPECT_EQ(touch.currentThrottle(), 45);
    up(1, 160, 149);
    // A second free finger while one swipes is ignored.
    down(1, 100, 100);
    down(2, 200, 100);
    // A drag of 90 px, far more than the least that counts, so a swipe by this finger could not go
    // unnoticed.
    move(2, 200, 10);
    s = touch.getState(0.05f);
    EXPECT_FALSE(s.throttleChanged) << "only the first free finger swipes";
}

TEST_F(TouchTest, HoldingBoostForcesFullThrottleAndItStaysThereAfterward) {
    down(1, 160, 90);
    move(1, 160, 170);
    // Called to apply the drag; the state it returns is not needed.
    touch.getState(0.05f);
    // Boost must have something to raise, or the change to 100 expected below could not be
    // reported.
    ASSERT_LT(touch.currentThrottle(), 100);
    up(1, 160, 170);
    const tb::TBPoint boost = centreOf(byId("btn_acceleration"));
    down(2, boost.x, boost.y);
    down(3, 160, 90);
    move(3, 160, 170);  // a drag down while boosting
    PlayerShipControlsState s = touch.getState(0.05f);
    EXPECT_TRUE(s.boost);
    EXPECT_TRUE(s.throttleChanged);
    EXPECT_EQ(s.throttle, 100);
    // The dragging finger is lifted before the boosting one, so no drag is left to lower the
    // throttle once the boost ends.
    up(3, 160, 170);
    up(2, boost.x, boost.y);
    s = touch.getState(0.05f);
    EXPECT_FALSE(s.boost);
    EXPECT_FALSE(s.throttleChanged);
    EXPECT_EQ(touch.currentThrottle(), 100);
}

TEST_F(TouchTest, ATouchThatBeginsOnAControlNeverSwipesAndButtonsReportAsTheyShould) {
    const tb::TBPoint fire = centreOf(byId("btn_fire"));
    down(1, fire.x, fire.y);
    move(1, fire.x, fire.y - 100);
    PlayerShipControlsState s = touch.getState(0.05f);
    // The finger is 100 px above the button by now: the press holds until it is lifted, wherever
    // it moves.
    EXPECT_TRUE(s.fire);
    EXPECT_FALSE(s.throttleChanged) << "a finger that pressed fire does not swipe";
    up(1, fire.x, fire.y - 100);
    EXPECT_FALSE(touch.getState(0.05f).fire);
}

TEST_F(TouchTest, TheMissileAndProbeButtonsAskOnReleaseForOneFrame) {
    struct Case {
        const char* button;
        // A pointer to member lets the same loop body check either request.
        bool PlayerShipControlsState::*request;
    };
    for (const Case& c : {Case{"btn_missiles", &PlayerShipControlsState::launchMissile},
                          Case{"btn_radar", &PlayerShipControlsState::launchProbe}}) {
        SCOPED_TRACE(c.button);
        // The events as the toolkit hands them to every listener (the
        // panels keep both buttons hidden in this mission).
        tb::TBWidgetEvent press(tb::EVENT_TYPE_TOUCH_DOWN, 1, 1, true);
        press.target = byId(c.button);
        press.touch_id = 2;
        tb::TBWidgetEvent release(tb::EVENT_TYPE_TOUCH_UP, 1, 1, true);
        release.target = press.target;
        release.touch_id = 2;
        touch.OnWidgetInvokeEvent(press.target, press);
        // Read between the two events to show that the press alone asks for nothing.
        EXPECT_FALSE(touch.getState(0.05f).*c.request);
        // Returning false lets the toolkit pass the event on to the button and to other listeners.
        EXPECT_FALSE(touch.OnWidgetInvokeEvent(release.target, release)) << "never consumed";
        EXPECT_TRUE(touch.getState(0.05f).*c.request);
        EXPECT_FALSE(touch.getState(0.05f).*c.request) << "one-shot";
    }
}

TEST_F(TouchTest, TheLayoutTakesTheSavedOpacity) {
    // Set after init(), so the scheme has to take the opacity up in getState().
    state->m_hudOpacity = 0.3f;
    touch.getState(0.05f);
    EXPECT_FLOAT_EQ(byId("mobile_controls_layout")->GetOpacity(), 0.3f);
}

} // namespace
} // namespace zorva::test
