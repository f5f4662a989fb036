/*
 * Checks that a lens flare strings its sprites along the line from the sun through the screen's
 * centre, fades them as the sun nears the corner and hides them when it is out of view. Tests pass
 * update a unit direction towards the sun, then read visibility, position, size and colour back
 * from the world. The results depend on both the world's camera and the screen size, so the
 * fixture sets these before it builds the flare.
 */
#include "game/visuals/LensFlare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/render/RenderPass.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/world/World.h"
#include "tests/game/visuals/ScopedScreenSize.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

using grelt::Entity;

class LensFlareTest : public ::testing::Test {
protected:
    static test::GameplayHarness::Options makeOptions() {
        test::GameplayHarness::Options options;
        options.resources = {"data/textures/vfx_atlas/lens_flare/lens5.texture",
                             "data/textures/vfx_atlas/lens_flare/lensflare3.texture",
                             "data/textures/vfx_atlas/lens_flare/lens2.texture"};
        return options;
    }

    LensFlareTest() : harness(makeOptions()) {
        camera = std::make_shared<grelt::Camera>(glm::vec3(0.0f), 60.0f, 0.5f, 500.0f);
        harness.world().setCamera(camera);
        flare = std::make_unique<LensFlare>(harness.world());
    }

    std::vector<bool> visibility() const {
        std::vector<bool> shown;
        for (const LensFlare::Element& e : flare->getElements()) {
            shown.push_back(harness.world().sprite2d().isVisible(e.sprite));
        }
        return shown;
    }
    // True for an empty list too, as is allShown, so the number of elements needs its own check.
    bool allHidden() const {
        const std::vector<bool> shown = visibility();
        return std::none_of(shown.begin(), shown.end(), [](bool v) { return v; });
    }
    bool allShown() const {
        const std::vector<bool> shown = visibility();
        return std::all_of(shown.begin(), shown.end(), [](bool v) { return v; });
    }
    // The colour lives in the sprite's own pass, which is copied here, so reading it cannot change
    // what is drawn.
    glm::vec4 colourOf(Entity sprite) const {
        grelt::RenderPass pass = harness.world().sprite2d().store().find(sprite)->pass;
        return pass.getParamVec4(grelt::Id("material_diffuse"));
    }

    // Members are destroyed in reverse order, so the flare goes while the world that holds its
    // sprites still exists.
    test::GameplayHarness harness;
    test::ScopedScreenSize screen{glm::vec2(640.0f, 480.0f)};
    std::shared_ptr<grelt::Camera> camera;
    std::unique_ptr<LensFlare> flare;
};

TEST_F(LensFlareTest, EightAdditiveSpritesStartHiddenAtTheCentre) {
    const std::vector<LensFlare::Element>& elements = flare->getElements();
    ASSERT_EQ(elements.size(), 8u);
    EXPECT_TRUE(allHidden());
    const float base = 64.0f;
    const float sizes[] = {0.4f, 0.8f, 3.0f, 0.7f, 2.0f, 3.0f, 1.0f, 0.8f};
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // The base size is 64 on this screen, so the first sprite, with a factor of 0.4, is 25.6
        // on a side.
        EXPECT_EQ(harness.world().sprite2d().getSize(elements[i].sprite), glm::vec2(base * sizes[i])) << i;
        EXPECT_EQ(harness.position(elements[i].sprite), glm::vec3(320.0f, 240.0f, 0.0f)) << i;
        // The tint is already multiplied by alpha in the colour channels, so fading a sprite has
        // to scale all four channels.
        EXPECT_EQ(colourOf(elements[i].sprite), glm::vec4(elements[i].alpha * elements[i].tint, elements[i].alpha)) << i;
    }
    EXPECT_EQ(elements[2].texture, grelt::Id("data/textures/vfx_atlas/lens_flare/lensflare3.texture"));
}

// Grey rings near the screen's middle read as a second crosshair: every
// element has a hue (its colour channels differ plainly).
TEST_F(LensFlareTest, NoElementIsAGreyRingLikeTheCrosshair) {
    flare->update(glm::vec3(0.0f, 0.0f, -1.0f));
    for (const LensFlare::Element& e : flare->getElements()) {
        const glm::vec4 c = colourOf(e.sprite);
        const float most = std::max({c.r, c.g, c.b});
        const float least = std::min({c.r, c.g, c.b});
        EXPECT_GT(most, 0.0f);
        // Dividing by the strongest channel takes alpha out of the comparison. Channels of 1.0,
        // 0.8 and 0.7 give 0.3 and pass; a grey gives 0.
        EXPECT_GT((most - least) / most, 0.25f) << e.texture.toString();
    }
}

