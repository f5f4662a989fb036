/*
 * Checks the flame bosses boss_4 and boss_5 against the constants in their own looks: what an
 * explosion asks for when no dying phase came before it, and how long the dying spin lasts.
 * flameBoss writes a boss as JSON, the harness spawns it, sendEvent starts a phase, and the
 * requests that follow are read back from the recording lists in environment. Those lists outlive
 * a single boss, so a loop clears what it counts before it spawns the next one. The last test goes
 * round sendEvent and drives two DyingAnimation_Boss4 objects by hand.
 */
#include "game/visuals/NpcShipVisuals_Boss4_cold.h"

#include <gtest/gtest.h>

#include <string>

#include <glm/geometric.hpp>

#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/visuals/NpcShipVisuals_Boss5_cloudy.h"
#include "tests/game/visuals/ShipVisualsFixture.h"

namespace zorva {
namespace {

// A flame boss of the visuals id at a scale, with or without its heavy
// flame.
std::string flameBoss(const char* id, float scale, bool withFlame) {
    // The scale is uniform: 12.0f becomes the text 12.000000 and is written three times, once for
    // each axis.
    const std::string s = std::to_string(scale);
    std::string text = R"({"components": [{"type": "scenegraph", "data": {"name": "boss", "scale": [)" + s + "," + s +
                       "," + s + R"(]}},
        {"type": "physics", "data": {"mesh": "data/meshes/fighter.mesh", "shape": "convex_hull", "mass": 1,
                                     "collisionGroup": "enemy_ship", "disableDeactivation": true}},
        {"type": "movement", "data": {}},
        {"type": "visuals", "data": {"id": ")" + std::string(id) + R"("}}])";
    if (withFlame) {
        // The children are added while the outer object is still open; its last brace comes at the
        // return, so the JSON is well formed with or without them.
        text += R"(, "children": [{"components": [{"type": "scenegraph", "data": {"name": "flame_heavy"}},
                                                 {"type": "vfx", "data": {"path": "data/vfx/flame_heavy.vfx"}}]}])";
    }
    return text + "}";
}

class FlameBossTest : public ::testing::Test, public test::ShipVisualsFixture {
protected:
    FlameBossTest() : test::ShipVisualsFixture(options({"data/vfx/flame_heavy.vfx", "data/meshes/fighter.mesh"})) {}

    // The search starts at the given ship. Bosses of earlier rounds are not destroyed and have a
    // flame of the same name, so a search by name alone would be ambiguous.
    grelt::Entity flame(grelt::Entity ship) {
        return harness.world().sceneGraph().getByName(ship, grelt::Id("flame_heavy"));
    }
};

TEST_F(FlameBossTest, AnExplosionWithoutADyingSpinThrowsDebrisAndThreeFlashesAndIsDoneAtOnce) {
    struct Case {
        const char* id;
        FlameBossLook look;
        bool withFlame;
    };
    // The third case has no flame child: the explosion has to ask for the same things when there
    // is nothing to burn, and the flame checks are skipped for it.
    const Case cases[] = {
        {"boss_4", NpcShipVisuals_Boss4_cold::kLook, true},
        {"boss_5", NpcShipVisuals_Boss5_cloudy::kLook, true},
        {"boss_4", NpcShipVisuals_Boss4_cold::kLook, false},
    };
    // A scale other than 1 shows that the sizes are multiplied by it: at 12 the explosion of
    // boss_4 is 12 * 0.5 = 6 and that of boss_5 is 12 * 0.7 = 8.4.
    const float scale = 12.0f;
    for (const Case& c : cases) {
        environment.explosions.clear();
        environment.glows.clear();
        environment.debris.clear();
        const grelt::Entity boss = harness.spawn(flameBoss(c.id, scale, c.withFlame), {5, 0, -20});
        harness.step(2);
        if (c.withFlame) {
            EXPECT_FALSE(harness.world().vfx().isPlaying(flame(boss))) << c.id << ": paused while it lives";
        }
        bool done = false;
        // No frame is stepped between the event and the check of done, so the completion has to
        // run inside sendEvent. That also keeps the captured reference to the local flag valid.
        visuals().sendEvent(boss, VisualsEvent::EXPLODE, [&done] { done = true; });
        EXPECT_TRUE(done) << c.id;
        // An ASSERT, because the lines below index element 0 and an empty list would be read out
        // of bounds.
        ASSERT_EQ(environment.debris.size(), 1u) << c.id;
        EXPECT_EQ(environment.debris[0].entity, boss);
        EXPECT_FLOAT_EQ(environment.debris[0].scale, scale * c.look.debrisScalePerShipScale) << c.id;
        EXPECT_FLOAT_EQ(environment.debris[0].speed, c.look.debrisSpeed) << c.id;
        EXPECT_FLOAT_EQ(environment.debris[0].spin, c.look.debrisSpin) << c.id;
        EXPECT_FLOAT_EQ(environment.debris[0].lifetime, 200.0f) << c.id;
        ASSERT_EQ(environment.explosions.size(), 1u) << c.id;
        const ExplosionBuilder& request = environment.explosions[0].request;
        EXPECT_EQ(request.vfxId, grelt::Id("data/vfx/explosions/expl_05.vfx"));
        EXPECT_FLOAT_EQ(request.scale, scale * c.look.explosionScalePerShipScale) << c.id;
        EXPECT_TRUE(request.withSound);
        EXPECT_FALSE(request.withGlow);
        EXPECT_EQ(request.damage, 0.0f);
        EXPECT_EQ(environment.glows.size(), 3u) << c.id;
        if (c.withFlame) {
            // Only START_DYING lights the flame. A boss that goes straight to EXPLODE leaves it
            // paused as before.
            EXPECT_FALSE(harness.world().vfx().isPlaying(flame(boss))) << c.id << ": no dying, no burning";
        }
    }
    // The two bosses differ as their looks say.
    EXPECT_FLOAT_EQ(NpcShipVisuals_Boss4_cold::kLook.explosionScalePerShipScale, 0.5f);
    EXPECT_FLOAT_EQ(NpcShipVisuals_Boss5_cloudy::kLook.explosionScalePerShipScale, 0.7f);
}

