/*
 * Steps a world with a player ship and checks how the camera follows it, widens its view in a
 * boost and shakes. The tests publish game events; the camera hears them, keeps one shaker for
 * each channel and moves when the harness steps a frame. Following and turning use game time, so
 * the timer's Game scale serves to make frames of zero or of 0.4 s. Expected values are worked out
 * from the easing formulas, and two small pictures check the whole view.
 */
#include "game/visuals/PlayerShipCamera.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <memory>

#include <json/value.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/controller/EngineController.h"
#include "engine/core/TimeManager.h"
#include "engine/core/Timer.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/state/GameState.h"
#include "game/visuals/LevelPresentation.h"
#include "tests/support/GameplayHarness.h"
#include "tests/support/GoldenImage.h"

namespace zorva {
namespace {

// The ship looks along negative z, so this is 9 units behind it and 2.5 above. The ship endurance
// has the same offset, as a later test shows.
const glm::vec3 kOffset(0.0f, 2.5f, 9.0f);

class PlayerCameraTest : public ::testing::Test {
protected:
    PlayerCameraTest() {
        ship = harness.spawn(R"({"components": [{"type": "scenegraph", "data": {"name": "ship"}}]})");
        camera = std::make_shared<PlayerShipCamera>(harness.world(), ship, kOffset);
    }
    // The timer is a global service. A test that changed the game time scale would otherwise pass
    // it on to the next one.
    ~PlayerCameraTest() override { grelt::svc().timer().setTimeScale(grelt::Timer::Channel::Game, 1.0f); }

    grelt::SceneGraphComponentProcessor& graph() { return harness.world().sceneGraph(); }
    void boost(bool on) { publish(events::AccelerationEnabled{on, on ? 1.0f : 0.0f}); }
    void hit() { publish(events::EntityDamageApplied{ship, grelt::Entity(), 0.5f, 1.0f}); }
    void shot() { publish(events::WeaponShot{ship, glm::vec3(0.0f)}); }
    // The destroyed entity is left empty: the camera's shake depends on the place of the
    // explosion.
    void shipExplodes(const glm::vec3& at) { publish(events::NpcShipWillBeDestroyed{grelt::Entity(), at, false}); }
    // Frames until the channel is idle.
    int framesShaking(PlayerShipCamera::Channel channel) {
        int frames = 0;
        // The limit of 100 frames stops the loop if a shake never ends. A caller that gets 100 has
        // seen no end.
        while (camera->isShaking(channel) && frames < 100) {
            harness.step();
            ++frames;
        }
        return frames;
    }

