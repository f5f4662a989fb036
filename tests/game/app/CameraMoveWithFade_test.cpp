/*
 * Steps a combined camera flight and fade to black by hand and checks both halfway and at the end.
 * One update call advances the two together, and the completion callback runs once.
 */
#include "game/app/CameraMoveWithFade.h"

#include <gtest/gtest.h>

#include "engine/scene/Camera.h"
#include "tests/game/app/EngineFixture.h"

namespace zorva::utils {
namespace {

class CameraMoveWithFadeTest : public test::EngineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startEngine());
        camera = std::make_shared<grelt::Camera>(glm::vec3(0, 0, 10), 60.0f, 1.0f, 1000.0f);
        // A turned start makes an unwanted change of orientation visible.
        camera->setOrientation(glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
        world().setCamera(camera);
    }

    std::shared_ptr<grelt::Camera> camera;
};

TEST_F(CameraMoveWithFadeTest, FliesWithoutTurningWhileTheScreenGoesBlack) {
    const glm::quat orientation = camera->getOrientation();
    int completions = 0;
    CameraMoveWithFade move(world(), glm::vec3(0, 0, 2), [&] { ++completions; }, 1.0f);
    ASSERT_TRUE(move.getFade().getSprite().isValid());
    EXPECT_EQ(move.getFade().getOpacity(), 0.0f);

    move.update(0.5f);
    // The move eases in (an eighth of the way), the fade eases out.
    EXPECT_NEAR(camera->getPosition().z, 10.0f - 8.0f * 0.125f, 1e-4f);
    EXPECT_NEAR(move.getFade().getOpacity(), 0.875f, 1e-5f);
    EXPECT_NEAR(std::abs(glm::dot(camera->getOrientation(), orientation)), 1.0f, 1e-6f);
    EXPECT_FALSE(move.isCompleted());

    move.update(0.5f);
    EXPECT_TRUE(move.isCompleted());
    EXPECT_EQ(camera->getPosition(), glm::vec3(0, 0, 2));
    EXPECT_EQ(move.getFade().getOpacity(), 1.0f);
    // An update after the end must not call the completion again.
    move.update(0.5f);
    EXPECT_EQ(completions, 1);
}

} // namespace
} // namespace zorva::utils
