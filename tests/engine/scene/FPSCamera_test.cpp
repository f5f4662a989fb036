/*
 * Drives a first-person camera through a time manager and checks how held keys, mouse movement and
 * the turn button change its position and angles. Each call to frame() hands the manager one 0.1 s
 * step, and the manager passes it to the registered cameras, which read their input at that
 * moment. Yaw and pitch are static and shared by successive cameras, so the fixture resets them
 * before a test. Most tests use a fake input; the last two put the real input manager behind an
 * adapter.
 */
#include "engine/scene/FPSCamera.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/InputManager.h"
#include "engine/core/TimeManager.h"
#include "engine/core/Timer.h"

namespace grelt {
namespace {

// Reports whatever the test last stored. Nothing is cleared between frames, so a mouse delta left
// in place is applied again on the next frame.
class FakeInput : public FPSCameraInput {
public:
    bool isKeyPressed(int key) const override { return keys.count(key) != 0; }
    bool isMouseButtonPressed(int button) const override { return buttons.count(button) != 0; }
    glm::vec2 getMouseDelta() const override { return mouse; }

    std::set<int> keys;
    std::set<int> buttons;
    glm::vec2 mouse{0.0f};
};

void expectNear(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Every frame of these tests lasts exactly 0.1 s of game time.
class FPSCameraTest : public ::testing::Test {
protected:
    FPSCameraTest() {
        // The angles outlive the cameras, so without this reset a test would start with the view
        // its predecessor left.
        FPSCamera::setAngles(0.0f, 0.0f);
        timer.setFixedFrameTime(0.1f);
        // The one timer update makes the fixed step current; frame() then reads the same 0.1 s
        // delta again without touching the timer.
        timer.update();
    }

    FPSCamera::Services services() { return {timeManager, input, timer}; }
    // With the defaults, a held key moves the camera 1 * 0.1 = 0.1 units per frame, and one pixel
    // of mouse movement turns it by 0.5 degrees.
    std::unique_ptr<FPSCamera> makeCamera(bool enabled = true, float moveSpeed = 1.0f) {
        return std::make_unique<FPSCamera>(services(), enabled, glm::vec3(0.0f), moveSpeed, 0.5f, 60.0f, 0.1f,
                                           5000.0f);
    }
    void frame() { timeManager.update(timer.getFrameDelta(Timer::Channel::Game)); }

    TimeManager timeManager;
    FakeInput input;
    // The clock source stands still at 0, so the step length comes from the fixed frame time and
    // not from real time.
    Timer timer{[] { return std::int64_t{0}; }};
};

TEST_F(FPSCameraTest, RegistersForItsLifetime) {
    auto camera = makeCamera();
    EXPECT_TRUE(timeManager.isListenerActive(camera.get()));
    // Kept just as an address to look up; it must not be dereferenced once the camera is reset.
    const FPSCamera* raw = camera.get();
    camera.reset();
    EXPECT_FALSE(timeManager.isListenerActive(raw));
}

struct MoveCase {
    std::set<int> keys;
    glm::vec3 expected;
};

class FPSCameraMoveTest : public FPSCameraTest, public ::testing::WithParamInterface<MoveCase> {};

// The camera starts looking down -Z with +X to its right.
TEST_P(FPSCameraMoveTest, MovesOneFrameStep) {
    auto camera = makeCamera();
    input.keys = GetParam().keys;
    frame();
    expectNear(camera->getPosition(), GetParam().expected);
}

// Two key codes are bound to each direction. Code 75 doubles the step to 0.2, opposite keys
// cancel, and two crossed keys add up without being normalised, so the diagonal step is longer
// than 0.1.
INSTANTIATE_TEST_SUITE_P(Keys, FPSCameraMoveTest,
                         ::testing::Values(MoveCase{{64}, {0.0f, 0.0f, -0.1f}}, MoveCase{{44}, {0.0f, 0.0f, -0.1f}},
                                           MoveCase{{65}, {0.0f, 0.0f, 0.1f}}, MoveCase{{40}, {0.0f, 0.0f, 0.1f}},
                                           MoveCase{{62}, {-0.1f, 0.0f, 0.0f}}, MoveCase{{22}, {-0.1f, 0.0f, 0.0f}},
                                           MoveCase{{63}, {0.1f, 0.0f, 0.0f}}, MoveCase{{25}, {0.1f, 0.0f, 0.0f}},
                                           MoveCase{{75, 64}, {0.0f, 0.0f, -0.2f}},
                                           MoveCase{{64, 65}, {0.0f, 0.0f, 0.0f}},
                                           MoveCase{{64, 63}, {0.1f, 0.0f, -0.1f}}));

TEST_F(FPSCameraTest, MovementAccumulatesOverFrames) {
    auto camera = makeCamera(true, 2.0f);
    input.keys = {64};
    // Five frames at speed 2 give 5 * 2 * 0.1 = 1 unit.
    for (int i = 0; i < 5; ++i) frame();
    expectNear(camera->getPosition(), {0.0f, 0.0f, -1.0f});
}

TEST_F(FPSCameraTest, DisabledIgnoresInput) {
    auto camera = makeCamera(false);
    input.keys = {64, 63, 75};
    input.buttons = {1};
    input.mouse = {40.0f, 20.0f};
    frame();
    expectNear(camera->getPosition(), glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(camera->getOrientation().w, 1.0f);
    EXPECT_FLOAT_EQ(FPSCamera::getYaw(), 0.0f);
}

TEST_F(FPSCameraTest, MouseTurnsOnlyWithSecondButton) {
    auto camera = makeCamera();
    input.mouse = {180.0f, 0.0f};  // 90 degrees at 0.5 degrees per pixel
    // Button 0 is held first to show that the pending mouse delta alone, or with the wrong button,
    // leaves the yaw at 0.
    input.buttons = {0};
    frame();
    EXPECT_FLOAT_EQ(FPSCamera::getYaw(), 0.0f);

    input.buttons = {1};
    frame();
    EXPECT_FLOAT_EQ(FPSCamera::getYaw(), 90.0f);
    // Yaw 90 turns the view to -X (orientation from (-pitch, -yaw, 0)).
    expectNear(camera->getDir(), {1.0f, 0.0f, 0.0f});
    input.keys = {64};
    // The turn button is still down, so the delta is zeroed to hold the yaw at 90. The forward key
    // then moves the camera along its new view direction, +x, and no longer along -z.
    input.mouse = {0.0f, 0.0f};
    frame();
    expectNear(camera->getPosition(), {0.1f, 0.0f, 0.0f});
}

TEST_F(FPSCameraTest, PitchClampsAndYawWraps) {
    auto camera = makeCamera();
    input.buttons = {1};
    input.mouse = {740.0f, 400.0f};  // yaw 370, pitch 200
    frame();
    EXPECT_FLOAT_EQ(FPSCamera::getYaw(), 10.0f);
    EXPECT_FLOAT_EQ(FPSCamera::getPitch(), 90.0f);
    // Pitch goes from 90 to 90 - 200 = -110 and is clamped to -90. The wrapped yaw keeps its sign,
    // which is why the result is -20 and not 340.
    input.mouse = {-1500.0f, -400.0f};  // yaw 10 - 750 = -740 -> -20
    frame();
    EXPECT_FLOAT_EQ(FPSCamera::getYaw(), -20.0f);
    EXPECT_FLOAT_EQ(FPSCamera::getPitch(), -90.0f);
}

TEST_F(FPSCameraTest, SecondCameraKeepsTheAngles) {
    {
        // The inner block destroys the first camera before the second is made, so the angles can
        // only have survived in the static state: 60 pixels gave yaw 30 and 20 pixels gave pitch
        // 10.
        auto first = makeCamera();
        input.buttons = {1};
        input.mouse = {60.0f, 20.0f};
        frame();
    }
    input.buttons.clear();
    auto second = makeCamera();
    EXPECT_FLOAT_EQ(FPSCamera::getYaw(), 30.0f);
    EXPECT_FLOAT_EQ(FPSCamera::getPitch(), 10.0f);
    input.buttons = {1};
    input.mouse = {2.0f, 0.0f};
    frame();
    EXPECT_FLOAT_EQ(FPSCamera::getYaw(), 31.0f);
}

TEST_F(FPSCameraTest, HugeMouseDeltaDoesNotHang) {
    auto camera = makeCamera();
    input.buttons = {1};
    // The yaw would be about 1.5e30. Subtracting 360 from a float that large does not change it,
    // so a loop that wraps one turn at a time would never end.
    input.mouse = {3.0e30f, 0.0f};
    frame();
    EXPECT_LE(std::abs(FPSCamera::getYaw()), 360.0f);
}

// The engine's own input manager behind the camera: a key stays held across
// input frames until it is released, and only then does the camera stop.
TEST_F(FPSCameraTest, KeyHeldInTheInputManagerMovesTheCamera) {
    InputManager manager;
    InputManagerCameraInput adapter(manager);
    FPSCamera camera({timeManager, adapter, timer}, true, glm::vec3(0.0f), 1.0f, 0.5f, 60.0f, 0.1f, 5000.0f);

    // Key 63 moves right and 75 doubles the step, so each frame adds 0.2. The frame must run
    // before endFrame, as it would in a real loop.
    manager.setKeyState(63, InputManager::kPressed);
    manager.setKeyState(75, InputManager::kPressed);
    frame();
    manager.endFrame();
    expectNear(camera.getPosition(), {0.2f, 0.0f, 0.0f});
    frame();
    manager.endFrame();
    expectNear(camera.getPosition(), {0.4f, 0.0f, 0.0f});

    // Key 75 is still held, which shows that it scales a movement but causes none by itself.
    manager.setKeyState(63, InputManager::kReleased);
    frame();
    expectNear(camera.getPosition(), {0.4f, 0.0f, 0.0f});
}

TEST_F(FPSCameraTest, InputManagerAdapterReadsButtonsAndThisFramesMouseMovement) {
    InputManager manager;
    InputManagerCameraInput adapter(manager);
    manager.onTouch(1, 10, 20, InputManager::kTouchBegan);
    // Closes the frame in which the touch began, so that (10, 20) becomes the base for the next
    // delta: 16 - 10 = 6 and 12 - 20 = -8.
    manager.endFrame();
    manager.onTouch(1, 16, 12, InputManager::kTouchMoved);
    EXPECT_EQ(adapter.getMouseDelta(), glm::vec2(6.0f, -8.0f));
    EXPECT_TRUE(adapter.isMouseButtonPressed(0));
    EXPECT_FALSE(adapter.isMouseButtonPressed(FPSCamera::kTurnButton)) << "touches only press the primary button";
    EXPECT_FALSE(adapter.isKeyPressed(InputManager::kKeyCount)) << "out-of-range keys read as released";
    manager.endFrame();
    EXPECT_EQ(adapter.getMouseDelta(), glm::vec2(0.0f));
    manager.onTouch(1, 16, 12, InputManager::kTouchEnded);
}

}  // namespace
}  // namespace grelt
