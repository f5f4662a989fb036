/*
 * Sends visuals events to big ships spawned from JSON and reads the results from a recording
 * environment, which keeps each explosion together with its frame number. A test writes its own
 * settings block into the ship's text, sends events, steps the harness where the effect is
 * delayed, and then compares times, places and scales. Timed tests must store the current frame in
 * startFrame before the event, since times are measured from it. The engine child carries a real
 * flame effect, so switching effects off and on can be seen in the particle system.
 */
#include "game/visuals/NpcShipVisuals_BigShip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "tests/game/visuals/ShipVisualsFixture.h"

namespace zorva {
namespace {

// A power of two is exact in a float, so frame times add up without rounding: a gap of 0.5 s is
// exactly 16 frames.
constexpr float kBigShipFrame = 1.0f / 32.0f;

class BigShipTest : public ::testing::Test, public test::ShipVisualsFixture {
protected:
    BigShipTest() : test::ShipVisualsFixture(options({"data/vfx/flame_heavy.vfx"}, kBigShipFrame)) {}

    // A big ship at the position with the visuals blocks given (the text
    // inside the component's object, after its id) and an engine child.
    grelt::Entity ship(const std::string& blocks, const glm::vec3& at = glm::vec3(0.0f), float scale = 1.0f) {
        // The separating comma is added only when blocks has text, so the JSON stays valid for an
        // empty string and callers pass their blocks without a leading comma.
        const std::string text =
            R"({"components": [{"type": "scenegraph", "data": {"name": "big", "scale": [)" + std::to_string(scale) +
            "," + std::to_string(scale) + "," + std::to_string(scale) +
            R"(]}}, {"type": "visuals", "data": {"id": "generic_big_ship")" + (blocks.empty() ? "" : ", " + blocks) +
            R"(}}], "children": [{"components": [{"type": "scenegraph", "data": {"name": "engines"}},
                                  {"type": "vfx", "data": {"path": "data/vfx/flame_heavy.vfx"}}]}]})";
        return harness.spawn(text, at);
    }
    grelt::Entity engines(grelt::Entity entity) {
        return harness.world().sceneGraph().getByName(entity, grelt::Id("engines"));
    }
    bool burning(grelt::Entity entity) { return harness.world().vfx().isPlaying(engines(entity)); }
    // An explosion recorded with the same frame number as startFrame counts as one full frame,
    // hence the + 1: a difference of 31 gives 32 / 32 = 1 s.
    float secondsOf(const test::RecordedExplosion& explosion) const {
        return static_cast<float>(explosion.frame - startFrame + 1) * kBigShipFrame;
    }

    int startFrame = 0;
};

TEST_F(BigShipTest, DyingPointsBurstAtTheInitialTimeoutAndAGapApartInARandomOrder) {
    std::vector<std::vector<glm::vec3>> orders;
    // Three points have six orders. If all are equally likely, eight runs agree by chance about
    // once in 280,000 times (6 to the 7th power), so the last check hardly ever fails by luck.
    for (int run = 0; run < 8; ++run) {
        const grelt::Entity hull = ship(R"("dying_data": {"initial_timeout": 1.0, "timeout_between_explosions": [0.5, 0.5],
            "scale_modifier": [2, 3], "vfx_id": "data/vfx/explosions/expl_01.vfx",
            "points": [[1, 0, 0], [0, 1, 0], [0, 0, 1]]})", glm::vec3(0.0f), 2.0f);
        environment.explosions.clear();
        bool done = false;
        startFrame = harness.frame();
        visuals().sendEvent(hull, VisualsEvent::START_DYING, [&done] { done = true; });
        // 70 frames are about 2.19 s, just past the last burst at 1.0 + 0.5 + 0.5 = 2.0 s.
        harness.step(70);
        ASSERT_EQ(environment.explosions.size(), 3u);
        std::vector<glm::vec3> order;
        const float expected[] = {1.0f, 1.5f, 2.0f};
        for (std::size_t i = 0; i < 3; ++i) {
            const auto& request = environment.explosions[i].request;
            EXPECT_NEAR(secondsOf(environment.explosions[i]), expected[i], kBigShipFrame * 1.01f) << i;
            EXPECT_EQ(request.vfxId, grelt::Id("data/vfx/explosions/expl_01.vfx"));
            EXPECT_GE(request.scale, 4.0f) << "the drawn scale times the ship's scale";
            EXPECT_LT(request.scale, 6.0f);
            // The ship stands at the origin with scale 2, so halving a burst's position, say (2,
            // 0, 0), gives back the listed point (1, 0, 0).
            order.push_back(request.position / 2.0f);
        }
        orders.push_back(order);
        // Starting the last burst is not enough to end the dying step: the completion waits until
        // the explosions have burnt out, which burnOut() brings about, and runs in the next frame.
        EXPECT_FALSE(done);
        environment.burnOut();
        harness.step();
        EXPECT_TRUE(done);
        harness.world().destroyWithChildren(hull);
    }
    // Once the lists are sorted, the first equals the last only if all eight are the same.
    // glm::vec3 has no operator<, so the points are compared by their components.
    std::sort(orders.begin(), orders.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](const glm::vec3& x, const glm::vec3& y) {
            return std::tie(x.x, x.y, x.z) < std::tie(y.x, y.y, y.z);
        });
    });
    EXPECT_NE(orders.front(), orders.back()) << "the points do not always burst in their listed order";
}

