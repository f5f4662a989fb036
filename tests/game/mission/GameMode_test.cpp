/*
 * Checks what GameMode does with the player's ship whatever the mission: shaping the steering,
 * banking, setting the throttle and letting the ship die. The pure calculations run on tables of
 * cases without a level. The other tests play a battle level and create a second mode for the same
 * ship, which acts only when the test calls it; its steering shows in the body's turn rates after
 * the next frame. Sensitivity and inversion live in the game state and stay as set until changed,
 * so the order of the settings matters within a test.
 */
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
    // Left empty so that the ship is steered by this mode only through the applyControls calls a
    // test makes.
    void onUpdate(const PlayerShipControlsState&) override {}
};

// The limit itself is not included: 0.98 stays 0.98, while 0.99 becomes about 0.995. The root is
// taken of the size and the sign put back, so left and right mirror each other.
TEST(GameModeSteering, DeflectionsPastNinetyEightHundredthsGrowToTheirSquareRoot) {
    struct Case {
        float in, out;
    };
    for (const Case c : {Case{1.0f, 1.0f}, Case{0.99f, std::sqrt(0.99f)}, Case{0.98f, 0.98f}, Case{-0.99f, -std::sqrt(0.99f)},
                         Case{-0.5f, -0.5f}, Case{0.0f, 0.0f}}) {
        EXPECT_FLOAT_EQ(GameMode::shapeSteering(c.in), c.out) << c.in;
    }
    // A plain number beside the computed root, since the root of 0.99 is 0.99499.
    EXPECT_NEAR(GameMode::shapeSteering(0.99f), 0.995f, 5e-4f);
}

class GameModeTest : public LevelTest {
protected:
    // The player's turn rates in its own axes after one frame of steering.
    glm::vec3 turnAfter(float steerX, float steerY) {
        // The level is played afresh for each call, so two results can be compared without the
        // first turn still being in the second.
        LevelScene* scene = play("ss_flamy_battle_1");
        // An ASSERT needs a function that returns void, so a missing scene can only be reported
        // here, not stopped at.
        EXPECT_NE(scene, nullptr);
        grelt::World& world = *grelt::svc().world();
        SteeringMode mode(scene->getMission(), scene, scene->getPlayer());
        mode.applyControls(steerX, steerY, false, 0, false);
        frame();
        const btVector3 w = world.physics<grelt::PhysicsComponentProcessor>().getBody(scene->getPlayer())->getAngularVelocity();
        const glm::quat turn = world.sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldOrientation(scene->getPlayer());
        // Bullet gives the angular velocity in world axes. The inverse of the ship's orientation
        // brings it into the ship's own: x is pitch, y is yaw and z is roll.
        return glm::inverse(turn) * glm::vec3(w.x(), w.y(), w.z());
    }
};

TEST_F(GameModeTest, SteeringTurnsAndRollsAndInvertFlipsOnlyThePitch) {
    startLevelGame();
    // The width of the dead zone is checked at this sensitivity. 0.65 / 1.54 is about 0.422, so a
    // deflection of 0.4 falls just inside it.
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
    // Only the pitch changes its sign; yaw and roll must come out as before, give or take one
    // percent of the whole turn rate.
    EXPECT_NEAR(inverted.x, -plain.x, coupling);
    EXPECT_NEAR(inverted.y, plain.y, coupling);
    EXPECT_NEAR(inverted.z, plain.z, coupling);
}

