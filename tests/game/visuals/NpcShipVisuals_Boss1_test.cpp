/*
 * Checks how a boss's visuals answer falling health, a boost signal and the death events. The ship
 * has no visuals component of its own: a test builds the visuals with make() and drives them by
 * hand, mostly through frameAt(), which sets the health, updates the visuals once and then steps
 * the world. Results are read from the particle systems, the physics body and the recorded
 * explosions. A separate test flies a flock of bosses at two frame rates and compares how hard
 * they tumble. The visual processor holds a pointer to the recording environment, which has to be
 * cleared before the environment goes.
 */
#include "game/visuals/NpcShipVisuals_Boss1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>

#include "SPK/Emitter.h"
#include "SPK/Group.h"
#include "engine/core/JsonUtils.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "tests/game/visuals/ShipVisualsFixture.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

using grelt::Entity;

constexpr const char* kFlame = "data/vfx/flame_heavy.vfx";

// Returns one JSON object without a trailing comma, so the caller joins several with commas.
// Different x values keep the children apart, which lets a test tell by position which smoke an
// explosion belongs to.
std::string child(const char* name, float x) {
    return std::string(R"({"components": [{"type": "scenegraph", "data": {"name": ")") + name +
           R"(", "position": [)" + std::to_string(x) + R"(, 0, 1]}}, {"type": "vfx", "data": {"path": ")" + kFlame +
           R"("}}]})";
}

// A boss of one hit point with its four engines and two smokes, all
// burning the same flame; turning only by what the visuals do to it.
class Boss1VisualsTest : public ::testing::Test {
protected:
    static test::GameplayHarness::Options options() {
        test::GameplayHarness::Options o;
        o.resources = {kFlame, "data/meshes/ship.mesh"};
        return o;
    }

    Boss1VisualsTest() : harness(options()), environment(harness) {
        harness.processor<VisualComponentProcessor>().setLevelEnvironment(&environment);
        ship = harness.spawn(std::string(R"({"components": [
            {"type": "physics", "data": {"mesh": "data/meshes/ship.mesh", "shape": "convex_hull", "mass": 1,
                                         "collisionGroup": "enemy_ship", "disableDeactivation": true}},
            {"type": "health", "data": {"hp": 1}},
            {"type": "movement", "data": {}}], "children": [)") +
                             child("ship_engines_left_1", -2) + "," + child("ship_engines_left_2", -1) + "," +
                             child("ship_engines_right_1", 1) + "," + child("ship_engines_right_2", 2) + "," +
                             child("smoke_1", -3) + "," + child("smoke_2", 3) + "]}");
    }
    // The environment is destroyed before the harness, whose processor would otherwise be left
    // with a pointer to a dead object.
    ~Boss1VisualsTest() override { harness.processor<VisualComponentProcessor>().setLevelEnvironment(nullptr); }

    void make(const std::string& json) {
        // The new visuals are built before the old ones are destroyed, so on a second call both
        // exist for a moment.
        visuals = std::make_unique<NpcShipVisuals_Boss1>(harness.world(), ship, grelt::JsonUtils::fromString(json));
    }
    Entity named(const char* name) {
        return harness.world().sceneGraph().getByName(ship, grelt::Id(name));
    }
    bool burning(const char* name) { return harness.world().vfx().isPlaying(named(name)); }
    // One frame of the visuals after the health is set.
    void frameAt(float health) {
        // The order matters: update() has to see the new health, and the world step comes last so
        // that physics has already turned a kick into spin when spin() is read.
        harness.processor<HealthComponentProcessor>().setHealthPercent(ship, health);
        visuals->update(harness.frameSeconds());
        harness.step();
    }
    glm::vec3 spin() {
        const btVector3 w = harness.world().physics().getBody(ship)->getAngularVelocity();
        return {w.x(), w.y(), w.z()};
    }
    float lifeTimeMin(const char* name) {
        return harness.world().vfx().getSystem(named(name))->getGroup(0)->getMinLifeTime();
    }
    float flow(const char* name) {
        return harness.world().vfx().getSystem(named(name))->getGroup(0)->getEmitter(0)->getFlow();
    }

