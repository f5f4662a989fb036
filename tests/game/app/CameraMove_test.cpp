/*
 * Moves a camera to a target position and orientation over a set time and checks where it stands
 * on the way and at the end. Each update adds its frame time, places the camera and tells whether
 * the move is over; finish() jumps straight to the end. Whichever way a move ends, the camera must
 * stand exactly on the target and the completion must run once.
 */
#include "game/app/CameraMove.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Camera.h"

namespace zorva {
namespace {

std::shared_ptr<grelt::Camera> makeCamera() {
    auto camera = std::make_shared<grelt::Camera>(glm::vec3(0.0f), 60.0f, 1.0f, 1000.0f);
    return camera;
}

TEST(CameraMove, EasesThePositionTurnsTheShortWayAndEndsExactlyOnce) {
    auto camera = makeCamera();
    const glm::quat target = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    int completions = 0;
    CameraMove move(camera, glm::vec3(10, 0, 0), target, utils::EaseLinear<glm::vec3>, [&] { ++completions; }, 2.0f);

    EXPECT_FALSE(move.update(1.0f));
    EXPECT_NEAR(camera->getPosition().x, 5.0f, 1e-5f);
    const glm::quat half = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_NEAR(std::abs(glm::dot(camera->getOrientation(), half)), 1.0f, 1e-5f);
    EXPECT_EQ(completions, 0);

    // The time is now 2.5 s of 2, yet the position is the exact target and not x = 12.5.
    EXPECT_TRUE(move.update(1.5f));
    EXPECT_EQ(camera->getPosition(), glm::vec3(10, 0, 0));
    EXPECT_NEAR(std::abs(glm::dot(camera->getOrientation(), target)), 1.0f, 1e-6f);
    EXPECT_TRUE(move.update(1.0f));
    EXPECT_EQ(completions, 1);
}

TEST(CameraMove, TheCompletionMayDeleteTheMove) {
    auto camera = makeCamera();
    // Declared before the move is built, so that the completion can capture the pointer and reset
    // it.
    std::unique_ptr<CameraMove> move;
    move = std::make_unique<CameraMove>(camera, glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0), utils::EaseIn<glm::vec3>,
                                        [&] { move.reset(); }, 0.5f);
    // The callback destroys the move while its update is still running, so update must not touch
    // the object's members after calling it.
    move->update(1.0f);
    EXPECT_EQ(move, nullptr);
    EXPECT_EQ(camera->getPosition(), glm::vec3(1, 2, 3));
}

} // namespace
} // namespace zorva

namespace zorva {
namespace {

TEST(CameraMove, FinishingEarlyStandsOnTheTargetAndCompletesOnceEvenWhenUpdatedAfter) {
    auto camera = std::make_shared<grelt::Camera>(glm::vec3(0.0f), 60.0f, 1.0f, 1000.0f);
    const glm::quat target = glm::angleAxis(glm::radians(60.0f), glm::vec3(0, 1, 0));
    int completions = 0;
    CameraMove move(camera, glm::vec3(0, 4, 8), target, utils::EaseLinear<glm::vec3>, [&] { ++completions; }, 0.4f);
    move.update(0.1f);
    // Only 0.1 of 0.4 s has passed, so the camera is still well short of the target.
    move.finish();
    EXPECT_TRUE(move.isFinished());
    EXPECT_EQ(camera->getPosition(), glm::vec3(0, 4, 8));
    EXPECT_NEAR(std::abs(glm::dot(camera->getOrientation(), target)), 1.0f, 1e-6f);
    move.finish();
    EXPECT_TRUE(move.update(0.1f));
    EXPECT_EQ(completions, 1);
}

TEST(CameraMove, ALongLastFrameLandsOnTheTargetNotOnTheEasedOvershoot) {
    // 0.3 s frames over a 0.4 s move: the second update ends it, and the
    // camera stands on the target, not where the curve would be at 0.6 s.
    struct Case {
        float frame;
        int updatesToEnd;
    };
    for (const Case c : {Case{0.1f, 4}, Case{0.3f, 2}}) {
        auto camera = std::make_shared<grelt::Camera>(glm::vec3(0.0f), 60.0f, 1.0f, 1000.0f);
        int completions = 0;
        CameraMove move(camera, glm::vec3(0, 11, -16), glm::quat(1, 0, 0, 0), utils::EaseOut<glm::vec3>,
                        [&] { ++completions; }, 0.4f);
        // Counts the updates that returned false. The one that ends the move isn't included, hence
        // the + 1 below, and the limit of 10 stops the loop if the move doesn't end.
        int updates = 0;
        while (!move.update(c.frame) && updates < 10) ++updates;
        EXPECT_EQ(updates + 1, c.updatesToEnd) << c.frame;
        EXPECT_EQ(camera->getPosition(), glm::vec3(0, 11, -16)) << c.frame;
        EXPECT_EQ(completions, 1) << c.frame;
    }
}

} // namespace
} // namespace zorva
