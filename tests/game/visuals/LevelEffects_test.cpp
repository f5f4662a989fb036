/*
 * Checks the short-lived effects of a level, debris and glows, and the picture of the mining beam.
 * The fixture registers a LevelEffects as the visual processor's level environment; DebrisMgr and
 * ExplMgr are given only the world, and their requests reach it through that registration. Time
 * passes in run, which updates the effects and steps the harness side by side. The mining test
 * uses no fixture: it sets up a harness with the full level presentation, mines for a few frames
 * and compares a screenshot with a golden image.
 */
#include "game/visuals/LevelEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/Geometry.h"
#include "game/app/GlobalIds.h"
#include "game/database/GameDatabase.h"
#include "game/database/PlayerShipDescription.h"
#include "game/gameplay/GoodsComponentProcessor.h"
#include "game/gameplay/MiningProcess.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/state/ShipUpgradeState.h"
#include "game/visuals/LaserBeamQuads.h"
#include "game/visuals/LevelPresentation.h"
#include "tests/support/GameplayHarness.h"
#include "tests/support/GoldenImage.h"

namespace zorva {
namespace level_effects_test {
namespace {

using grelt::Entity;

constexpr const char* kMicro1 = "data/objects/asteroids/microasteroid1.mesh";
constexpr const char* kMicro2 = "data/objects/asteroids/microasteroid2.mesh";

class LevelEffectsTest : public ::testing::Test {
protected:
    static test::GameplayHarness::Options makeOptions() {
        test::GameplayHarness::Options options;
        options.resources = {kMicro1, kMicro2, "data/vfx/expl_glow.vfx"};
        return options;
    }

    LevelEffectsTest() : harness(makeOptions()), effects(std::make_unique<LevelEffects>(harness.world())) {
        harness.processor<VisualComponentProcessor>().setLevelEnvironment(effects.get());
    }
    // The body of a destructor runs before the members go, so the processor drops its raw pointer
    // while effects still exists.
    ~LevelEffectsTest() override { harness.processor<VisualComponentProcessor>().setLevelEnvironment(nullptr); }

    // Whole frames of the level; a lifetime ends within a frame of its
    // nominal length, whichever way the frame times round.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            // Both calls advance by the same frame time, so lifetimes counted by the effects stay
            // in step with the world.
            effects->update(harness.frameSeconds());
            harness.step(1);
        }
    }
    // Rounds to the nearest frame, so the result can be off by part of a frame. The tests
    // therefore look one frame before the nominal end and one frame after it.
    int framesOf(float seconds) const { return static_cast<int>(std::lround(seconds / harness.frameSeconds())); }