    // Members are built in this order and destroyed in reverse. The environment takes the harness
    // and the visuals take its world, so the harness has to come first and go last.
    test::GameplayHarness harness;
    test::RecordingEnvironment environment;
    Entity ship;
    std::unique_ptr<NpcShipVisuals_Boss1> visuals;
};

// A low_health_torque of [0, 0] silences the steady tumbling at low health, so that the spin
// measured in the tests comes from the engine kicks alone.
constexpr const char* kTuning =
    R"({"torque_explode_engine": 2, "low_health_torque": [0, 0], "engine_explosion_scale": 3, "main_explosion_scale": 9})";

TEST_F(Boss1VisualsTest, AHitFromAboveTwoThirdsStraightToLowRunsOnlyTheLowStageWithAPositiveKick) {
    make(kTuning);
    frameAt(0.7f);
    EXPECT_FALSE(burning("smoke_1"));
    EXPECT_FALSE(burning("smoke_2"));
    EXPECT_TRUE(environment.explosions.empty());
    // Taken before the low stage runs, because the kick turns the ship and would carry the smoke
    // away from the place of the explosion.
    const glm::vec3 smoke2 = harness.world().sceneGraph().getWorldPosition(named("smoke_2"));
    // The fall from 0.7 to 0.2 jumps over the whole middle range. The missed stage is not made up
    // for: its flag stays false, the left engines keep burning and smoke_1 stays out.
    frameAt(0.2f);
    EXPECT_FALSE(visuals->isMiddleStageDone());
    EXPECT_TRUE(visuals->isLowStageDone());
    EXPECT_TRUE(burning("ship_engines_left_1"));
    EXPECT_TRUE(burning("ship_engines_left_2"));
    EXPECT_FALSE(burning("ship_engines_right_1"));
    EXPECT_FALSE(burning("ship_engines_right_2"));
    EXPECT_FALSE(burning("smoke_1"));
    EXPECT_TRUE(burning("smoke_2"));
    ASSERT_EQ(environment.explosions.size(), 1u);
    EXPECT_LT(glm::distance(environment.explosions[0].request.position, smoke2), 1e-4f);
    EXPECT_FLOAT_EQ(environment.explosions[0].request.scale, 3.0f);
    const glm::vec3 w = spin();
    EXPECT_GT(w.x, 0.0f);
    EXPECT_GT(w.y, 0.0f);
    EXPECT_GT(w.z, 0.0f);
}

// How hard a flock of bosses at low health tumble after a second of frames
// of that length: the root mean square of their spins.
float lowHealthTumble(float frameSeconds) {
    // Places 40 ships 20 units apart at health 0.2, updates their visuals by hand in each frame
    // and averages the squared spins. Squaring keeps spins in opposite directions from cancelling,
    // and the many ships even out the chance in a single one.
    test::GameplayHarness::Options o;
    o.resources = {"data/meshes/ship.mesh"};
    o.frameSeconds = frameSeconds;
    test::GameplayHarness harness(o);
    test::RecordingEnvironment environment(harness);
    harness.processor<VisualComponentProcessor>().setLevelEnvironment(&environment);
    const Json::Value tuning = grelt::JsonUtils::fromString(R"({"low_health_torque": [5, 5]})");
    std::vector<Entity> ships;
    std::vector<std::unique_ptr<NpcShipVisuals_Boss1>> visuals;
    for (int i = 0; i < 40; ++i) {
        ships.push_back(harness.spawn(R"({"components": [
            {"type": "physics", "data": {"mesh": "data/meshes/ship.mesh", "shape": "convex_hull", "mass": 1,
                                         "collisionGroup": "enemy_ship", "disableDeactivation": true}},
            {"type": "health", "data": {"hp": 1}},
            {"type": "movement", "data": {}}]})",
                                      {20.0f * static_cast<float>(i), 0.0f, 0.0f}));
        harness.processor<HealthComponentProcessor>().setHealthPercent(ships.back(), 0.2f);
        visuals.push_back(std::make_unique<NpcShipVisuals_Boss1>(harness.world(), ships.back(), tuning));
    }
    // Rounding is needed because 1 / frameSeconds may come out slightly below 30 or 60, and a
    // plain cast would then lose a frame.
    for (int frame = 0; frame < static_cast<int>(std::lround(1.0f / frameSeconds)); ++frame) {
        for (const auto& v : visuals) v->update(frameSeconds);
        harness.step();
    }
    float sum = 0.0f;
    for (const Entity ship : ships) sum += harness.world().physics().getBody(ship)->getAngularVelocity().length2();
    // The environment is a local that ends with this function, before the harness does, so the
    // processor has to let go of it here.
    harness.processor<VisualComponentProcessor>().setLevelEnvironment(nullptr);
    return std::sqrt(sum / static_cast<float>(ships.size()));
}