    // The order matters: members are destroyed from the last to the first, so the camera goes
    // while the world it was built with still exists.
    test::GameplayHarness harness;
    grelt::Entity ship;
    std::shared_ptr<PlayerShipCamera> camera;
};

TEST_F(PlayerCameraTest, ItEasesTowardsItsPlaceBehindTheShipAndLooksAlongItsHeading) {
    harness.step();
    // dt / (dt + 0.04) of the way in one frame of 1/30 s.
    const float share = (1.0f / 30.0f) / (1.0f / 30.0f + 0.04f);
    EXPECT_NEAR(glm::distance(camera->getPosition(), kOffset * share), 0.0f, 1e-4f);
    harness.step(60);
    EXPECT_NEAR(glm::distance(camera->getPosition(), kOffset), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::dot(camera->getDir(), glm::vec3(0.0f, 0.0f, -1.0f)), 1.0f, 1e-5f);

    graph().setScale(ship, 2.0f);
    graph().setPosition(ship, glm::vec3(10.0f, 0.0f, 0.0f));
    // With the ship doubled in size at x = 10 the place to reach is (10, 5, 18).
    harness.step(60);
    EXPECT_NEAR(glm::distance(camera->getPosition(), glm::vec3(10.0f, 0.0f, 0.0f) + 2.0f * kOffset), 0.0f, 1e-3f)
        << "the ship's scale applies to the offset";
}

TEST(PlayerCameraFollowTest, TheCameraTrailsTheShipAlikeAtEveryFrameTime) {
    // The share of the way a tuned frame of 1/30 s covers, dt / (dt + 0.04),
    // compounded over 0.2 s, in frames of any length.
    const float tuned = (1.0f / 30.0f) / (1.0f / 30.0f + 0.04f);
    const float covered = 1.0f - std::pow(1.0f - tuned, 6.0f);
    for (const float frame : {1.0f / 30.0f, 1.0f / 45.0f, 1.0f / 60.0f, 1.0f / 90.0f}) {
        SCOPED_TRACE(frame);
        test::GameplayHarness::Options options;
        options.frameSeconds = frame;
        test::GameplayHarness harness(options);
        const grelt::Entity ship = harness.spawn(R"({"components": [{"type": "scenegraph", "data": {"name": "ship"}}]})");
        const auto camera = std::make_shared<PlayerShipCamera>(harness.world(), ship, kOffset);
        // 0.2 s are 6, 9, 12 and 18 frames at the four rates. Rounding guards against a quotient
        // just below the whole number.
        harness.step(static_cast<int>(std::lround(0.2f / frame)));
        EXPECT_NEAR(glm::distance(camera->getPosition(), kOffset * covered), 0.0f, 2e-3f);
    }
}

TEST_F(PlayerCameraTest, AtAFrameTimeOfZeroItKeepsItsPlaceAndRollButSnapsToTheHeading) {
    // Lets the camera settle first, so that any later movement is caused by the turned ship.
    harness.step(30);
    const glm::vec3 place = camera->getPosition();
    const glm::vec3 up = camera->getUp();
    graph().rotateYaw(ship, 60.0f);
    graph().rotateRoll(ship, 40.0f);
    // Frames still run, but each one has a game time of zero.
    grelt::svc().timer().setTimeScale(grelt::Timer::Channel::Game, 0.0f);
    harness.step();
    EXPECT_EQ(camera->getPosition(), place);
    const glm::vec3 heading = graph().getWorldDirection(ship);
    EXPECT_NEAR(glm::dot(camera->getDir(), heading), 1.0f, 1e-5f);
    // The old up, only made square to the new heading: no turn towards the
    // ship's roll.
    const glm::vec3 kept = glm::normalize(up - glm::dot(up, heading) * heading);
    EXPECT_NEAR(glm::dot(camera->getUp(), kept), 1.0f, 1e-5f) << "the roll does not move";
    // Shows that the check above means something: the ship's own up is clearly elsewhere.
    EXPECT_LT(glm::dot(camera->getUp(), graph().getWorldUp(ship)), 0.99f);
    // In a flyby the direction is eased as well, so with no time passing even the heading stays as
    // it is.
    camera->setFlybyMode(true);
    const glm::quat flyby = camera->getOrientation();
    harness.step();
    // A quaternion and its negative are the same rotation, hence the absolute value.
    EXPECT_NEAR(std::abs(glm::dot(camera->getOrientation(), flyby)), 1.0f, 1e-6f) << "a flyby stays put";
}

TEST_F(PlayerCameraTest, TheRollFollowsTheShipsWithALagThatALongFrameCannotOvershoot) {
    harness.step(30);
    graph().rotateRoll(ship, 50.0f);
    harness.step();
    const float lagging = glm::dot(camera->getUp(), graph().getWorldUp(ship));
    EXPECT_LT(lagging, 0.999f);
    harness.step(60);
    EXPECT_NEAR(glm::dot(camera->getUp(), graph().getWorldUp(ship)), 1.0f, 1e-4f);

    // A frame of 0.4 s (3 x dt above 1): the roll closes at its rate a
    // second, the share of the way that rate covers in the frame, and
    // never past the ship's; so does a flyby's turn at its own rate.
    const auto degreesBetween = [](const glm::vec3& a, const glm::vec3& b) {
        // Rounding can push the dot product of two equal directions just above 1, where acos gives
        // no number; the clamp prevents that. The factor turns radians into degrees.
        return std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f)) * 57.29578f;
    };
    graph().rotateRoll(ship, 50.0f);
    // 12 * 1/30 s makes each frame 0.4 s of game time.
    grelt::svc().timer().setTimeScale(grelt::Timer::Channel::Game, 12.0f);
    harness.step();
    // The exponential leaves 50 * exp(-1.2), about 15 degrees. A plain share of 3 * 0.4 = 1.2
    // would turn the camera 10 degrees past the ship.
    EXPECT_NEAR(degreesBetween(camera->getUp(), graph().getWorldUp(ship)), 50.0f * std::exp(-3.0f * 0.4f), 0.5f);
    harness.step(10);
    EXPECT_NEAR(glm::dot(camera->getUp(), graph().getWorldUp(ship)), 1.0f, 1e-4f);
    camera->setFlybyMode(true);
    graph().rotateYaw(ship, 70.0f);
    harness.step();
    // A flyby eases its direction where the normal mode snaps to it: of 70 degrees, 70 *
    // exp(-2.2), about 7.8, are left.
    EXPECT_NEAR(degreesBetween(camera->getDir(), graph().getWorldDirection(ship)), 70.0f * std::exp(-5.5f * 0.4f),
                0.5f);
}

