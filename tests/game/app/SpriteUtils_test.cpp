/*
 * Checks the helpers that make a full-screen backing sprite and resize a sprite by its width. The
 * engine starts at 320 by 200, so sizes read back from the sprite processor can be compared with
 * exact numbers.
 */
#include "game/app/SpriteUtils.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "tests/game/app/EngineFixture.h"

namespace zorva::utils {
namespace {

class SpriteUtilsTest : public test::EngineTest {
protected:
    void SetUp() override { startEngine(320, 200); }

    static grelt::Sprite2DComponentProcessor& sprites() { return world().sprite2d<grelt::Sprite2DComponentProcessor>(); }
};

TEST_F(SpriteUtilsTest, TheBlackbackCoversTheScreenAboveEverything) {
    const grelt::Entity back = createBlackback(world());
    ASSERT_TRUE(sprites().has(back));
    EXPECT_EQ(sprites().getSize(back), glm::vec2(320.0f, 200.0f));
    // With the anchor at zero, size and position alone decide what the quad covers.
    EXPECT_EQ(sprites().store().find(back)->anchor, glm::vec2(0.0f));
    // The largest float as z leaves no finite depth above the backing.
    EXPECT_EQ(world().sceneGraph<grelt::SceneGraphComponentProcessor>().getLocalPosition(back).z,
              std::numeric_limits<float>::max());
}

TEST_F(SpriteUtilsTest, AWidthChangeKeepsTheAspect) {
    const grelt::Entity back = createBlackback(world());
    setSpriteWidthKeepAspect(world(), back, 160.0f);
    // 160 is half of 320, so the height must halve as well, from 200 to 100.
    EXPECT_EQ(sprites().getSize(back), glm::vec2(160.0f, 100.0f));

    // No texture, no aspect: the sprite stays as it is rather than NaN.
    const grelt::Entity bare = world().spawn();
    sprites().add(bare, grelt::Id("data/textures/not_loaded.texture"));
    setSpriteWidthKeepAspect(world(), bare, 50.0f);
    EXPECT_EQ(sprites().getSize(bare), glm::vec2(0.0f));
}

} // namespace
} // namespace zorva::utils