TEST(Boss1VisualsTumbleTest, AtLowHealthItTumblesAlikeAtThirtyAndSixtyFramesASecond) {
    const float at30 = lowHealthTumble(1.0f / 30.0f);
    const float at60 = lowHealthTumble(1.0f / 60.0f);
    ASSERT_GT(at30, 0.0f);
    // A kick of fixed size in every frame would fail here: twice the frames give about twice the
    // spin if the kicks line up and about 1.41 times if their directions are random, both outside
    // 0.85 to 1.15.
    EXPECT_NEAR(at60 / at30, 1.0f, 0.15f) << at30 << " " << at60;
}

TEST_F(Boss1VisualsTest, ExactlyOneThirdRunsBothStagesInOneFrameMiddleFirst) {
    make(kTuning);
    // At 0.33 the middle and low ranges overlap, so a single update runs both stages. The
    // explosions are recorded in stage order, smoke_1 first and smoke_2 second.
    frameAt(0.33f);
    EXPECT_TRUE(visuals->isMiddleStageDone());
    EXPECT_TRUE(visuals->isLowStageDone());
    ASSERT_EQ(environment.explosions.size(), 2u);
    const auto& graph = harness.world().sceneGraph();
    EXPECT_LT(glm::distance(environment.explosions[0].request.position, graph.getWorldPosition(named("smoke_1"))), 1e-4f);
    EXPECT_LT(glm::distance(environment.explosions[1].request.position, graph.getWorldPosition(named("smoke_2"))), 1e-4f);
    // The stages kick with equal strength in opposite directions, so the sum is zero. The ship
    // therefore has not turned, and the smoke positions read after the frame still match.
    EXPECT_LT(glm::length(spin()), 1e-4f) << "the two kicks cancel";
    for (const char* engine : {"ship_engines_left_1", "ship_engines_right_2"}) {
        EXPECT_FALSE(burning(engine)) << engine;
    }
    frameAt(0.9f);
    EXPECT_FALSE(burning("ship_engines_left_1")) << "stages never go back";
    EXPECT_EQ(environment.explosions.size(), 2u);
}

TEST_F(Boss1VisualsTest, ABoostLastsFiveSecondsFromTheFirstSignalAndSkipsDeadEngines) {
    make(kTuning);
    frameAt(1.0f);
    EXPECT_FLOAT_EQ(lifeTimeMin("ship_engines_left_1"), 0.4f) << "the effect's own";
    publish(events::SimpleEvent{events::simple_event::BOSS_ENGINE_BOOST});
    EXPECT_TRUE(visuals->isBoosted());
    EXPECT_FLOAT_EQ(lifeTimeMin("ship_engines_left_1"), 3.0f);
    EXPECT_FLOAT_EQ(flow("ship_engines_right_2"), 80.0f);
    EXPECT_FLOAT_EQ(lifeTimeMin("smoke_1"), 0.4f) << "smoke is no engine";
    // Two seconds on (60 frames of 1/30 s), a second signal changes nothing.
    for (int i = 0; i < 60; ++i) frameAt(1.0f);
    publish(events::SimpleEvent{events::simple_event::BOSS_ENGINE_BOOST});
    publish(events::SimpleEvent{7});
    int framesUntilOff = 0;
    // The limit of 200 ends the loop even if the boost never stops.
    while (visuals->isBoosted() && framesUntilOff < 200) {
        frameAt(1.0f);
        ++framesUntilOff;
    }
    // 150 frames of 1/30 s are 5 s. Had the second signal restarted the time, the boost would have
    // lasted until about frame 60 + 150 = 210.
    EXPECT_NEAR(60 + framesUntilOff, 150, 1) << "five seconds after the first signal";
    // The end of a boost does not bring back the effect's own 0.4: the engines settle at a minimum
    // life of 1.5 and a flow of 50.
    EXPECT_FLOAT_EQ(lifeTimeMin("ship_engines_left_1"), 1.5f);
    EXPECT_FLOAT_EQ(flow("ship_engines_left_1"), 50.0f);

    // Health 0.5 runs the middle stage alone, which puts out the left engines. The next boost
    // skips them, so left_1 keeps 1.5 while right_1 rises to 3.
    frameAt(0.5f);
    publish(events::SimpleEvent{events::simple_event::BOSS_ENGINE_BOOST});
    EXPECT_FLOAT_EQ(lifeTimeMin("ship_engines_left_1"), 1.5f) << "paused by the middle stage";
    EXPECT_FLOAT_EQ(lifeTimeMin("ship_engines_right_1"), 3.0f);
}

