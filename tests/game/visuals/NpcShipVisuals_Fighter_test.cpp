/*
 * Checks the fighter's death and explosion, in which chance decides much: whether it dies at once
 * or spins, how long it spins, and which debris pattern it throws. Random results are therefore
 * tested as ranges over repeated runs, and the sound and debris records tell the outcomes apart.
 * fighter builds the ship from two JSON fragments, sendEvent starts a phase, and stepUntil counts
 * the frames to its completion. The spin test builds a fixture of its own for each frame rate,
 * with one seed for both.
 */
#include "game/visuals/NpcShipVisuals_Fighter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "game/gameplay/EngineAccess.h"
#include "tests/game/visuals/ShipVisualsFixture.h"

namespace zorva {
namespace {

// Counted to tell the two deaths apart: the spinning fall plays it once, the immediate death does
// not.
constexpr const char* kEnemyDown = "event:/Gameplay/enemy_down";

// A fighter with a body, engines and a heavy flame; `visuals` and `data` are
// the text inside the visuals and data components' objects.
std::string fighter(const std::string& visuals, const std::string& data = "") {
    // The fragments go inside objects that are already open. An empty visuals adds no comma,
    // otherwise one is put in front: "expl_scale": 2.5 gives {"id": "fighter_1", "expl_scale":
    // 2.5}. An empty data leaves a plain {}.
    return R"({"components": [{"type": "scenegraph", "data": {"name": "f"}},
        {"type": "physics", "data": {"mesh": "data/meshes/fighter.mesh", "shape": "convex_hull", "mass": 1,
                                     "collisionGroup": "enemy_ship", "disableDeactivation": true}},
        {"type": "movement", "data": {}},
        {"type": "data", "data": {)" + data + R"(}},
        {"type": "visuals", "data": {"id": "fighter_1")" + (visuals.empty() ? "" : ", " + visuals) + R"(}}],
      "children": [
        {"components": [{"type": "scenegraph", "data": {"name": "flame_heavy"}}, {"type": "vfx", "data": {"path": "data/vfx/flame_heavy.vfx"}}]},
        {"components": [{"type": "scenegraph", "data": {"name": "ship_engines_left"}}, {"type": "vfx", "data": {"path": "data/vfx/flame_heavy.vfx"}}]},
        {"components": [{"type": "scenegraph", "data": {"name": "ship_engines_right"}}, {"type": "vfx", "data": {"path": "data/vfx/flame_heavy.vfx"}}]}]})";
}

std::vector<std::string> resources() { return {"data/vfx/flame_heavy.vfx", "data/meshes/fighter.mesh"}; }

class FighterTest : public ::testing::Test, public test::ShipVisualsFixture {
protected:
    FighterTest() : test::ShipVisualsFixture(options(resources())) {}

    grelt::Entity child(grelt::Entity ship, const char* name) {
        return harness.world().sceneGraph().getByName(ship, grelt::Id(name));
    }
    // Frames from START_DYING to its completion.
    int dyingFrames(grelt::Entity ship) {
        // The completion writes to this local, so the ship must not complete its dying after the
        // function returns; stepUntil waits for it, for at most 200 frames.
        bool done = false;
        visuals().sendEvent(ship, VisualsEvent::START_DYING, [&done] { done = true; });
        return stepUntil(done, 200);
    }
};

TEST_F(FighterTest, TheImmediateDeathChanceDecidesBetweenAHundredthOfASecondSilentlyAndASpinningFall) {
    const grelt::Entity sure = harness.spawn(fighter("", R"("immediate_die_prob": 1.0)"));
    // The dying time of 0.01 s is shorter than one frame, so a single step ends it.
    EXPECT_EQ(dyingFrames(sure), 1) << "0.01 s: over at the first update";
    EXPECT_EQ(harness.soundCount(kEnemyDown), 0);

    // The length of the fall is drawn anew for each ship, so six runs test the range and not one
    // lucky value.
    for (int run = 0; run < 6; ++run) {
        const grelt::Entity never = harness.spawn(fighter("", R"("immediate_die_prob": 0.0)"));
        harness.step();
        ASSERT_FALSE(harness.world().vfx().isPlaying(child(never, "flame_heavy"))) << "paused while it lives";
        bool done = false;
        visuals().sendEvent(never, VisualsEvent::START_DYING, [&done] { done = true; });
        EXPECT_TRUE(harness.world().vfx().isPlaying(child(never, "flame_heavy"))) << "burning while it dies";
        const float seconds = static_cast<float>(stepUntil(done, 200)) * harness.frameSeconds();
        EXPECT_GE(seconds, 0.8f);
        // The end is seen at the first frame boundary after the drawn time, hence one frame more
        // than the longest fall of 1.5 s.
        EXPECT_LE(seconds, 1.5f + harness.frameSeconds());
        // The count is not reset between runs, so each fall has to add exactly one.
        EXPECT_EQ(harness.soundCount(kEnemyDown), run + 1);
    }
}

