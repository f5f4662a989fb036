#include "game/mission/GameMode.h"

#include <cmath>
#include <string>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/gameplay/GoodsComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/mission/PlayerShipControlsState.h"
#include "game/ui/level/LevelUi.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

// A mode that only steers, with what the test hands it.
class SteeringMode final : public GameMode {
public:
    using GameMode::GameMode;
    MissionResult getResult() const override { return {}; }
    void onUpdate(const PlayerShipControlsState&) override {}
};

TEST(GameModeSteering, DeflectionsPastNinetyEightHundredthsGrowToTheirSquareRoot) {
    struct Case {
        float in, out;
    };
    for (const Case c : {Case{1.0f, 1.0f}, Case{0.99f, std::sqrt(0.99f)}, Case{0.98f, 0.98f}, Case{-0.99f, -std::sqrt(0.99f)},
                         Case{-0.5f, -0.5f}, Case{0.0f, 0.0f}}) {
        EXPECT_FLOAT_EQ(GameMode::shapeSteering(c.in), c.out) << c.in;
    }
    EXPECT_NEAR(GameMode::shapeSteering(0.99f), 0.995f, 5e-4f);
}

class GameModeTest : public LevelTest {
protected:
    // The player's turn rates in its own axes after one frame of steering.
    glm::vec3 turnAfter(float steerX, float steerY) {
        LevelScene* scene = play("ss_flamy_battle_1");
        EXPECT_NE(scene, nullptr);
        grelt::World& world = *grelt::svc().world();
        SteeringMode mode(scene->getMission(), scene, scene->getPlayer());
        mode.applyControls(steerX, steerY, false, 0, false);
        frame();
        const btVector3 w = world.physics<grelt::PhysicsComponentProcessor>().getBody(scene->getPlayer())->getAngularVelocity();
        const glm::quat turn = world.sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldOrientation(scene->getPlayer());
        return glm::inverse(turn) * glm::vec3(w.x(), w.y(), w.z());
    }
};

TEST_F(GameModeTest, SteeringTurnsAndRollsAndInvertFlipsOnlyThePitch) {
    startLevelGame();
    state().setSensitivity(0.0f);
    const glm::vec3 deadZone = turnAfter(0.4f, 0.0f);
    EXPECT_NEAR(glm::length(deadZone), 0.0f, 1e-5f) << "below 0.65 / 1.54 nothing turns";

    const glm::vec3 plain = turnAfter(0.8f, 0.8f);
    EXPECT_LT(plain.y, 0.0f) << "right turns the nose right (negative yaw)";
    EXPECT_GT(plain.x, 0.0f) << "up pitches the nose up";
    EXPECT_LT(plain.z, 0.0f) << "and the ship rolls into the turn";
    state().setInvertVertical(true);
    const glm::vec3 inverted = turnAfter(0.8f, 0.8f);
    // The turn rates of one frame carry the rigid body's small coupling
    // between its axes, which differs with the pitch's sign.
    const float coupling = 0.01f * glm::length(plain);
    EXPECT_NEAR(inverted.x, -plain.x, coupling);
    EXPECT_NEAR(inverted.y, plain.y, coupling);
    EXPECT_NEAR(inverted.z, plain.z, coupling);
}

TEST_F(GameModeTest, TheThrottleChangesOnlyWhenTheStateSaysSo) {
    startLevelGame();
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    SteeringMode mode(scene->getMission(), scene, scene->getPlayer());
    PlayerAccelerationController& boost =
        *grelt::svc().world()->getProcessor<PlayerComponentProcessor>().getAccelerationController();
    mode.applyControls(0, 0, true, 40, false);
    EXPECT_FLOAT_EQ(boost.getThrustMultiplier(), 0.4f);
    mode.applyControls(0, 0, false, 90, false);
    EXPECT_FLOAT_EQ(boost.getThrustMultiplier(), 0.4f);
}

TEST_F(GameModeTest, ALostShipDiesThroughItsVisualsAndStaysHiddenAndInert) {
    startLevelGame();
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    grelt::World& world = *grelt::svc().world();
    const grelt::Entity player = scene->getPlayer();
    auto mode = std::make_unique<SteeringMode>(scene->getMission(), scene, player);
    mode->playerDestroy();
    EXPECT_TRUE(logged("event SimpleEvent 37"));
    EXPECT_FALSE(scene->getUi()->controlsEnabled);
    EXPECT_FALSE(world.getProcessor<HealthComponentProcessor>().has(player));
    EXPECT_FALSE(world.getProcessor<GoodsComponentProcessor>().has(player));
    // A second of burning, then the explosion; the ship stays, hidden.
    EXPECT_TRUE(logged("visuals START_DYING " + std::to_string(player.getID())));
    frames(3);
    EXPECT_TRUE(world.staticMesh<grelt::StaticMeshComponentProcessor>().isVisible(player)) << "still burning";
    int burning = 3;
    while (!logged("visuals-done EXPLODE") && burning < 200) {
        frame();
        ++burning;
    }
    EXPECT_NEAR(static_cast<double>(burning) * kFrameMicros / 1e6, 1.0, 2.0 * kFrameMicros / 1e6);
    EXPECT_TRUE(logged("scale=2 ")) << "an explosion of scale 2";
    EXPECT_TRUE(world.alive(player));
    EXPECT_FALSE(world.staticMesh<grelt::StaticMeshComponentProcessor>().isVisible(player));
    EXPECT_FALSE(world.getProcessor<ShipMovementComponentProcessor>().has(player));
    EXPECT_FALSE(world.getProcessor<PlayerComponentProcessor>().has(player));
    EXPECT_FALSE(world.physics<grelt::PhysicsComponentProcessor>().has(player));
    EXPECT_TRUE(world.getProcessor<PlayerComponentProcessor>().getAccelerationController()->isDisabled());
    // Steering a wreck does nothing.
    mode->applyControls(1, 1, true, 0, true);
}

TEST_F(GameModeTest, AModeDeletedBeforeItsShipFinishedDyingLeavesNothingToRun) {
    startLevelGame();
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    const grelt::Entity player = scene->getPlayer();
    auto mode = std::make_unique<SteeringMode>(scene->getMission(), scene, player);
    mode->playerDestroy();
    mode.reset();
    frames(30);  // past the second of burning
    EXPECT_TRUE(grelt::svc().world()->getProcessor<ShipMovementComponentProcessor>().has(player))
        << "the deleted mode's later steps did not run";
}

} // namespace
} // namespace zorva::test
