/*
 * Checks where the four corner sprites of the shield overlay lie and how long a hit keeps them
 * flashing. Time passes only through update, so the flash can be sampled at chosen moments.
 */
#include "game/ui/level/DamageOverlayShields.h"

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

using DamageOverlayShieldsTest = UiTest;

// True only if all the sprites are visible; a single hidden one makes it false.
bool shown(const DamageOverlayCommon& overlay) {
    auto& sprites = grelt::svc().world()->sprite2d<grelt::Sprite2DComponentProcessor>();
    for (grelt::Entity sprite : overlay.sprites()) {
        if (!sprites.isVisible(sprite)) return false;
    }
    return true;
}

TEST_F(DamageOverlayShieldsTest, TheCornersSitInTheScreensCornersHiddenUntilAHit) {
    DamageOverlayShields overlay(world(), grelt::Entity{});
    EXPECT_FALSE(overlay.isVisible());
    auto& graph = world().sceneGraph<grelt::SceneGraphComponentProcessor>();
    // The size comes from the width on both axes: 0.3 x 320 = 96, so each centre lies 48 from its
    // two edges, such as (48, 132) for the second corner on a height of 180.
    const float s = 0.3f * kWidth;
    const glm::vec3 expected[4] = {{s / 2, s / 2, 0}, {s / 2, kHeight - s / 2, 0}, {kWidth - s / 2, s / 2, 0},
                                   {kWidth - s / 2, kHeight - s / 2, 0}};
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 at = graph.getWorldPosition(overlay.sprites()[static_cast<std::size_t>(i)]);
        EXPECT_NEAR(at.x, expected[i].x, 1e-3f) << i;
        EXPECT_NEAR(at.y, expected[i].y, 1e-3f) << i;
    }
    EXPECT_FALSE(shown(overlay) || world().sprite2d<grelt::Sprite2DComponentProcessor>().isVisible(overlay.sprites()[0]));
}

TEST_F(DamageOverlayShieldsTest, HitsDuringAFlashArePartOfItAndALaterHitFlashesAgain) {
    DamageOverlayShields overlay(world(), grelt::Entity{});
    // (seconds since the first hit, hit now, flashing after this frame)
    struct Step {
        float at;
        bool hit;
        bool flashing;
    };
    // A flash lasts 0.2 + 0.5 + 0.4 = 1.1 s. Had the hit at 0.1 started it anew, it would run
    // until 1.2 and the step at 1.15 would still be flashing.
    const Step steps[] = {
        {0.0f, true, true},    {0.1f, true, true},   // the second hit joins the first flash
        {0.6f, false, true},   {1.05f, false, true},  // 0.2 up, 0.5 held, 0.4 down
        {1.15f, false, false}, {1.2f, true, true},   // over; a new hit starts a new one
        {1.3f, false, true},
    };
    float now = 0.0f;
    for (const Step& step : steps) {
        // The small margin keeps rounding in the summed 0.05 steps from adding one step too many.
        while (now + 1e-4f < step.at) {
            overlay.update(0.05f);
            now += 0.05f;
        }
        if (step.hit) overlay.hit();
        // A step of no time lets the hit take effect without moving the clock.
        overlay.update(0.0f);
        EXPECT_EQ(overlay.getState() != DamageOverlayShields::IDLE, step.flashing) << step.at;
        EXPECT_EQ(overlay.isVisible(), step.flashing) << step.at;
    }
}

} // namespace
} // namespace zorva::test
