/*
 * Drives the orbiting camera through touches, a gamepad stick and direct calls, and checks its
 * yaw, pitch and position. Touch events go to the engine's input manager and take effect when a
 * frame runs, so the helpers pair each event with one frame. A drag turns the camera directly, and
 * a quick release adds an eased swipe over the following frames. Freezing, pausing, a held finger
 * and the stick each limit or cancel part of this.
 */
#include "game/app/ArcballCamera.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "game/app/GameServices.h"
#include "tests/game/app/EngineFixture.h"

namespace zorva {
namespace {

using Input = grelt::InputManager;

// A 2000 x 1000 screen; the hangar's camera: radius 14, pitch 5 to 90.
class ArcballCameraTest : public test::EngineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startEngine(2000, 1000));
        camera = std::make_unique<ArcballCamera>(&world(), glm::vec3(0.0f), 14.0f, 5.0f, 90.0f);
    }

    void TearDown() override {
        // The camera was given a pointer to the world, so it goes before the engine is torn down.
        camera.reset();
        EngineTest::TearDown();
    }

    void press(int x, int y) {
        input().onTouch(1, x, y, Input::kTouchBegan);
        frame();
    }
    void drag(int x, int y) {
        input().onTouch(1, x, y, Input::kTouchMoved);
        frame();
    }
    void release(int x, int y) {
        input().onTouch(1, x, y, Input::kTouchEnded);
        frame();
    }

    std::unique_ptr<ArcballCamera> camera;
};