TEST_F(FlameBossTest, TheDyingSpinBurnsFlashesOnceAndLastsTwoAndAHalfSecondsAboutOneAxis) {
    for (const char* id : {"boss_4", "boss_5"}) {
        environment.glows.clear();
        const grelt::Entity boss = harness.spawn(flameBoss(id, 1.0f, true));
        harness.step();
        bool done = false;
        visuals().sendEvent(boss, VisualsEvent::START_DYING, [&done] { done = true; });
        EXPECT_TRUE(harness.world().vfx().isPlaying(flame(boss))) << id;
        EXPECT_EQ(environment.glows.size(), 1u) << id;
        // The limit of 200 frames keeps the test from hanging if the completion never runs.
        const int frames = stepUntil(done, 200);
        // The end is noticed on whole frames, so the measured time may lie up to two frames above
        // 2.5 s. The small slack below it absorbs float rounding.
        EXPECT_GT(frames * harness.frameSeconds(), 2.5f - 1e-4f) << id;
        EXPECT_LE(frames * harness.frameSeconds(), 2.5f + 2.0f * harness.frameSeconds()) << id;
        // The thrust is still on after the completion: the end of the spin does not stop the
        // engines.
        EXPECT_GT(harness.processor<ShipMovementComponentProcessor>().getThrust(boss), 0.0f) << id;
    }
}

TEST_F(FlameBossTest, EachDyingAnimationDrawsItsOwnAxisAndAFrameTimeOfZeroNeverEndsIt) {
    const grelt::Entity boss = harness.spawn(flameBoss("boss_4", 1.0f, false));
    // Both animations get the same boss and the same look, so a difference between their axes can
    // only come from the draw each makes for itself.
    DyingAnimation_Boss4 first(harness.world(), boss, NpcShipVisuals_Boss4_cold::kLook);
    DyingAnimation_Boss4 second(harness.world(), boss, NpcShipVisuals_Boss4_cold::kLook);
    EXPECT_NEAR(glm::length(first.getSpinAxis()), 1.0f, 1e-5f);
    EXPECT_NE(first.getSpinAxis(), second.getSpinAxis());
    const glm::vec3 axis = first.getSpinAxis();
    // With a frame time of zero no dying time is used up, so 500 updates bring the end no nearer,
    // and the axis must not be drawn again on the way.
    for (int i = 0; i < 500; ++i) first.update(0.0f);
    EXPECT_FALSE(first.isFinished());
    EXPECT_EQ(first.getSpinAxis(), axis);
    // The dying thrust is in force although no time has passed, so it does not build up with the
    // frame time.
    EXPECT_EQ(harness.processor<ShipMovementComponentProcessor>().getThrust(boss),
              NpcShipVisuals_Boss4_cold::kLook.dyingThrust);
}

} // namespace
} // namespace zorva
