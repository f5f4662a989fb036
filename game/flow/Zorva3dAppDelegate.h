#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include <json/value.h>

#include "engine/controller/AppDelegate.h"
#include "game/app/EventBus.h"

namespace zorva {

class EventLog;
class GameController;
class GameRoot;

// The game as the engine's application: owns the game's root and the one game
// controller from start-up to termination, saves and pauses through it when
// the application leaves the foreground, schedules the daily reminder and
// suspends the engine in the background.
class Zorva3dAppDelegate final : public grelt::AppDelegate {
public:
    static Zorva3dAppDelegate& instance();
    ~Zorva3dAppDelegate() override;

    grelt::EngineInitParams getInitParams() override;
    // Brings the game up. A start-up the game cannot go on from (a missing
    // settings file) shuts the controller down again, keeps the reason in
    // failure() and answers false; the saved game is not touched.
    bool onAppStarted() override;
    void onAppEnded() override;
    void onAppWillResignActive() override;
    void onAppDidEnterBackground() override;
    void onAppWillEnterForeground() override {}
    void onAppDidBecomeActive() override;
    void onRenderDestroyed() override;
    void onRenderRecreated() override;
    void onBackButton(bool pressed) override;
    // Outside a level: the level's desktop scheme has the keys to itself.
    bool keysDriveGui() const override;

    void scheduleDailyNotification();

    // What the platform shell tells the game between frames: the sound
    // output was interrupted or is back (the mixer is suspended or resumed
    // while the game runs); whether the device has an accelerometer (told
    // before start-up too, and kept for the game) and each of its samples.
    void audioInterruptionBegan();
    void audioInterruptionEnded();
    void setAccelerometerAvailable(bool available);
    void accelerometerSample(float x, float y, float z);

    GameController* controller() const { return m_controller.get(); }
    GameRoot* root() const { return m_root.get(); }
    const std::string& failure() const { return m_failure; }

    // A recorded run: every frame lasts exactly this many seconds and the
    // engine's random generator starts from a fixed seed, again as each
    // mission starts. 0 runs on the real clock.
    void setFixedFrameTime(float seconds) { m_fixedFrameTime = seconds; }
    // A test run: start-up goes straight to the scene with this id text,
    // made without parameters (the main menu without its splash). Empty goes
    // the player's way, through the splash.
    void setStartScene(std::string sceneId) { m_startScene = std::move(sceneId); }

    // The shell's mission runner, set before start-up: start-up plays the
    // mission (with its extra parameters) instead of going to the menu; the
    // extra script runs after the boot script; the event log is written for
    // the whole run (the caller keeps it).
    void setStartMission(std::string missionId, Json::Value extraParameters);
    void setExtraScript(std::string path) { m_extraScript = std::move(path); }
    void setEventLog(EventLog* log) { m_eventLog = log; }
    // What a run adds to the game it starts (the shell's test tools): called
    // once the controller is up, and again before it goes at shutdown.
    void setRunHooks(std::function<void(GameController&)> started, std::function<void()> stopping) {
        m_onStarted = std::move(started);
        m_onStopping = std::move(stopping);
    }
    // Whether start-up failed for what the command line asked (a mission the
    // game data does not have, an extra script that fails).
    bool failedOnUsage() const { return m_usageFailure; }
    // Whether the game ended the run itself for want of memory (not even the
    // main menu could be shown).
    bool endedOutOfMemory() const { return m_endedOutOfMemory; }
    // Whether start-up failed for want of memory.
    bool failedOutOfMemory() const { return m_startOutOfMemory; }
    // The scene shown now (the hash of its id text, 0 while none is) and how
    // many have shown since start-up.
    std::uint32_t shownScene() const;
    std::uint64_t scenesShown() const;

private:
    Zorva3dAppDelegate() = default;
    // The controller first, then the root it runs over.
    void stopGame();

    std::unique_ptr<GameRoot> m_root;
    std::unique_ptr<GameController> m_controller;
    std::string m_failure;
    float m_fixedFrameTime = 0.0f;
    bool m_accelerometerAvailable = false;
    std::string m_startScene;
    std::string m_startMission;
    Json::Value m_startParameters;
    std::string m_extraScript;
    EventLog* m_eventLog = nullptr;
    EventBus::Subscription m_missionSeed;
    bool m_usageFailure = false;
    bool m_endedOutOfMemory = false;
    bool m_startOutOfMemory = false;
    std::function<void(GameController&)> m_onStarted;
    std::function<void()> m_onStopping;
};

// The shell's hooks into the game, through the one delegate.
void onAudioInterruptionBegan();
void onAudioInterruptionEnded();
// x, y, z in g along the device's axes.
void onAccelerometerSample(float x, float y, float z);
void setAccelerometerAvailable(bool available);

// Seconds from `now` to the daily reminder: the same time tomorrow, local
// time, moved into the day (10:05 at the earliest, 20:05 at the latest) and
// to five past the hour.
long long dailyNotificationDelay(std::time_t now);

} // namespace zorva
