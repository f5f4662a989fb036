/*
 * Drives the application delegate the way the platform shell does: start, activity changes, sensor
 * and audio hooks, end. The delegate is one instance for the whole process, so every test that
 * starts a game also ends it, and a later test can rely on finding no controller. While a game
 * runs, the global services are those of its root; after the end they are empty. The reminder's
 * delay is a plain function of the time and is tested without a game.
 */
#include "game/flow/Zorva3dAppDelegate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>
#include <ctime>

#include <gtest/gtest.h>

#include "engine/core/JsonUtils.h"
#include "engine/core/Random.h"
#include "engine/world/World.h"
#include "game/ai/AIDumbShip.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/GameWorlds.h"
#include "game/flow/GameRoot.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/IAIAgentBehaviour.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/app/GameSounds.h"
#include "game/online/Accelerometer.h"
#include "fmod/StudioSystem.h"
#include "fmod/System.h"
#include "tests/game/flow/GameFlowFixture.h"

namespace zorva::test {
namespace {

// The reminder's delay for a local time of day, with the time zone fixed.
long long delayFrom(int hour, int minute) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 10;
    local.tm_hour = hour;
    local.tm_min = minute;
    // A negative value lets mktime work out daylight saving itself; the result depends on the TZ
    // set by the caller.
    local.tm_isdst = -1;
    return dailyNotificationDelay(std::mktime(&local));
}

TEST(Zorva3dAppDelegateTest, TheDailyReminderComesTomorrowBetween1005And2005) {
    const char* previous = std::getenv("TZ");
    // Copied, because the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        int hour, minute;
        int wantHour, wantMinute;  // tomorrow
    };
    // The hour is kept within 10 to 20 and the minute is always 5: 23:40 becomes 20:05, 7:15
    // becomes 10:05, and 14:30 keeps its hour.
    const Case cases[] = {{23, 40, 20, 5}, {7, 15, 10, 5}, {14, 30, 14, 5}, {10, 59, 10, 5}, {20, 0, 20, 5}};
    for (const Case& c : cases) {
        // For 23:40 this is 86400 - 3 * 3600 - 35 * 60 = 73500 seconds, which is 20 hours and 25
        // minutes. The differences may be negative, the sum is not.
        const long long want = 24 * 3600 + (c.wantHour - c.hour) * 3600 + (c.wantMinute - c.minute) * 60;
        EXPECT_EQ(delayFrom(c.hour, c.minute), want) << c.hour << ":" << c.minute;
    }
    // The environment belongs to the whole process, so later tests must get it back as it was; a
    // variable that was unset is removed again, not left empty.
    if (previous != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(Zorva3dAppDelegateTest, WithoutAControllerActivityChangesDoNothing) {
    Zorva3dAppDelegate& delegate = Zorva3dAppDelegate::instance();
    // Holds only if no earlier test in this process left a game running.
    ASSERT_EQ(delegate.controller(), nullptr);
    delegate.onAppWillResignActive();
    delegate.onAppDidEnterBackground();
    delegate.onAppDidBecomeActive();
    delegate.onBackButton(true);
    delegate.onRenderRecreated();
    // Ending without a start has to be harmless too, and the start parameters below are available
    // without a game.
    delegate.onAppEnded();
    EXPECT_EQ(delegate.controller(), nullptr);
    EXPECT_EQ(delegate.root(), nullptr);
    const grelt::EngineInitParams params = delegate.getInitParams();
    EXPECT_EQ(params.windowWidth, 1920);
    EXPECT_EQ(params.windowHeight, 1080);
    EXPECT_EQ(params.physicsConfigPath, "data/configs/physics.json");
}

// What the shell starts is the whole game: the delegate's start builds the
// root with the gameplay and the in-level visuals in it, and its end takes
// everything down again.
using Zorva3dAppDelegateStartTest = GameFlowTest;

TEST_F(Zorva3dAppDelegateStartTest, TheStartedGameHasItsGameplayAndVisualsAndTheEndLeavesNothing) {
    Zorva3dAppDelegate& delegate = Zorva3dAppDelegate::instance();
    ASSERT_TRUE(delegate.onAppStarted()) << delegate.failure();
    ASSERT_NE(delegate.root(), nullptr);
    ASSERT_NE(delegate.controller(), nullptr);
    // Compares addresses: the global accessor must lead to the root's own object, not to a copy.
    EXPECT_EQ(&services(), &delegate.root()->services());
    EXPECT_NE(services().eventBus, nullptr);
    EXPECT_NE(services().nativeTypes->find(grelt::Id("BombController")), nullptr);
    // The processors checked below live in a level's world, which has to exist before world() is
    // used.
    createLevelWorld();
    EXPECT_NE(world().findProcessor<HealthComponentProcessor>(), nullptr);
    EXPECT_TRUE(world().getProcessor<VisualComponentProcessor>().presentation().laserBeams);

    delegate.onAppEnded();
    EXPECT_EQ(delegate.controller(), nullptr);
    EXPECT_EQ(delegate.root(), nullptr);
    // The accessor still works after the end, but its entries no longer point into the destroyed
    // root.
    EXPECT_EQ(services().eventBus, nullptr);
    EXPECT_EQ(services().nativeTypes, nullptr);
}

TEST_F(Zorva3dAppDelegateStartTest, StartUpRegistersTheAiBehavioursByName) {
    Zorva3dAppDelegate& delegate = Zorva3dAppDelegate::instance();
    ASSERT_TRUE(delegate.onAppStarted()) << delegate.failure();
    const auto fighter = IAIAgentBehaviour::create(grelt::JsonUtils::fromString(R"({"behaviour": "AIDumbShip"})"));
    // The cast matters: a behaviour registered under the wrong name would also be non-null.
    EXPECT_NE(dynamic_cast<AIDumbShip*>(fighter.get()), nullptr);
    delegate.onAppEnded();
    EXPECT_EQ(delegate.controller(), nullptr);
}

// The shell's hooks: whether there is an accelerometer is told before the
// game starts and kept for it; samples reach the game's filter; an audio
// interruption suspends the game's mixer and its end resumes it. Without a
// game they change nothing.
TEST_F(Zorva3dAppDelegateStartTest, TheShellsHooksReachTheAccelerometerAndTheMixer) {
    // Both calls come before any game exists and must leave no trace in the one started below.
    onAudioInterruptionBegan();
    onAccelerometerSample(0.0f, 0.0f, -1.0f);
    setAccelerometerAvailable(true);
    Zorva3dAppDelegate& delegate = Zorva3dAppDelegate::instance();
    ASSERT_TRUE(delegate.onAppStarted()) << delegate.failure();
    Accelerometer* accelerometer = services().accelerometer;
    ASSERT_NE(accelerometer, nullptr);
    EXPECT_TRUE(accelerometer->isAvailable());
    EXPECT_EQ(accelerometer->getFilteredAcceleration(), glm::vec3(0.0f)) << "no game heard the early sample";
    onAccelerometerSample(0.0f, 0.0f, -1.0f);
    EXPECT_EQ(accelerometer->getRawSample(), glm::vec3(0.0f, 0.0f, -1.0f));
    // One sample moves the filter from 0 to only -1/13, about -0.077, while the raw value above is
    // taken over at once.
    EXPECT_FLOAT_EQ(accelerometer->getFilteredAcceleration().z, -1.0f / 13.0f);
    // With a game running the change reaches its accelerometer directly, without a restart.
    setAccelerometerAvailable(false);
    EXPECT_FALSE(accelerometer->isAvailable());

    // The menu's music plays into the null output, mixed on demand.
    FMOD::System* core = nullptr;
    ASSERT_EQ(delegate.controller()->getSounds()->getStudioSystem()->getCoreSystem(&core), FMOD_OK);
    // Advances the game by one frame, then pulls 4800 stereo frames, two floats each, and returns
    // the highest absolute sample. Exactly 0 therefore means complete silence.
    const auto loudness = [this, core] {
        frame();
        std::vector<float> block(4800 * 2);
        EXPECT_EQ(core->mixOutput(block.data(), 4800), FMOD_OK);
        float peak = 0.0f;
        for (float sample : block) peak = std::max(peak, std::abs(sample));
        return peak;
    };
    // The first block is thrown away to give the music a frame to start. The assertion after it
    // makes sure there is sound to interrupt; otherwise the silence below would prove nothing.
    loudness();
    ASSERT_GT(loudness(), 0.0f);
    onAudioInterruptionBegan();
    EXPECT_EQ(loudness(), 0.0f);
    onAudioInterruptionEnded();
    EXPECT_GT(loudness(), 0.0f);
    delegate.onAppEnded();
}

// A recorded run (fixed frame time) deals every mission the same random
// draws, whatever was drawn before it; a run on the real clock does not.
TEST_F(Zorva3dAppDelegateStartTest, ARecordedRunStartsEveryMissionFromTheSameDraws) {
    Zorva3dAppDelegate& delegate = Zorva3dAppDelegate::instance();
    // Publishes the start of a mission and returns the next eight values of the global generator,
    // so two equal lists mean that the event put it back to the same state.
    const auto drawsAfterAMissionStarts = [] {
        publish(events::MissionStarted{});
        std::vector<int> draws;
        for (int i = 0; i < 8; ++i) draws.push_back(grelt::utils::rand());
        return draws;
    };
    // Set before the start, so that the game runs with a fixed frame time from its beginning.
    delegate.setFixedFrameTime(1.0f / 30.0f);
    ASSERT_TRUE(delegate.onAppStarted()) << delegate.failure();
    const std::vector<int> first = drawsAfterAMissionStarts();
    // Moves the generator on by five more draws; without a new seed at the mission's start the
    // second list could not match the first.
    for (int i = 0; i < 5; ++i) grelt::utils::rand();
    EXPECT_EQ(drawsAfterAMissionStarts(), first);
    delegate.onAppEnded();

    // Zero selects the real clock. The delegate outlives the game, so the fixed time would
    // otherwise stay in force for this second run and for later tests.
    delegate.setFixedFrameTime(0.0f);
    ASSERT_TRUE(delegate.onAppStarted()) << delegate.failure();
    const std::vector<int> live = drawsAfterAMissionStarts();
    EXPECT_NE(drawsAfterAMissionStarts(), live);
    delegate.onAppEnded();
}

} // namespace
} // namespace zorva::test
