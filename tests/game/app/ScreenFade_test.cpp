/*
 * Steps screen fades by hand and checks how their opacity moves, when they finish and what becomes
 * of the sprite they draw with. The tests copy the sprite's handle right after construction, since
 * the fade's own handle is no longer valid at the end, and then ask the world whether that entity
 * still lives. The engine runs at 64 by 48, which is the size the quad must take.
 */
#include "game/app/ScreenFade.h"

#include <gtest/gtest.h>

#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/world/World.h"
#include "tests/game/app/EngineFixture.h"

namespace zorva::utils {
namespace {

class ScreenFadeTest : public test::EngineTest {
protected:
    void SetUp() override { startEngine(64, 48); }

    static grelt::Sprite2DComponentProcessor& sprites(grelt::World& in = world()) {
        return in.sprite2d<grelt::Sprite2DComponentProcessor>();
    }

    // Reads the alpha from the sprite's material_diffuse parameter, so a fade that changes only
    // its own number is caught. A missing sprite fails the test and falls back to a default pass
    // instead of dereferencing null.
    static float spriteAlpha(grelt::Entity sprite, grelt::World& in = world()) {
        const auto* data = sprites(in).store().find(sprite);
        EXPECT_NE(data, nullptr);
        grelt::RenderPass pass = data ? data->pass : grelt::RenderPass();
        return pass.getParamVec4(grelt::Id("material_diffuse")).a;
    }
};

TEST_F(ScreenFadeTest, EaseOutFromBlackIsAnEighthOpaqueHalfwayAndGoneAtTheEnd) {
    ScreenFade fade(&world(), 1.0f, 0.0f, 1.5f);
    const grelt::Entity sprite = fade.getSprite();
    ASSERT_TRUE(sprites().has(sprite));
    EXPECT_EQ(spriteAlpha(sprite), 1.0f);
    // A full-screen black quad on top of every other sprite.
    EXPECT_EQ(sprites().getSize(sprite), glm::vec2(64.0f, 48.0f));

    fade.update(0.75f);
    // Half the time is left, and a cubic ease-out gives 0.5 * 0.5 * 0.5 = 0.125; a linear fade
    // would stand at 0.5.
    EXPECT_NEAR(fade.getOpacity(), 0.125f, 1e-6f);
    EXPECT_NEAR(spriteAlpha(sprite), 0.125f, 1e-6f);
    EXPECT_FALSE(fade.isFinished());

    fade.update(0.75f);
    EXPECT_TRUE(fade.isFinished());
    EXPECT_EQ(fade.getOpacity(), 0.0f);
    EXPECT_FALSE(world().alive(sprite));
    EXPECT_FALSE(fade.getSprite().isValid());
}

TEST_F(ScreenFadeTest, AFadeRunsInItsOwnWorldWhileTheEngineShowsAnother) {
    grelt::World own;
    const std::int32_t shownBefore = world().getEntitiesCount();
    ScreenFade fade(&own, 1.0f, 0.0f, 1.5f);
    const grelt::Entity sprite = fade.getSprite();
    ASSERT_TRUE(sprites(own).has(sprite));
    EXPECT_EQ(world().getEntitiesCount(), shownBefore) << "the shown world gets no sprite";
    fade.update(0.75f);
    EXPECT_NEAR(spriteAlpha(sprite, own), 0.125f, 1e-6f);
    fade.update(0.75f);
    EXPECT_TRUE(fade.isFinished());
    EXPECT_FALSE(own.alive(sprite));
}

TEST_F(ScreenFadeTest, ZeroDurationEndsAtTheFirstUpdate) {
    ScreenFade fade(&world(), EaseLinear<float>, 0.0f, 1.0f, 0.0f);
    const grelt::Entity sprite = fade.getSprite();
    EXPECT_EQ(spriteAlpha(sprite), 0.0f);
    // Elapsed over duration would be 0 / 0 here, yet an update of no time at all must land exactly
    // on the end value.
    fade.update(0.0f);
    EXPECT_TRUE(fade.isFinished());
    EXPECT_EQ(fade.getOpacity(), 1.0f);
    EXPECT_FALSE(world().alive(sprite));
}

TEST_F(ScreenFadeTest, DeletingAFadeEarlyTakesItsSpriteAlong) {
    const std::int32_t before = world().getEntitiesCount();
    grelt::Entity sprite;
    {
        ScreenFade fade(&world(), 1.0f, 0.0f, 1.5f);
        sprite = fade.getSprite();
        // 0.1 s of 1.5 s leaves the fade running, so the sprite's removal has to come from the
        // destructor at the closing brace.
        fade.update(0.1f);
    }
    EXPECT_FALSE(world().alive(sprite));
    EXPECT_EQ(world().getEntitiesCount(), before);
}

} // namespace
} // namespace zorva::utils