TEST_F(FighterTest, DebrisComesOnlyWithTheFlagInOneOfTwoPatterns) {
    const grelt::Entity plain = harness.spawn(fighter(R"("expl_scale": 2.5)"), {1.0f, 2.0f, 3.0f});
    bool done = false;
    visuals().sendEvent(plain, VisualsEvent::EXPLODE, [&done] { done = true; });
    EXPECT_TRUE(done);
    ASSERT_EQ(environment.explosions.size(), 1u);
    EXPECT_EQ(environment.explosions[0].request.position, glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(environment.explosions[0].request.scale, 2.5f);
    // Without has_expl_debris the explosion still happens, at the ship's position and with its
    // expl_scale, but no debris is asked for.
    EXPECT_TRUE(environment.debris.empty());

    int directed = 0;
    int around = 0;
    // The pattern is drawn at each explosion. Sixteen ships make it very likely that both turn up,
    // which the two checks after the loop demand.
    for (int run = 0; run < 16; ++run) {
        environment.debris.clear();
        const grelt::Entity ship = harness.spawn(fighter(R"("has_expl_debris": true)"));
        // An empty completion is allowed: the explosion runs the same with nobody waiting for it.
        visuals().sendEvent(ship, VisualsEvent::EXPLODE, {});
        ASSERT_FALSE(environment.debris.empty());
        const test::RecordedDebris& first = environment.debris[0];
        // This range holds for the first burst of either pattern. The directed one adds a second
        // burst of 10 to 15, so it throws 35 to 50 pieces in total.
        EXPECT_GE(first.count, 25);
        EXPECT_LE(first.count, 35);
        if (first.kind == "fighter_directed") {
            ++directed;
            ASSERT_EQ(environment.debris.size(), 2u);
            EXPECT_EQ(environment.debris[1].kind, "fighter");
            EXPECT_GE(environment.debris[1].count, 10);
            EXPECT_LE(environment.debris[1].count, 15);
        } else {
            ++around;
            EXPECT_EQ(first.kind, "fighter");
            EXPECT_EQ(environment.debris.size(), 1u);
        }
    }
    EXPECT_GT(directed, 0);
    EXPECT_GT(around, 0);
    // The explosions are not cleared in the loop, so the last entry is the one from a ship without
    // expl_scale; the first still holds the 2.5 from above.
    EXPECT_EQ(environment.explosions.back().request.scale, 1.0f) << "the default explosion scale";
}

TEST_F(FighterTest, EnginesShowAndHideAndOtherEventsRunNoCompletion) {
    const grelt::Entity ship = harness.spawn(fighter(""));
    auto visible = [&](const char* name) {
        // Reads the visible flag of the effect's component, which is separate from whether the
        // effect plays. The result of find is dereferenced at once, so the child must have a vfx
        // component.
        return harness.world().vfx().store().find(child(ship, name))->visible;
    };
    visuals().setEnginesEnabled(ship, false);
    EXPECT_FALSE(visible("ship_engines_left"));
    EXPECT_FALSE(visible("ship_engines_right"));
    visuals().setEnginesEnabled(ship, true);
    EXPECT_TRUE(visible("ship_engines_left"));
    int runs = 0;
    // These events drop their completion, even after three more frames. Code that waits for one
    // would wait forever.
    visuals().sendEvent(ship, VisualsEvent::ENGINES_ON, [&runs] { ++runs; });
    visuals().sendEvent(ship, VisualsEvent::ENGINES_OFF, [&runs] { ++runs; });
    harness.step(3);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(visuals().runningAnimations(), 0u);
}

// The spin after half a second of dying, at a frame time.
float spinAfterHalfASecond(float frameSeconds) {
    auto harnessOptions = test::ShipVisualsFixture::options(resources(), frameSeconds);
    // The same seed for both frame rates gives both ships the same random draws, so the frame time
    // is the one thing that differs.
    harnessOptions.seed = 7;
    test::ShipVisualsFixture fixture(std::move(harnessOptions));
    const grelt::Entity ship =
        fixture.harness.spawn(fighter(R"("die_torq": 0.02)", R"("immediate_die_prob": 0.0)"));
    // The shortest fall lasts 0.8 s, so the ship is still dying when the spin is measured at 0.5
    // s.
    fixture.visuals().sendEvent(ship, VisualsEvent::START_DYING, {});
    // Adding 0.5 rounds to the nearest count: 15 frames at 1/30 s and 30 at 1/60 s. A plain cast
    // could turn 14.999 into 14 and compare different times.
    fixture.harness.step(static_cast<int>(0.5f / frameSeconds + 0.5f));
    return physicsOf(fixture.harness.world())->getBody(ship)->getAngularVelocity().length();
}

TEST(FighterSpinTest, TheDyingSpinIsTheSameAtThirtyAndSixtyFramesASecond) {
    const float at30 = spinAfterHalfASecond(1.0f / 30.0f);
    const float at60 = spinAfterHalfASecond(1.0f / 60.0f);
    // Stops a ship that hardly spins from passing, and keeps the division below away from zero.
    ASSERT_GT(at30, 0.01f);
    // A torque applied per frame without regard to its length would give about twice the spin at
    // 60 frames; 5 percent leaves room for the different integration steps.
    EXPECT_NEAR(at60 / at30, 1.0f, 0.05f) << at30 << " " << at60;
}

} // namespace
} // namespace zorva