    // Declared before effects and so destroyed after it: the effects can still remove their
    // entities from a living world.
    test::GameplayHarness harness;
    std::unique_ptr<LevelEffects> effects;
};

TEST_F(LevelEffectsTest, MicroAsteroidsFlyOutOfTheBrokenAsteroidAndVanish) {
    const glm::vec3 at(10.0f, -5.0f, -40.0f);
    const glm::vec3 scale(2.0f);
    // The manager is a temporary that is gone after this statement; the pieces stay alive because
    // effects holds them.
    DebrisMgr(harness.world()).spawnMicroAsteroids(at, scale);
    const std::vector<Entity> debris = effects->liveEffects();
    ASSERT_EQ(debris.size(), static_cast<std::size_t>(LevelEffects::kMicroAsteroidsPerBreak));
    auto& graph = harness.world().sceneGraph();
    std::vector<float> startDistances;
    for (const Entity piece : debris) {
        const float distance = glm::distance(graph.getWorldPosition(piece), at);
        // The asteroid's scale of 2 is taken as its radius, and the factor 1.0001 forgives
        // rounding in the distance.
        EXPECT_LE(distance, 2.0f * 1.0001f) << "starts inside the asteroid";
        startDistances.push_back(distance);
        const glm::vec3 pieceScale = graph.getLocalScale(piece);
        EXPECT_GE(pieceScale.x, 0.8f);
        EXPECT_LE(pieceScale.x, 1.8f);
        EXPECT_TRUE(harness.world().staticMesh().has(piece));
    }

    run(framesOf(1.0f));
    for (std::size_t i = 0; i < debris.size(); ++i) {
        ASSERT_TRUE(harness.world().alive(debris[i]));
        // Measured against the piece's own start, because the pieces begin at different distances.
        // Gaining 2.9 in about a second needs a steady outward speed of nearly 3, which drifting
        // sideways would not give.
        EXPECT_GT(glm::distance(graph.getWorldPosition(debris[i]), at), startDistances[i] + 2.9f) << "flies outward";
    }
    // The second already run is taken off, then one frame more, so the pieces are checked just
    // before their end. The two frames that follow carry them just past it.
    run(framesOf(LevelEffects::kMicroAsteroidLife - 1.0f) - 1);
    for (const Entity piece : debris) EXPECT_TRUE(harness.world().alive(piece));
    run(2);
    for (const Entity piece : debris) EXPECT_FALSE(harness.world().alive(piece));
    EXPECT_TRUE(effects->liveEffects().empty());
}

TEST_F(LevelEffectsTest, AGlowFlashesForASecond) {
    ExplMgr(harness.world()).makeGlow({1, 2, 3});
    ASSERT_EQ(effects->liveEffects().size(), 1u);
    const Entity glow = effects->liveEffects()[0];
    // The glow entity has to carry a running particle system, not merely exist at the right place.
    EXPECT_NE(harness.world().vfx().getSystem(glow), nullptr);
    EXPECT_EQ(harness.position(glow), glm::vec3(1, 2, 3));
    run(framesOf(LevelEffects::kGlowLife) - 1);
    EXPECT_TRUE(harness.world().alive(glow));
    run(2);
    EXPECT_FALSE(harness.world().alive(glow));
}

TEST_F(LevelEffectsTest, EffectsGoWithTheLevel) {
    DebrisMgr(harness.world()).spawnMicroAsteroids({0, 0, 0}, {1, 1, 1});
    ExplMgr(harness.world()).makeGlow({0, 0, 0});
    const std::vector<Entity> live = effects->liveEffects();
    ASSERT_EQ(live.size(), static_cast<std::size_t>(LevelEffects::kMicroAsteroidsPerBreak + 1));
    // The registration is cleared before the reset, so the processor does not point at a destroyed
    // object. The fixture's destructor then clears it once more.
    harness.processor<VisualComponentProcessor>().setLevelEnvironment(nullptr);
    effects.reset();
    for (const Entity e : live) EXPECT_FALSE(harness.world().alive(e));
}

// The picture of mining: the player's ship from behind, its red mining beam
// resting on an ore asteroid, sparks and debris where it touches. Compared
// with goldens/mining_beam.png beside this file (1/255 per channel);
// GRELT_UPDATE_GOLDENS=1 rewrites the golden instead.
constexpr int kShotWidth = 64;
constexpr int kShotHeight = 48;
constexpr glm::vec3 kAsteroidAt{1.0f, -0.5f, -18.0f};

TEST(MiningGoldenTest, MiningBeamOnAnOreAsteroid) {
    test::GameplayHarness::Options options;
    // Beams are made by the presentation; without it LaserBeam::create answers null and the
    // picture would lack its beam.
    options.presentation = levelPresentation();
    options.viewWidth = kShotWidth;
    options.viewHeight = kShotHeight;
    options.resources = {"data/entities/player_ship.entity",
                         "data/entities/asteroid_ore_01.entity",
                         kBeamQuadMesh,
                         "data/materials/mining_materials.mtl",
                         "data/textures/vfx_atlas/weapons/plasma_beam_stream_green.texture",
                         "data/textures/vfx_atlas/weapons/plasma_beam_heavy_red.texture",
                         "data/vfx/mining/asteroid_debris.vfx",
                         "data/vfx/mining/beam_muzzle.vfx",
                         "data/vfx/mining/beam_muzzle_hit.vfx",
                         "data/vfx/mining_sparks.vfx"};
    test::GameplayHarness harness(options);
    // Behind the ship and off to its right, so that the beam shows its length.
    const glm::vec3 eye(5.0f, 3.0f, 6.0f);
    auto camera = std::make_shared<grelt::Camera>(eye, 60.0f, 0.5f, 300.0f);
    // The camera aims at a point halfway to the asteroid's depth, 9 of 18 ahead, so that both ship
    // and asteroid fit the view.
    camera->setOrientation(utils::createLookAt(eye, {0.0f, 0.0f, -9.0f}, {0.0f, 1.0f, 0.0f}));
    harness.world().setCamera(camera);

    const Entity player = harness.spawnFile("data/entities/player_ship.entity");
    harness.world().tags().add(player, NPC_TEAM_PLAYER);
    harness.processor<GoodsComponentProcessor>().add(player);
    // Gives the player a hold with room for what the mining may yield.
    harness.processor<GoodsComponentProcessor>().setCargoCapacity(player, 20);
    const Entity asteroid = harness.spawnFile("data/entities/asteroid_ore_01.entity", kAsteroidAt);
    harness.world().tags().add(asteroid, ASTEROID_WITH_ORE_TAG);
    AsteroidMiningData data;
    // The full and remaining values are equal, so the asteroid starts untouched. They must outlast
    // the frames below, which the check that it is still alive confirms.
    data.miningHP = data.miningHPLeft = 500.0f;
    data.debrisTextureIndexMin = 4.01f;
    data.debrisTextureIndexMax = 6.99f;
    harness.processor<DataComponentProcessor>().setObject(asteroid, grelt::Id("mining_data"), data);

    // The same id as the ship description passed to the mining process, so that upgrades and ship
    // belong together.
    const ShipUpgradeState upgrades(grelt::Id("endurance"));
    MiningProcess mining(harness.world(), *harness.database().getPlayerShip(grelt::Id("endurance")), upgrades);
    // Takes the reports and drops them, as achievements play no part in the picture.
    mining.setAchievementReporter([](grelt::Id) {});
    // The aim is a screen point: the one whose camera ray runs from the
    // mining tool to the asteroid's middle.
    const glm::vec3 tool = glm::vec3(harness.world().sceneGraph().getWorldTransform(player) *
                                     harness.database().getPlayerShip(grelt::Id("endurance"))->m_miningToolPosition);
    // A screen point stands for a ray from the eye, so the direction from tool to asteroid is laid
    // off from the eye instead. The 50 is just a distance in front of the camera; another one
    // would project to the same point.
    const glm::vec3 onScreen = camera->worldToScreenPoint(eye + glm::normalize(kAsteroidAt - tool) * 50.0f);
    // The aim counts y the opposite way to worldToScreenPoint: with a height of 48, a projected y
    // of 10 becomes 38.
    const glm::vec2 aim(onScreen.x, static_cast<float>(kShotHeight) - onScreen.y);
    for (int i = 0; i < 10; ++i) {
        // Asked for again before each update, like a trigger that is held down.
        mining.setBeamEnabled(true);
        mining.update(harness.frameSeconds(), aim);
        harness.step(1);
    }
    // Stops the test before the screenshot if the beam missed, so a picture without mining is
    // neither compared nor written as the new golden.
    ASSERT_EQ(mining.getBeamState(), MiningProcess::BEAM_MINING) << "the beam rests on the asteroid";
    ASSERT_TRUE(harness.world().alive(asteroid));
    grelt::test::expectMatchesGoldenPng(harness.screenshot(), kShotWidth, kShotHeight,
                                        "tests/game/visuals/goldens/mining_beam.png");
}

} // namespace
} // namespace level_effects_test
} // namespace zorva
