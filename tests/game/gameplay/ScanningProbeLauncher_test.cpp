/*
 * Follows a scanning probe from launch to reveal: the probe flies, bursts into a flash, and after
 * a delay one container gets the highlighted tag. The tests count frames of a fixed length and
 * check the state, the entities alive and the number of highlighted containers at the frame where
 * each should change. Most drive their own launcher by calling update on it; one goes through the
 * player component, which advances its scan when the harness steps. Where the probe's position
 * matters, launcher and world are advanced in turn, one frame each.
 */
#include "game/gameplay/ScanningProbeLauncher.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/IDebrisManager.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/visuals/TrailsComponentProcessor.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

using grelt::Entity;
using ScanState = ScanningProbeLauncher::ScanState;

// 1/16 s frames: the probe flies 24 of them, the delay takes 24 and the
// reveal 16, 64 from launch to the next launch.
constexpr int kFlightFrames = 24;
// At 1/16 s a frame this is 4 s: 1.5 s of flight, 1.5 s of delay and 1 s of reveal.
constexpr int kScanFrames = 64;

test::GameplayHarness::Options probeOptions() {
    test::GameplayHarness::Options options;
    // 1/16 is exact in binary, so adding it up frame by frame gives no rounding error and a step
    // ends on the very frame the tests name.
    options.frameSeconds = 0.0625f;
    options.resources = {"data/vfx/warhead_2.vfx"};
    return options;
}

class ProbeTest : public ::testing::Test {
protected:
    // The player must exist before the launcher, which is built for that entity.
    ProbeTest() : harness(probeOptions()), players(harness.processor<PlayerComponentProcessor>()) {
        player = harness.spawn(R"({"components": [{"type": "scenegraph", "data": {"name": "entity_name_player"}}]})");
        players.setPlayer(player);
        launcher = std::make_unique<ScanningProbeLauncher>(harness.world(), player);
    }

    // Every container stands at the same place, so the tests can tell how many are revealed but
    // not which one.
    Entity container() {
        const Entity entity = harness.spawn(R"({"components": [{"type": "scenegraph", "data": {}}]})", {0, 0, -50});
        harness.world().tags().add(entity, EXPLORATION_CONTAINER_TAG);
        return entity;
    }

    int highlighted() { return harness.world().tags().getCountByTag(EXPLORATION_CONTAINER_HIGHLIGHTED_TAG); }

    // Advances the launcher alone; the world, its physics and its component processors stand
    // still.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            launcher->update(harness.frameSeconds());
        }
    }

    test::GameplayHarness harness;
    PlayerComponentProcessor& players;
    Entity player;
    // Declared after the harness so that it is destroyed first, while the world it was given still
    // exists.
    std::unique_ptr<ScanningProbeLauncher> launcher;
};

// Covers both ways to have nothing left: no container at all, and one that is already highlighted.
TEST_F(ProbeTest, NothingToRevealRefusesTheLaunch) {
    const std::int32_t entities = harness.world().getEntitiesCount();
    EXPECT_FALSE(launcher->launch());
    const Entity only = container();
    harness.world().tags().add(only, EXPLORATION_CONTAINER_HIGHLIGHTED_TAG);
    EXPECT_FALSE(launcher->launch());
    // The container accounts for the one extra entity, so a refused launch has spawned nothing.
    EXPECT_EQ(harness.world().getEntitiesCount(), entities + 1);
    EXPECT_FALSE(launcher->getProbe().isValid());
}

TEST_F(ProbeTest, AScanTakesFourSecondsThroughItsSteps) {
    // Two containers, so that the final count of 1 shows that a scan reveals one and not all.
    container();
    container();
    ASSERT_TRUE(launcher->launch());
    const Entity probe = launcher->getProbe();
    ASSERT_TRUE(harness.world().alive(probe));
    EXPECT_TRUE(harness.processor<TrailsComponentProcessor>().has(probe));
    EXPECT_FALSE(launcher->launch()) << "a scan is running";

    // Stops at frame 23, the last one in flight; the next update ends the flight.
    run(kFlightFrames - 1);
    EXPECT_EQ(launcher->getState(), ScanState::PROBE_FLYING);
    run(1);
    EXPECT_EQ(launcher->getState(), ScanState::SCAN_DELAY);
    EXPECT_FALSE(harness.world().alive(probe));
    EXPECT_TRUE(harness.world().alive(launcher->getFlashSprite()));
    // The delay lasts as long as the flight, so this reaches frame 48. The state changes there,
    // but the tag is added one update later, at frame 49.
    run(kFlightFrames);
    EXPECT_EQ(launcher->getState(), ScanState::REVEAL);
    EXPECT_EQ(highlighted(), 0);
    run(1);
    EXPECT_EQ(highlighted(), 1);
    // 64 - 48 - 2 = 14 frames lead from frame 49 to frame 63, the last one on which the scan is
    // active.
    run(kScanFrames - 2 * kFlightFrames - 2);
    EXPECT_TRUE(launcher->isActive());
    run(1);
    EXPECT_FALSE(launcher->isActive());
    EXPECT_FALSE(launcher->getFlashSprite().isValid());
    EXPECT_EQ(highlighted(), 1);
}