TEST_F(BigShipTest, WithoutAScaleModifierEveryHullExplosionHasScaleZero) {
    const grelt::Entity hull = ship(R"("dying_data": {"points": [[0, 0, 0], [1, 1, 1]], "timeout_between_explosions": [0.1, 0.2]})");
    visuals().sendEvent(hull, VisualsEvent::START_DYING, [] {});
    // 20 frames are 0.625 s, enough for two bursts at most 0.2 s apart.
    harness.step(20);
    ASSERT_EQ(environment.explosions.size(), 2u);
    for (const auto& explosion : environment.explosions) EXPECT_EQ(explosion.request.scale, 0.0f);
}

TEST_F(BigShipTest, TheExplosionStepThrowsDebrisAtOnceAndTimesItsExplosionsAfterTheCompletion) {
    const grelt::Entity hull = ship(R"("died_data": {"debris_size": 2, "debris_force": 3, "debris_torque": 4,
        "debris_lifetime": 20, "timeout_between_explosions": 0.3, "expl_scale": 1.5,
        "points": [[0, 0, 0], [0, 0, 2], [0, 0, -2]]})", {5.0f, 0.0f, 0.0f}, 2.0f);
    int doneAt = -1;
    startFrame = harness.frame();
    visuals().sendEvent(hull, VisualsEvent::EXPLODE, [&] {
        // Keeps the number of explosions at the moment of completion; -1 would mean that it never
        // ran. Destroying the hull here makes sure that the later explosions need nothing from the
        // entity.
        doneAt = static_cast<int>(environment.explosions.size());
        harness.world().destroyWithChildren(hull);
    });
    EXPECT_EQ(doneAt, 0) << "the completion runs in the call, before any explosion";
    ASSERT_EQ(environment.debris.size(), 3u);
    // Points are scaled by the ship's 2 and moved by its position: (0, 0, 2) becomes (5, 0, 4).
    const glm::vec3 places[] = {{5, 0, 0}, {5, 0, 4}, {5, 0, -4}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(environment.debris[i].kind, "point");
        EXPECT_EQ(environment.debris[i].position, places[i]);
        // The debris keeps its configured size 2 whatever the ship's scale, while the explosions
        // below grow with it: 1.5 * 2 = 3.
        EXPECT_EQ(environment.debris[i].scale, 2.0f);
        EXPECT_EQ(environment.debris[i].speed, 3.0f);
        EXPECT_EQ(environment.debris[i].spin, 4.0f);
        EXPECT_EQ(environment.debris[i].lifetime, 20.0f);
    }
    harness.step(25);
    ASSERT_EQ(environment.explosions.size(), 3u) << "they outlive the ship";
    const float expected[] = {0.01f, 0.31f, 0.61f};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& explosion = environment.explosions[i];
        EXPECT_NEAR(secondsOf(explosion), expected[i], kBigShipFrame) << i;
        EXPECT_EQ(explosion.request.position, places[i]);
        EXPECT_EQ(explosion.request.scale, 3.0f);
        EXPECT_TRUE(explosion.request.withGlow);
        EXPECT_EQ(explosion.request.vfxId, grelt::Id("data/vfx/explosions/expl_05.vfx"));
    }
}

TEST_F(BigShipTest, TheListedEffectsGoOutWhileDyingAndFollowTheEngineEvents) {
    const grelt::Entity hull = ship(R"("vfx_to_disable": ["engines", "missing"])");
    harness.step();
    ASSERT_TRUE(burning(hull));
    int completions = 0;
    // The completions passed with the engine events are not called, as the count of 1 at the end
    // shows.
    visuals().sendEvent(hull, VisualsEvent::ENGINES_OFF, [&] { ++completions; });
    EXPECT_FALSE(burning(hull));
    visuals().sendEvent(hull, VisualsEvent::ENGINES_ON, [&] { ++completions; });
    EXPECT_TRUE(burning(hull));
    visuals().sendEvent(hull, VisualsEvent::START_DYING, [&] { ++completions; });
    EXPECT_FALSE(burning(hull));
    EXPECT_EQ(environment.glows.size(), 1u);
    visuals().sendEvent(hull, VisualsEvent::ENGINES_ON);
    EXPECT_TRUE(burning(hull)) << "the engine event works after dying started";
    harness.step();
    EXPECT_EQ(completions, 1) << "only the dying one, without points over at its first update";
}

TEST_F(BigShipTest, MalformedBlocksReadAsTheirDefaults) {
    // A point needs three numbers, so [1, 2] and "x" are dropped while [1, 2, 3] is kept. A wrong
    // entry costs only itself, not the rest of its block.
    const grelt::Entity hull = ship(R"("dying_data": {"initial_timeout": "soon", "points": [[1, 2], "x", [1, 2, 3]],
        "scale_modifier": [1]}, "died_data": 7, "vfx_to_disable": "engines")");
    const auto* big = static_cast<NpcShipVisuals_BigShip*>(visuals().find(hull));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->dyingData().initialTimeout, 0.0f);
    EXPECT_EQ(big->dyingData().points, std::vector<glm::vec3>{glm::vec3(1, 2, 3)});
    EXPECT_EQ(big->dyingData().scaleMax, 0.0f);
    EXPECT_TRUE(big->diedData().points.empty());
    visuals().sendEvent(hull, VisualsEvent::ENGINES_OFF);
    EXPECT_TRUE(burning(hull)) << "a name that is not in a list switches nothing";
}

} // namespace
} // namespace zorva