// A ship's bank against the world's level, and how much that level means
// where the nose points.
TEST(GameModeSteering, TheBankIsTheRollFromLevelAboutTheShipsBackAxis) {
    // The nose points along negative Z, so this axis points out of the tail. A negative angle
    // about it lowers the right wing.
    const glm::vec3 back(0.0f, 0.0f, 1.0f);
    struct Case {
        const char* name;
        glm::quat orientation;
        float angle, weight;
    };
    // glm takes a quaternion's w first, so 1, 0, 0, 0 is no rotation. In the third case the
    // heading stands to the left of the roll, which keeps the roll about the ship's own axis after
    // the turn.
    const Case cases[] = {
        {"level", glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.0f, 1.0f},
        {"right wing down 0.5", glm::angleAxis(-0.5f, back), -0.5f, 1.0f},
        {"left wing down 0.5, heading east", glm::angleAxis(1.5708f, glm::vec3(0, 1, 0)) * glm::angleAxis(0.5f, back),
         0.5f, 1.0f},
        {"rolled 1.2 over", glm::angleAxis(1.2f, back), 1.2f, 0.5f},
        {"upside down: not levelled", glm::angleAxis(3.14159f, back), 3.14159f, 0.0f},
        {"nose straight up", glm::angleAxis(1.5708f, glm::vec3(1, 0, 0)), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const GameMode::Bank bank = GameMode::bankOf(c.orientation);
        EXPECT_NEAR(std::fabs(bank.angle), std::fabs(c.angle), 1e-3f) << c.name;
        // Half a turn to the left and half a turn to the right end in the same attitude, so close
        // to pi the sign means nothing and only the size is compared.
        if (std::fabs(c.angle) < 3.0f) {
            EXPECT_NEAR(bank.angle, c.angle, 1e-3f) << c.name;
        }
        EXPECT_NEAR(bank.weight, c.weight, 1e-3f) << c.name;
    }
    // Rolling toward the bank a turn wants, and back to level after it.
    const glm::quat level(1.0f, 0.0f, 0.0f, 0.0f);
    // The arguments are the steering, the orientation and the present roll rate. A negative torque
    // rolls to the right, like a negative bank angle.
    EXPECT_LT(GameMode::bankTorque(1.0f, level, 0.0f), 0.0f) << "a right turn rolls the right wing down";
    EXPECT_GT(GameMode::bankTorque(-1.0f, level, 0.0f), 0.0f);
    // At full deflection the wanted bank is kMaxBank to the right. A ship already there and not
    // rolling gets no torque.
    EXPECT_NEAR(GameMode::bankTorque(1.0f, glm::angleAxis(-GameMode::kMaxBank, back), 0.0f), 0.0f, 1e-4f)
        << "at the turn's bank it holds";
    EXPECT_GT(GameMode::bankTorque(0.0f, glm::angleAxis(-GameMode::kMaxBank, back), 0.0f), 0.0f) << "then levels";
    // Level and without steering, the ship has no bank to correct; the torque comes from the roll
    // rate alone and works against it.
    EXPECT_GT(GameMode::bankTorque(0.0f, level, -1.0f), 0.0f) << "a roll under way is stopped";
}

// The desktop pointer's steering: no dead zone, the stick's full rate at
// full deflection and never more, the ship banking into a held turn and
// levelling out after it while the nose stays on the horizon (the stick
// rolls on and on); sensitivity and invert as for the stick.
TEST_F(GameModeTest, APointersTurnHasNoDeadZoneStopsAtTheFullRateAndBanksThenLevels) {
    using Steering = PlayerShipControlsState::Steering;
    startLevelGame();
    state().setSensitivity(0.5f);
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    grelt::World& world = *grelt::svc().world();
    const grelt::Entity player = scene->getPlayer();
    auto& movement = world.getProcessor<ShipMovementComponentProcessor>();
    auto& body = *world.physics<grelt::PhysicsComponentProcessor>().getBody(player);
    SteeringMode mode(scene->getMission(), scene, player);
    // The turn rates of one frame from rest, level.
    const auto turnOf = [&](float x, float y, Steering steering) {
        // Speed and attitude are reset on the body itself, so what an earlier call left behind
        // does not count. Bullet takes w last, so 0, 0, 0, 1 is no rotation.
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.getWorldTransform().setRotation(btQuaternion(0, 0, 0, 1));
        mode.applyControls(x, y, false, 0, false, steering);
        frame();
        return movement.getLocalAngularVelocity(player);
    };
    EXPECT_LT(turnOf(0.1f, 0.0f, Steering::POINTER).y, -1e-3f) << "a small offset turns";
    EXPECT_NEAR(glm::length(turnOf(0.1f, 0.0f, Steering::STICK)), 0.0f, 1e-5f) << "where the stick does not";
    const glm::vec3 full = turnOf(1.0f, 0.0f, Steering::POINTER);
    const glm::vec3 stick = turnOf(1.0f, 0.0f, Steering::STICK);
    EXPECT_NEAR(full.y, stick.y, 0.02f * std::fabs(stick.y)) << "the pointer's full turn is the stick's";
    const glm::vec3 diagonal = turnOf(1.0f, 1.0f, Steering::POINTER);
    // Each part is about 0.707, so this offset has length 1, while the one above has 1.414. Equal
    // rates show that the length is limited and not each axis by itself.
    const glm::vec3 halfway = turnOf(std::sqrt(0.5f), std::sqrt(0.5f), Steering::POINTER);
    EXPECT_NEAR(glm::length(diagonal), glm::length(halfway), 0.02f * glm::length(halfway)) << "no more than full";
    state().setSensitivity(1.0f);
    const float brisk = turnOf(0.5f, 0.0f, Steering::POINTER).y;
    state().setSensitivity(0.0f);
    // Both rates are negative, as the turn is to the right, so the faster one is the smaller
    // number.
    EXPECT_LT(brisk, turnOf(0.5f, 0.0f, Steering::POINTER).y - 1e-3f) << "more sensitive, faster";
    state().setSensitivity(0.5f);
    const float up = turnOf(0.0f, 0.5f, Steering::POINTER).x;
    state().setInvertVertical(true);
    EXPECT_NEAR(turnOf(0.0f, 0.5f, Steering::POINTER).x, -up, 0.02f * std::fabs(up)) << "invert flips the pitch";
    // Switched back, so that the turns held below run with the normal settings.
    state().setInvertVertical(false);

    // A held right turn of two seconds, then two seconds without: how far
    // the ship rolled in all (about its back axis, frame by frame) and its
    // bank at the end.
    struct Held {
        float rolled = 0.0f;
        GameMode::Bank bank;
    };
    const auto hold = [&](float x, Steering steering, int frames) {
        Held held;
        for (int i = 0; i < frames; ++i) {
            mode.applyControls(x, 0.0f, false, 0, false, steering);
            frame();
            // Rate times frame time, added up. Unlike the bank angle this sum does not wrap round,
            // so a ship that rolls over completely still shows it.
            held.rolled += movement.getLocalAngularVelocity(player).z * static_cast<float>(kFrameMicros) / 1e6f;
        }
        held.bank = GameMode::bankOf(movement.getOrientation(player));
        return held;
    };
    // Brings the ship back to rest and level before the held turn.
    turnOf(0.0f, 0.0f, Steering::POINTER);
    const Held banked = hold(1.0f, Steering::POINTER, 40);
    EXPECT_NEAR(banked.bank.angle, -GameMode::kMaxBank, 0.15f) << "banked into the turn, right wing down";
    // The bank angle alone would also fit a ship that rolled right round and came back to it; the
    // sum of the roll rules that out.
    EXPECT_LT(std::fabs(banked.rolled), 1.3f * GameMode::kMaxBank) << "and no further";
    const glm::vec3 nose = movement.getOrientation(player) * glm::vec3(0, 0, -1);
    EXPECT_LT(std::fabs(nose.y), 0.15f) << "the turn keeps the nose on the horizon";
    // Carries on from the banked ship without a reset, so the levelling is the mode's work.
    EXPECT_NEAR(hold(0.0f, Steering::POINTER, 40).bank.angle, 0.0f, 0.05f) << "level again";
    turnOf(0.0f, 0.0f, Steering::STICK);
    EXPECT_LT(hold(1.0f, Steering::STICK, 40).rolled, -2.0f * GameMode::kMaxBank) << "the stick rolls on";
}

TEST_F(GameModeTest, TheThrottleChangesOnlyWhenTheStateSaysSo) {
    startLevelGame();
    LevelScene* scene = play("ss_flamy_battle_1");
    ASSERT_NE(scene, nullptr);
    SteeringMode mode(scene->getMission(), scene, scene->getPlayer());
    PlayerAccelerationController& boost =
        *grelt::svc().world()->getProcessor<PlayerComponentProcessor>().getAccelerationController();
    // The flag tells whether the number after it counts. 40 is a percentage and becomes 0.4; the
    // 90 below comes without the flag and is ignored.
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
    // Health and goods are taken off the ship at once. Its mesh, movement and body are checked
    // only after the explosion, when they must be hidden or gone.
    mode->playerDestroy();
    EXPECT_TRUE(logged("event SimpleEvent 37"));
    EXPECT_FALSE(scene->getUi()->controlsEnabled);
    EXPECT_FALSE(world.getProcessor<HealthComponentProcessor>().has(player));
    EXPECT_FALSE(world.getProcessor<GoodsComponentProcessor>().has(player));
    // A second of burning, then the explosion; the ship stays, hidden.
    EXPECT_TRUE(logged("visuals START_DYING " + std::to_string(player.getID())));
    frames(3);
    EXPECT_TRUE(world.staticMesh<grelt::StaticMeshComponentProcessor>().isVisible(player)) << "still burning";
    // Starts at three because of the frames already run above; the limit of 200 ends the wait if
    // no explosion comes.
    int burning = 3;
    while (!logged("visuals-done EXPLODE") && burning < 200) {
        frame();
        ++burning;
    }
    // The burning has to last one second, to within two frames.
    EXPECT_NEAR(static_cast<double>(burning) * kFrameMicros / 1e6, 1.0, 2.0 * kFrameMicros / 1e6);
    EXPECT_TRUE(logged("scale=2 ")) << "an explosion of scale 2";
    // The entity itself outlives the explosion; only its parts are removed.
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
    // The test above finds the movement component gone after the explosion. Here it must still be
    // there, since the step that removes it went with the mode.
    frames(30);  // past the second of burning
    EXPECT_TRUE(grelt::svc().world()->getProcessor<ShipMovementComponentProcessor>().has(player))
        << "the deleted mode's later steps did not run";
}

} // namespace
} // namespace zorva::test