TEST_F(ArcballCameraTest, StartsAtTheTopOfItsCylinderLookingAtTheCentre) {
    EXPECT_EQ(camera->getYaw(), 0.0f);
    EXPECT_EQ(camera->getPitch(), 90.0f);
    // At pitch 90 the camera stands 14 out and 14 up, not on a sphere of radius 14.
    EXPECT_NEAR(glm::distance(camera->getPosition(), glm::vec3(14, 14, 0)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(camera->getDir(), glm::normalize(glm::vec3(-1, -1, 0))), 0.0f, 1e-5f);
    EXPECT_NEAR(camera->getFov(), 60.0f, 1e-6f);
}

TEST_F(ArcballCameraTest, DraggingTurnsByTheShareOfTheScreenAndClampsPitch) {
    press(1000, 500);
    drag(1100, 500);
    // 100 of 2000 pixels at 250 degrees for the full width make 12.5.
    EXPECT_NEAR(camera->getYaw(), 12.5f, 1e-4f);
    EXPECT_EQ(camera->getPitch(), 90.0f);

    struct Step {
        int y;
        float pitch;
    };
    // 1000 pixels of height are 250 degrees.
    const Step steps[] = {{400, 65.0f}, {100, 5.0f}, {140, 15.0f}, {900, 90.0f}};
    for (const Step& step : steps) {
        drag(1100, step.y);
        EXPECT_NEAR(camera->getPitch(), step.pitch, 1e-4f) << step.y;
    }
    EXPECT_NEAR(camera->getYaw(), 12.5f, 1e-4f);
    // A drag never leaves a swipe behind while the finger is down.
    EXPECT_FALSE(camera->isSwiping());
}

TEST_F(ArcballCameraTest, AQuickReleaseKeepsTurningForFourTenthsOfASecond) {
    press(1000, 500);
    drag(1040, 500);  // yaw 5
    release(1080, 500);  // 80 pixels since the touch began: 10 more degrees
    // The swipe starts and takes its first 0.05 s step in the release frame.
    const auto expected = [](int frames) {
        // A cubic ease-out. After one frame u is 0.125 - 1 = -0.875, so the yaw is about 5 + 3.3 =
        // 8.3; at the eighth frame u is 0 and the yaw 15.
        const float u = static_cast<float>(frames) * 0.05f / 0.4f - 1.0f;
        return 5.0f + 10.0f * (u * u * u + 1.0f);
    };
    for (int frames = 1; frames < 8; ++frames) {
        ASSERT_TRUE(camera->isSwiping()) << frames;
        EXPECT_NEAR(camera->getYaw(), expected(frames), 1e-4f) << frames;
        EXPECT_EQ(camera->getPitch(), 90.0f);
        frame();
    }
    EXPECT_EQ(camera->getYaw(), 15.0f);
    EXPECT_FALSE(camera->isSwiping());
}

TEST_F(ArcballCameraTest, ATapOrASlowReleaseStartsNoSwipe) {
    press(1000, 500);
    frame();
    release(1000, 500);
    EXPECT_FALSE(camera->isSwiping());
    EXPECT_EQ(camera->getYaw(), 0.0f);

    // Held for more than 0.3 s before a flick.
    press(1000, 500);
    // These six frames of 0.05 s follow the press frame and carry the touch past the limit. The
    // release is again 80 pixels from the start, enough for a swipe had it been quick.
    for (int i = 0; i < 6; ++i) {
        drag(1000 + i, 500);
    }
    release(1080, 500);
    EXPECT_FALSE(camera->isSwiping());
}

TEST_F(ArcballCameraTest, FreezingCancelsASwipeOnlyWhenTheFlagChanges) {
    press(1000, 500);
    drag(1040, 500);
    release(1080, 500);
    ASSERT_TRUE(camera->isSwiping());
    // The camera isn't frozen yet, so this call changes nothing and the swipe goes on.
    camera->setFrozen(false);
    EXPECT_TRUE(camera->isSwiping());
    camera->setFrozen(true);
    EXPECT_FALSE(camera->isSwiping());

    // Frozen, input is ignored.
    const float yaw = camera->getYaw();
    press(1000, 500);
    drag(1400, 500);
    EXPECT_EQ(camera->getYaw(), yaw);
}

TEST_F(ArcballCameraTest, RotateYawWaitsForTheFingerToLift) {
    press(1000, 500);
    // A drag of no distance keeps the yaw at 0, so the later check can expect exactly 10.
    drag(1000, 500);
    const glm::vec3 position = camera->getPosition();
    EXPECT_FALSE(camera->rotateYaw(10.0f));
    EXPECT_EQ(camera->getPosition(), position);
    release(1000, 500);
    EXPECT_TRUE(camera->rotateYaw(10.0f));
    EXPECT_EQ(camera->getYaw(), 10.0f);
    EXPECT_NE(camera->getPosition(), position);
}

TEST_F(ArcballCameraTest, TheStickTurnsEveryFrameAndStopsSwipes) {
    camera->setGamepadControl(true, [] { return glm::vec2(0.5f, 0.0f); });
    frame();
    EXPECT_EQ(camera->getYaw(), 0.0f);  // no controller connected yet
    input().addController(7, 1);
    frame();
    frame();
    // Two frames with the controller connected add 0.5 degrees each.
    EXPECT_NEAR(camera->getYaw(), 1.0f, 1e-5f);

    press(1000, 500);
    drag(1040, 500);
    release(1080, 500);
    // Drag 5 degrees; the swipe is cancelled in the frame it starts; the
    // stick adds 0.5 in each of the three frames.
    EXPECT_FALSE(camera->isSwiping());
    EXPECT_NEAR(camera->getYaw(), 1.0f + 5.0f + 1.5f, 1e-4f);
}

TEST_F(ArcballCameraTest, WithoutASourceOfItsOwnTheStickIsTheOneTheGameKeeps) {
    glm::vec2 kept(0.25f, 0.5f);
    GameServices table;
    table.rightStick = &kept;
    // Declared after the table and the stick value, so it is destroyed before them.
    ScopedGameServices installed(table);
    camera->setGamepadControl(true);
    input().addController(7, 1);
    const float pitch = camera->getPitch();
    frame();
    // The stick is read through the pointer in each frame: the yaw gains 0.25 and then 0.75, while
    // the pitch drops by 0.5 in the first frame only.
    kept = glm::vec2(0.75f, 0.0f);
    frame();
    EXPECT_NEAR(camera->getYaw(), 1.0f, 1e-5f);
    EXPECT_NEAR(camera->getPitch(), pitch - 0.5f, 1e-4f);
}

TEST_F(ArcballCameraTest, APausedWorldHoldsTheCameraStill) {
    world().pauseSimulation(true);
    press(1000, 500);
    drag(1400, 500);
    EXPECT_EQ(camera->getYaw(), 0.0f);
}

} // namespace
} // namespace zorva