TEST_F(LensFlareTest, ASunBehindTheCameraOrOffTheScreenHidesEverySprite) {
    struct Case {
        glm::vec3 sun;
        bool shown;
    };
    // A sideways part of 0.9 to 0.3 ahead is a slope of 3, far outside a 60 degree view, while 0.1
    // to 1 is well inside. The last case also shows that hidden sprites come back.
    const Case cases[] = {
        {{0.0f, 0.0f, -1.0f}, true},
        {{0.0f, 0.0f, 1.0f}, false},              // straight behind
        {{0.3f, 0.2f, 0.9f}, false},              // behind and aside
        {{0.9f, 0.0f, -0.3f}, false},             // ahead, but far off to the right
        {{0.0f, -0.95f, -0.3f}, false},           // ahead, below the bottom edge
        {{0.1f, 0.1f, -1.0f}, true},
    };
    for (const Case& c : cases) {
        flare->update(glm::normalize(c.sun));
        // A mix of shown and hidden sprites fails either way, because both helpers are then false.
        EXPECT_EQ(c.shown ? allShown() : allHidden(), true) << c.sun.x << " " << c.sun.y << " " << c.sun.z;
    }
}

TEST_F(LensFlareTest, SpritesAreFullAtTheCentreAndFadeOutHalfADiagonalAway) {
    flare->update(glm::vec3(0.0f, 0.0f, -1.0f));
    for (const LensFlare::Element& e : flare->getElements()) {
        const glm::vec3 at = harness.position(e.sprite);
        // With the sun in the middle the line shrinks to a point, so the sprites coincide whatever
        // their t.
        EXPECT_NEAR(at.x, 320.0f, 1e-3f);
        EXPECT_NEAR(at.y, 240.0f, 1e-3f);
        // Full but for the sun's depth, which counts in its distance.
        EXPECT_NEAR(colourOf(e.sprite).a, e.alpha, 0.003f * e.alpha);
    }

    // Toward the top left corner, just inside the screen: the sprites string
    // out through the centre to the mirror point, and fade almost to nothing.
    const glm::vec3 corner = glm::normalize(camera->screenToWorldPoint(2.0f, 2.0f, 0.5f) - camera->getPosition());
    flare->update(corner);
    // The camera is at the origin, so a point 30 along the direction projects to where the sun
    // appears.
    const glm::vec3 sun = camera->worldToScreenPoint(30.0f * corner);
    ASSERT_TRUE(allShown());
    for (const LensFlare::Element& e : flare->getElements()) {
        const glm::vec3 at = harness.position(e.sprite);
        // t runs from the sun at 0 through the centre at 0.5 to the mirror point at 1. With the
        // sun at x = 2 these are 2, 320 and 638.
        EXPECT_NEAR(at.x, sun.x - 2.0f * (sun.x - 320.0f) * e.t, 1e-2f);
        // Sprite positions count y the opposite way to worldToScreenPoint, hence the subtraction
        // from the height of 480.
        EXPECT_NEAR(at.y, 480.0f - (sun.y - 2.0f * (sun.y - 240.0f) * e.t), 1e-2f);
        // The sun is about 397 from the centre and half the diagonal is 400, so less than 2% of
        // the alpha may be left.
        EXPECT_LT(colourOf(e.sprite).a, 0.02f * e.alpha + 1e-6f);
    }
    const LensFlare::Element& last = flare->getElements().back();
    EXPECT_NEAR(harness.position(last.sprite).x, 640.0f - sun.x, 1e-2f) << "t = 1 is the mirror point";
}

TEST_F(LensFlareTest, AfterAResizeTheSpritesLineUpOnTheNewCentre) {
    // The size changes before the new camera is made, the same order as in the fixture.
    screen.set(glm::vec2(1280.0f, 720.0f));
    camera = std::make_shared<grelt::Camera>(glm::vec3(0.0f), 60.0f, 0.5f, 500.0f);
    harness.world().setCamera(camera);
    flare->update(glm::vec3(0.0f, 0.0f, -1.0f));
    for (const LensFlare::Element& e : flare->getElements()) {
        const glm::vec3 at = harness.position(e.sprite);
        EXPECT_NEAR(at.x, 640.0f, 1e-3f);
        EXPECT_NEAR(at.y, 360.0f, 1e-3f);
        EXPECT_EQ(harness.world().sprite2d().getSize(e.sprite), glm::vec2(64.0f * e.sizeFactor));
    }
    screen.set(glm::vec2(320.0f, 240.0f));
    flare->update(glm::vec3(0.0f, 0.0f, -1.0f));
    // A screen half as high as the fixture's halves the base from 64 to 32, though 1280 by 720
    // left it at 64. The size is therefore taken again in update, not just at construction.
    EXPECT_EQ(harness.world().sprite2d().getSize(flare->getElements()[0].sprite), glm::vec2(32.0f * 0.4f));
}

TEST_F(LensFlareTest, TheSpritesGoWithTheFlare) {
    // Both entities are noted before the reset, since the flare cannot be asked afterwards.
    const Entity root = flare->getRoot();
    const Entity first = flare->getElements().front().sprite;
    flare.reset();
    EXPECT_FALSE(harness.world().alive(root));
    EXPECT_FALSE(harness.world().alive(first));
}

} // namespace
} // namespace zorva
