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
    EXPECT_NEAR(std::abs(glm::dot(camera->getOrientation(), half)), 1.0f, 1e-5f);
    EXPECT_EQ(completions, 0);

    EXPECT_TRUE(move.update(1.5f));
    EXPECT_EQ(camera->getPosition(), glm::vec3(10, 0, 0));
    EXPECT_NEAR(std::abs(glm::dot(camera->getOrientation(), target)), 1.0f, 1e-6f);
    EXPECT_TRUE(move.update(1.0f));
    EXPECT_EQ(completions, 1);
}

TEST(CameraMove, TheCompletionMayDeleteTheMove) {
    auto camera = makeCamera();
    std::unique_ptr<CameraMove> move;
    move = std::make_unique<CameraMove>(camera, glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0), utils::EaseIn<glm::vec3>,
                                        [&] { move.reset(); }, 0.5f);
    move->update(1.0f);
    EXPECT_EQ(move, nullptr);
    EXPECT_EQ(camera->getPosition(), glm::vec3(1, 2, 3));
}

} // namespace
} // namespace zorva
