/*
 * Checks the value rules of WorldRenderingParams with no world or renderer: which lights it keeps,
 * which one a lookup by name returns, how ambient light is clamped, and that fog is taken as
 * given. Each test fills its own object, so nothing carries over between tests.
 */
#include "engine/world/WorldRenderingParams.h"

#include <gtest/gtest.h>

#include <limits>

namespace grelt {
namespace {

TEST(WorldRenderingParams, KeepsTheFirstTwoLights) {
    WorldRenderingParams params;
    Light sun(Id("sun"));
    sun.intensity = 2.0f;
    params.addLight(sun);
    params.addLight(Light(Id("rim")));
    // Two lights are already held, so this one is dropped without an error: the size stays 2 and
    // its name finds nothing.
    params.addLight(Light(Id("third")));
    ASSERT_EQ(params.getLights().size(), 2u);
    ASSERT_NE(params.getLightByName(Id("sun")), nullptr);
    EXPECT_EQ(params.getLightByName(Id("sun"))->intensity, 2.0f);
    EXPECT_NE(params.getLightByName(Id("rim")), nullptr);
    EXPECT_EQ(params.getLightByName(Id("third")), nullptr);
}

TEST(WorldRenderingParams, LightByNameFindsTheFirstAndNeverTheEmptyName) {
    WorldRenderingParams params;
    Light first(Id("key"));
    first.intensity = 1.0f;
    Light second(Id("key"));
    second.intensity = 3.0f;
    params.addLight(first);
    params.addLight(second);
    EXPECT_EQ(params.getLightByName(Id("key"))->intensity, 1.0f);

    WorldRenderingParams unnamed;
    // The unnamed light is added, yet a lookup with an empty Id must not return it.
    unnamed.addLight(Light());
    EXPECT_EQ(unnamed.getLightByName(Id()), nullptr);
}

TEST(WorldRenderingParams, AmbientLightIsClampedPerComponent) {
    struct Case {
        glm::vec3 given;
        glm::vec3 stored;
    };
    // NaN compares false with everything, so a clamp can easily let it through; here it must
    // become 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{1.5f, -0.2f, 0.5f}, {1.0f, 0.0f, 0.5f}},
        {{0.0f, 1.0f, 0.25f}, {0.0f, 1.0f, 0.25f}},
        {{nan, 2.0f, -1.0f}, {0.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        WorldRenderingParams params;
        params.setAmbientLight(c.given.x, c.given.y, c.given.z);
        EXPECT_EQ(params.getAmbientLight(), c.stored);
    }
}

TEST(WorldRenderingParams, FogIsStoredUnchanged) {
    WorldRenderingParams params;
    params.setFog(1.5f, glm::vec3(0.2f, -1.0f, 3.0f));
    EXPECT_EQ(params.getFogDensity(), 1.5f);
    EXPECT_EQ(params.getFogColor(), glm::vec3(0.2f, -1.0f, 3.0f));
}

}  // namespace
}  // namespace grelt