TEST_F(ProbeTest, ThreeScansRevealThreeContainersAndAFourthIsRefused) {
    container();
    container();
    container();
    for (int scan = 1; scan <= 3; ++scan) {
        ASSERT_TRUE(players.launchScanningProbe()) << scan;
        // This scan belongs to the player component and runs inside the harness step; the
        // fixture's launcher takes no part. After 64 frames the next launch must be accepted
        // again.
        harness.step(kScanFrames);
        EXPECT_EQ(highlighted(), scan);
    }
    EXPECT_FALSE(players.launchScanningProbe());
}

TEST_F(ProbeTest, AContainerCollectedDuringTheScanLeavesNothingToReveal) {
    const Entity only = container();
    ASSERT_TRUE(launcher->launch());
    run(kFlightFrames);
    // Frame 24 has just passed, so the container disappears during the delay. The scan still runs
    // its full 64 frames and ends with nothing tagged.
    harness.world().destroy(only);
    run(kScanFrames - kFlightFrames);
    EXPECT_FALSE(launcher->isActive());
    EXPECT_EQ(highlighted(), 0);
}

TEST_F(ProbeTest, TheBurstMakesTwoGlowFlashesWhereTheProbeIs) {
    struct Glows final : NullExplosionManager {
        void makeGlow(const glm::vec3& position) override { at.push_back(position); }
        // Returns an invalid entity, as only the glows are recorded here.
        grelt::Entity makeExplosion(const ExplosionBuilder&) override { return grelt::Entity(); }
        std::vector<glm::vec3> at;
    };
    struct Environment final : ILevelVisualEnvironment {
        NullDebrisManager debris;
        Glows glows;
        IDebrisManager& debrisManager() override { return debris; }
        ExplosionManager& explosionManager() override { return glows; }
    } environment;
    // The component keeps working with this local object, so it has to outlive every update below.
    harness.processor<VisualComponentProcessor>().setLevelEnvironment(&environment);

    container();
    ASSERT_TRUE(launcher->launch());
    const Entity probe = launcher->getProbe();
    for (int i = 0; i < kFlightFrames - 1; ++i) {
        // The launcher goes first and the world follows, for 23 frames, which leaves the burst to
        // the next update.
        launcher->update(harness.frameSeconds());
        harness.step(1);
    }
    EXPECT_TRUE(environment.glows.at.empty());
    // Read before the burst, because the probe is destroyed in the same update that makes the
    // glows.
    const glm::vec3 burstAt = harness.position(probe);
    ASSERT_GT(glm::length(burstAt), 0.1f) << "the probe has flown";
    run(1);
    // The positions are compared exactly: the world is not stepped between reading the position
    // and the burst.
    EXPECT_EQ(environment.glows.at, (std::vector<glm::vec3>{burstAt, burstAt}));
    // Runs well past the end of the scan, to frame 88, to show that later steps add no glow.
    run(kScanFrames);
    EXPECT_EQ(environment.glows.at.size(), 2u);
    // The environment ends with this function but the harness lives until the fixture is
    // destroyed, so the pointer is taken back first.
    harness.processor<VisualComponentProcessor>().setLevelEnvironment(nullptr);
}

TEST_F(ProbeTest, TheProbeFliesAlongThePlayersFacingWithAWobble) {
    container();
    ASSERT_TRUE(launcher->launch());
    const Entity probe = launcher->getProbe();
    const glm::vec3 facing = harness.world().sceneGraph().getWorldDirection(player);
    // 12 frames are half of the flight, so the probe is still alive when its position is read.
    for (int i = 0; i < 12; ++i) {
        launcher->update(harness.frameSeconds());
        harness.step(1);
    }
    const glm::vec3 flown = harness.position(probe);
    // Splits the path into a part along the facing and a sideways rest. The player stands at the
    // origin, so the probe's position is also the way it has flown.
    const float along = glm::dot(flown, facing);
    EXPECT_GT(along, 0.5f);
    // The wobble is at most 40 against 100 forward.
    EXPECT_LT(glm::length(flown - along * facing), 0.4f * along);
}

} // namespace
} // namespace zorva