TEST_F(Boss1VisualsTest, DeathsAndTheExplosionCallDoneAsTheyShould) {
    struct Case {
        const char* json;
        VisualsEvent event;
        // Frames until done runs: 0 at once, -1 never.
        int doneAfter;
        // The number of explosions recorded by the time onEvent() returns, not over the whole
        // death.
        std::size_t explosions;
    };
    // Explosion points make a death animated unless die_immediate is true. Without points it ends
    // at once, even when die_immediate is false. EXPLODE also completes at once but leaves one
    // explosion, and ENGINES_ON never calls done.
    const Case cases[] = {
        {R"({"die_immediate": true, "explosion_points": [[0, 0, 0]]})", VisualsEvent::START_DYING, 0, 0},
        {R"({"die_immediate": false})", VisualsEvent::START_DYING, 0, 0},
        {R"({"explosion_points": [[0, 0, 0], [0, 0, 1]]})", VisualsEvent::START_DYING, 1, 0},
        {kTuning, VisualsEvent::EXPLODE, 0, 1},
        {kTuning, VisualsEvent::ENGINES_ON, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        environment.explosions.clear();
        // Fresh visuals for each case, so that no dying state carries over from the one before.
        make(c.json);
        int calls = 0;
        visuals->onEvent(c.event, [&calls] { ++calls; });
        // Both 1 and -1 mean that done has not run yet. Only the sign of doneAfter is used: a
        // positive value leads to the longer check below, whatever its size.
        EXPECT_EQ(calls, c.doneAfter == 0 ? 1 : 0);
        ASSERT_EQ(environment.explosions.size(), c.explosions);
        if (c.explosions == 1) {
            EXPECT_TRUE(environment.explosions[0].request.withGlow);
            EXPECT_FLOAT_EQ(environment.explosions[0].request.scale, 9.0f);
        }
        if (c.doneAfter > 0) {
            // The animated death: its bursts start after 0.8 s and it ends
            // once they have burnt out (3 s after the last at the latest).
            harness.step(20);
            // 20 frames are about 0.67 s, short of the first burst at 0.8 s.
            EXPECT_EQ(calls, 0) << "still dying";
            harness.step(250);
            EXPECT_EQ(calls, 1);
        }
        // The same event has to work with an empty completion too. The 300 frames, more than the
        // 270 used above, let an animated death run out before the next case clears the list.
        visuals->onEvent(c.event, nullptr);
        harness.step(300);
    }
}

TEST_F(Boss1VisualsTest, BadKeysKeepTheirDefaultsWithOneReportEach) {
    // Drops whatever was reported while the fixture spawned its ship, so that only the reports
    // from make() are counted.
    harness.loaderReports().clear();
    make(R"({"torque_explode_engine": "hard", "low_health_torque": 3, "explosion_points": [[1, 2, 3], [1, 2], "x"]})");
    // One report each for the torque, for low_health_torque and for the two bad points; the good
    // point (1, 2, 3) is kept without one.
    EXPECT_EQ(harness.loaderReports().size(), 4u);
    EXPECT_EQ(visuals->getExplosionPoints(), (std::vector<glm::vec3>{{1, 2, 3}}));
}

} // namespace
} // namespace zorva