TEST_F(PlayerCameraTest, ABoostWidensTheViewWithAnOvershootAndItsEndEasesItBack) {
    boost(true);
    harness.step(10);  // a third of a second
    // The view goes from 60 to 80 degrees in 18 frames, 0.6 s, and passes its goal on the way;
    // after 10 of them it is about 2 degrees too wide.
    EXPECT_NEAR(camera->getFov(), 82.0f, 0.1f);
    harness.step(8);
    EXPECT_NEAR(camera->getFov(), 80.0f, 0.01f);
    // Five more frames show that the widened view holds until the boost ends.
    harness.step(5);
    EXPECT_NEAR(camera->getFov(), 80.0f, 0.01f);
    boost(false);
    harness.step(9);
    // A cubic ease-in: an eighth of the way at half time.
    EXPECT_NEAR(camera->getFov(), 80.0f - 20.0f / 8.0f, 0.05f);
    harness.step(9);
    EXPECT_NEAR(camera->getFov(), 60.0f, 0.01f);
}

TEST_F(PlayerCameraTest, OnlyTheFirstRunningChannelShakesAndHidesTheOthers) {
    // Both shakes start in the same frame. The damage channel comes first, so it alone moves the
    // camera although the shot was published later.
    hit();
    shot();
    harness.step();
    EXPECT_GT(camera->shaker(PlayerShipCamera::DAMAGE).getElapsed(), 0.0f);
    EXPECT_EQ(camera->shaker(PlayerShipCamera::SHOT).getElapsed(), 0.0f) << "hidden behind the damage";
    // A damage shake lasts 0.1 s, three frames of 1/30 s, and one has been stepped already.
    EXPECT_EQ(framesShaking(PlayerShipCamera::DAMAGE), 2);
    harness.step();
    // The shot's 0.2 s are six frames. Three went by unseen and the fourth is shown, so a hidden
    // channel counts down its time but does not advance its motion.
    EXPECT_GT(camera->shaker(PlayerShipCamera::SHOT).getElapsed(), 0.0f) << "shown once the damage is over";

    // Behind an explosion a shot's 0.2 s run out unseen.
    shipExplodes(glm::vec3(0.0f, 0.0f, 44.0f));
    const float shotElapsed = camera->shaker(PlayerShipCamera::SHOT).getElapsed();
    shot();
    // Seven frames are 0.23 s, enough for the shot to run out while the explosion's 0.6 s still go
    // on.
    harness.step(7);
    EXPECT_FALSE(camera->isShaking(PlayerShipCamera::SHOT));
    EXPECT_EQ(camera->shaker(PlayerShipCamera::SHOT).getElapsed(), shotElapsed);
    EXPECT_TRUE(camera->isShaking(PlayerShipCamera::EXPLOSION));
}

TEST_F(PlayerCameraTest, AHitDuringTheDamageShakeNeitherExtendsNorRestartsIt) {
    hit();
    harness.step();
    const float remaining = camera->shaker(PlayerShipCamera::DAMAGE).remaining;
    hit();
    // A ship under steady fire would shake without end if each hit set the time back.
    EXPECT_EQ(camera->shaker(PlayerShipCamera::DAMAGE).remaining, remaining);
    EXPECT_EQ(framesShaking(PlayerShipCamera::DAMAGE), 2);
    publish(events::EntityDamageApplied{harness.world().spawn(), grelt::Entity(), 0.5f, 1.0f});
    EXPECT_FALSE(camera->isShaking(PlayerShipCamera::DAMAGE)) << "another entity's damage";
}

