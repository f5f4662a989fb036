/*
 * Checks the sun flare's two camera-facing quads: their materials and colours at creation, their
 * placing, size and opacity after an update, and their removal with the flare. The fixture
 * supplies a camera and a fixed screen size, because update() measures how far the sun's projected
 * point lies from the screen's centre. Expected values are worked out from that distance and
 * compared with what the scene graph and the material pass hold.
 */
#include "game/visuals/SunFlare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <glm/geometric.hpp>

#include "engine/render/Material.h"
#include "engine/render/RenderPass.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/visuals/QuadBuilders.h"
#include "tests/game/visuals/ScopedScreenSize.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

using grelt::Entity;

// The coefficients differ between the quads and between x and y, so a mix-up of quads or axes
// would fail a check.
SunFlare::Settings settings() {
    SunFlare::Settings s;
    s.flare1Material = "sun_glow";
    s.flare2Material = "sun_rays";
    s.flare1Color = {1.0f, 0.9f, 0.7f};
    s.flare2Color = {0.8f, 0.6f, 0.4f};
    s.alphaBase = 80.0f;
    s.flare1ScaleCoeff = {200.0f, 100.0f};
    s.flare2ScaleCoeff = {400.0f, 300.0f};
    return s;
}

class SunFlareTest : public ::testing::Test {
protected:
    static test::GameplayHarness::Options makeOptions() {
        test::GameplayHarness::Options options;
        options.resources = {kQuadMesh, SunFlare::kMaterialLib};
        return options;
    }

    SunFlareTest() : harness(makeOptions()) {
        camera = std::make_shared<grelt::Camera>(glm::vec3(1.0f, 2.0f, 3.0f), 60.0f, 0.5f, 500.0f);
        harness.world().setCamera(camera);
    }

    glm::vec4 diffuseOf(Entity quad) const {
        return firstPassOf(harness.world(), quad)->getParamVec4(grelt::Id("material_diffuse"));
    }

    // Comes before the screen member because starting the engine installs the engine's own screen
    // size source, which would replace the fixed one.
    test::GameplayHarness harness;
    // Nothing here is drawn: the harness's view stays small.
    test::ScopedScreenSize screen{glm::vec2(1280.0f, 720.0f)};
    std::shared_ptr<grelt::Camera> camera;
};

TEST_F(SunFlareTest, TheQuadsCarryTheirMaterialsAndColoursBeforeTheFirstUpdate) {
    const SunFlare flare(harness.world(), settings());
    auto& meshes = harness.world().staticMesh();
    EXPECT_EQ(meshes.getMaterial(flare.getQuad1(), 0)->getName(), "sun_glow");
    EXPECT_EQ(meshes.getMaterial(flare.getQuad2(), 0)->getName(), "sun_rays");
    // Alpha is 1 until an update works out the real opacity.
    EXPECT_EQ(diffuseOf(flare.getQuad1()), glm::vec4(1.0f, 0.9f, 0.7f, 1.0f));
    EXPECT_EQ(diffuseOf(flare.getQuad2()), glm::vec4(0.8f, 0.6f, 0.4f, 1.0f));
}

TEST_F(SunFlareTest, TheFlareNeverCountsTheSunNearerThan160PixelsToTheCentre) {
    SunFlare flare(harness.world(), settings());
    auto& graph = harness.world().sceneGraph();
    // Size falls with the square root of the distance and opacity with the distance itself. At d =
    // 160, quad 1 is about 15.8 by 7.9 with alpha 80 / 160 = 0.5, and quad 2 has alpha 1.
    const auto expectSized = [&](float d) {
        const float k = 1.0f / std::sqrt(d);
        EXPECT_NEAR(graph.getLocalScale(flare.getQuad1()).x, 200.0f * k, 1e-3f);
        EXPECT_NEAR(graph.getLocalScale(flare.getQuad1()).y, 100.0f * k, 1e-3f);
        EXPECT_NEAR(graph.getLocalScale(flare.getQuad2()).x, 400.0f * k, 1e-3f);
        EXPECT_NEAR(graph.getLocalScale(flare.getQuad2()).y, 300.0f * k, 1e-3f);
        EXPECT_NEAR(diffuseOf(flare.getQuad1()).a, 80.0f / d, 1e-5f);
        EXPECT_NEAR(diffuseOf(flare.getQuad2()).a, 160.0f / d, 1e-5f) << "quad 2 is twice as opaque";
    };

    // Straight ahead: the sun sits on the centre.
    flare.update(glm::vec3(0.0f, 0.0f, -1.0f));
    // The quads sit 30 units from the camera towards the sun: 3 - 30 = -27 in z.
    EXPECT_EQ(harness.position(flare.getQuad1()), glm::vec3(1.0f, 2.0f, -27.0f));
    EXPECT_EQ(harness.position(flare.getQuad2()), glm::vec3(1.0f, 2.0f, -27.0f));
    EXPECT_EQ(graph.getLocalOrientation(flare.getQuad1()), camera->getOrientation());
    // The true distance is 0 here, which could not be divided by; the floor of 160 stands in for
    // it.
    expectSized(160.0f);

    // Off to the side, farther than the floor.
    const glm::vec3 aside = glm::normalize(glm::vec3(0.4f, 0.1f, -1.0f));
    flare.update(aside);
    const glm::vec3 onScreen = camera->worldToScreenPoint(camera->getPosition() + 30.0f * aside);
    // The centre is half of the 1280 by 720 screen set by the fixture.
    const float d = glm::distance(glm::vec2(onScreen), glm::vec2(640.0f, 360.0f));
    // Makes sure the direction really lands beyond the floor; otherwise the check below would only
    // repeat the first case.
    ASSERT_GT(d, 200.0f);
    expectSized(d);
}

TEST_F(SunFlareTest, WithoutLoadedMaterialsTheQuadsKeepTheMeshsOwn) {
    SunFlare::Settings missing = settings();
    // Only the first material is missing, which shows that the second quad still gets its own.
    missing.flare1Material = "no_such_flare";
    const SunFlare flare(harness.world(), missing);
    EXPECT_NE(harness.world().staticMesh().getMaterial(flare.getQuad1(), 0)->getName(), "no_such_flare");
    EXPECT_EQ(harness.world().staticMesh().getMaterial(flare.getQuad2(), 0)->getName(), "sun_rays");
}

TEST_F(SunFlareTest, TheQuadsGoWithTheFlare) {
    auto flare = std::make_unique<SunFlare>(harness.world(), settings());
    // The handles are copied out first, as the flare cannot be asked for them after the reset.
    const Entity quads[] = {flare->getQuad1(), flare->getQuad2()};
    flare.reset();
    for (const Entity quad : quads) EXPECT_FALSE(harness.world().alive(quad));
}

} // namespace
} // namespace zorva