TEST_F(PlayerCameraTest, ASecondExplosionNearbyOnlySetsTheTimeBack) {
    struct Case {
        bool bomb;
        float distance;
        bool shakes;
    };
    // The two limits, 45 for a ship and 130 for a bomb, still count as near. They are measured
    // from the ship: once the camera has settled behind it, a point 45.5 above the ship is only
    // 43.9 from the camera, yet it must not cause a shake.
    for (const Case& c : {Case{false, 45.0f, true}, Case{false, 45.5f, false}, Case{true, 130.0f, true},
                          Case{true, 131.0f, false}}) {
        const glm::vec3 at(0.0f, c.distance, 0.0f);
        if (c.bomb) {
            publish(events::BombDetonated{grelt::Entity(), at, 10.0f, 5.0f, {}});
        } else {
            shipExplodes(at);
        }
        EXPECT_EQ(camera->isShaking(PlayerShipCamera::EXPLOSION), c.shakes) << c.bomb << " " << c.distance;
        // Lets the shake run out, so the next case starts from an idle channel.
        framesShaking(PlayerShipCamera::EXPLOSION);
    }
    shipExplodes(glm::vec3(0.0f, 0.0f, 10.0f));
    // A copy, because the second explosion works on the same shaker object and these values are
    // needed for comparison.
    const CameraShaker first = camera->shaker(PlayerShipCamera::EXPLOSION);
    // Frequency and amplitude are drawn at random when the shake starts, so just their ranges are
    // known.
    EXPECT_GE(first.getRotationFrequency(), 35.0f);
    EXPECT_LT(first.getRotationFrequency(), 45.0f);
    EXPECT_GE(first.getRotationAmplitude(), 2.7f);
    EXPECT_LT(first.getRotationAmplitude(), 3.0f);
    harness.step(9);
    const float elapsed = camera->shaker(PlayerShipCamera::EXPLOSION).getElapsed();
    shipExplodes(glm::vec3(0.0f, 0.0f, -20.0f));
    const CameraShaker& again = camera->shaker(PlayerShipCamera::EXPLOSION);
    EXPECT_EQ(again.remaining, 0.6f);
    EXPECT_EQ(again.getRotationFrequency(), first.getRotationFrequency());
    EXPECT_EQ(again.getRotationAmplitude(), first.getRotationAmplitude());
    // The elapsed time drives the motion. Kept along with frequency and amplitude, it lets the
    // shake go on without a jump.
    EXPECT_EQ(again.getElapsed(), elapsed);
    // The full 0.6 s are counted again from the second explosion, 18 frames, although half of the
    // first had passed.
    EXPECT_EQ(framesShaking(PlayerShipCamera::EXPLOSION), 18);
}

TEST_F(PlayerCameraTest, TheBoostShakeEndsOnePointOneSecondsAfterTheFirstStartWhateverFollows) {
    boost(true);
    harness.step(9);
    boost(false);
    EXPECT_FALSE(camera->isShaking(PlayerShipCamera::ACCELERATION));
    harness.step(3);
    boost(true);
    EXPECT_TRUE(camera->isShaking(PlayerShipCamera::ACCELERATION));
    const int frames = framesShaking(PlayerShipCamera::ACCELERATION);
    // The first start sets the end at 1.1 s, frame 33. The boost begun again at frame 12 therefore
    // shakes for about 21 frames instead of 33; one and a half frames of tolerance cover the
    // rounding to whole frames.
    EXPECT_NEAR(static_cast<float>(12 + frames) / 30.0f, PlayerShipCamera::kBoostShakeSeconds, 1.5f / 30.0f);
}

TEST_F(PlayerCameraTest, DisabledNothingMovesOrCountsDownButTheSettlingStepStillWorks) {
    camera->setEnabled(false);
    hit();
    boost(true);
    harness.step(10);
    EXPECT_EQ(camera->getPosition(), glm::vec3(0.0f));
    EXPECT_EQ(camera->getFov(), 60.0f);
    // The hit was taken in although the camera is disabled, but its 0.1 s have not begun to run.
    EXPECT_EQ(camera->shaker(PlayerShipCamera::DAMAGE).remaining, 0.1f);
    // Called directly, the step moves the camera even while disabled; the view angle is not part
    // of it.
    camera->updatePositionAndOrientation();
    EXPECT_GT(glm::length(camera->getPosition()), 0.0f);
    EXPECT_EQ(camera->getFov(), 60.0f);
}

TEST_F(PlayerCameraTest, WithTheShipGoneItStandsStill) {
    hit();
    // Five frames outlast the damage shake of three, so the saved turn contains no shaking.
    harness.step(5);
    const glm::vec3 place = camera->getPosition();
    const glm::quat turn = camera->getOrientation();
    harness.world().destroyWithChildren(ship);
    // An explosion at the very place where the ship was must not move the camera, as there is no
    // ship left to measure from.
    shipExplodes(glm::vec3(0.0f));
    harness.step(5);
    EXPECT_EQ(camera->getPosition(), place);
    EXPECT_EQ(camera->getOrientation(), turn);
    camera->updatePositionAndOrientation();
    EXPECT_EQ(camera->getPosition(), place);
}

TEST_F(PlayerCameraTest, GoneItLeavesItsWorldsListenersAndItsBoostTimerDoesNothing) {
    boost(true);
    PlayerShipCamera* gone = camera.get();
    // The pointer serves purely as a key for the look-up. After the reset below it must not be
    // dereferenced.
    EXPECT_TRUE(harness.world().timeManager().isListenerActive(gone));
    camera.reset();
    EXPECT_FALSE(harness.world().timeManager().isListenerActive(gone));
    harness.step(40);  // past the 1.1 s timer, which finds no camera
    // Publishes once more so that a listener left behind by the camera would be called on a
    // destroyed object.
    boost(true);
    hit();
}

TEST(PlayerCameraOffsetTest, AShipWithoutADescriptionGivesNoOffset) {
    test::GameplayHarness harness;
    GameState state;
    state.setPlayerShip(grelt::Id("no_such_ship"));
    // Copies the services in use and replaces just the game state, so the other services stay
    // available.
    GameServices table = services();
    table.gameState = &state;
    const ScopedGameServices installed(table);
    EXPECT_EQ(PlayerShipCamera(harness.world(), grelt::Entity()).getOffset(), glm::vec3(0.0f));
    // The table holds a pointer to state, so the next camera sees the new ship without the table
    // being installed again.
    state.setPlayerShip(grelt::Id("endurance"));
    EXPECT_EQ(PlayerShipCamera(harness.world(), grelt::Entity()).getOffset(), glm::vec3(0.0f, 2.5f, 9.0f));
}

// The sample player ship seen from its camera: idle, with its blue exhaust
// and small flares, and 0.6 s into a boost, its hot jet on, flares grown and
// the view widened.
TEST(PlayerCameraPictureTest, TheShipFromItsCameraIdleAndIntoABoost) {
    test::GameplayHarness::Options options;
    options.presentation = levelPresentation();
    options.viewWidth = 64;
    options.viewHeight = 48;
    options.resources = {"data/entities/ships/endurance.entity", "data/textures/vfx_atlas/ship_effects/Glow.texture"};
    test::GameplayHarness harness(options);
    GameState state;
    state.setPlayerShip(grelt::Id("endurance"));
    GameServices table = services();
    table.gameState = &state;
    const ScopedGameServices installed(table);
    const grelt::Entity ship = harness.spawnFile("data/entities/ships/endurance.entity");
    auto& players = harness.processor<PlayerComponentProcessor>();
    // The ship is made the player before its acceleration is set up, and the controller used for
    // the boost further down comes from the same processor.
    players.setPlayer(ship);
    players.initAcceleration(3.0f, 5.0f, 12.0f, 0.0f);
    harness.processor<VisualComponentProcessor>().add(ship, grelt::Id("player"), Json::Value());
    auto camera = std::make_shared<PlayerShipCamera>(harness.world(), ship, kOffset);
    harness.world().setCamera(camera);
    // One second gives the camera time to settle: after 30 frames less than a millionth of the way
    // is left.
    harness.step(30);
    grelt::test::expectMatchesGoldenPng(harness.screenshot(), 64, 48, "tests/game/visuals/goldens/player_ship_idle.png");
    players.getAccelerationController()->startAcceleration();
    // 18 frames are the 0.6 s the view needs to come to rest at 80 degrees, so the picture is not
    // taken in the overshoot.
    harness.step(18);
    EXPECT_NEAR(camera->getFov(), 80.0f, 0.01f);
    grelt::test::expectMatchesGoldenPng(harness.screenshot(), 64, 48, "tests/game/visuals/goldens/player_ship_boost.png");
    // Destroys the ship while the test's game state is still installed. Left to the harness, it
    // would go after the installed services and the state, which are destroyed first.
    harness.world().destroyWithChildren(ship);
}

} // namespace
} // namespace zorva
