/*
 * Connects the application's life cycle to the game: it builds the shared root and the controller
 * at start, passes on pauses, render loss, Back, audio interruptions and accelerometer samples,
 * and saves and takes everything down at the end. Settings given beforehand are kept in members
 * and applied at start. The controller works on the root's services, so it is created after the
 * root and destroyed before it. Handlers check for the controller or root first, because calls can
 * come while no game is running. A fixed frame time marks a recorded run, whose random numbers are
 * seeded alike each time.
 */
#include "game/flow/Zorva3dAppDelegate.h"

#include <exception>
#include <new>

#include "engine/controller/EngineController.h"
#include "engine/core/InputManager.h"
#include "engine/core/Random.h"
#include "engine/platform/Platform.h"
#include "game/app/GameSounds.h"
#include "game/app/EventLog.h"
#include "game/app/Events.h"
#include "game/app/GlobalIds.h"
#include "game/flow/GameController.h"
#include "game/flow/GameRoot.h"
#include "game/online/Accelerometer.h"
#include "game/scenes/GameScene.h"
#include "game/state/GameState.h"
#include "tb/TBCore.h"
#include "tb/TBLanguage.h"
#include "tb/TBWidget.h"

namespace zorva {

namespace {

constexpr std::int32_t kDailyNotification = 0;
constexpr std::int32_t kSecondNotification = 1;
constexpr std::time_t kDaySeconds = 24 * 60 * 60;
// Where a recorded run's random draws start.
constexpr std::uint32_t kRecordedSeed = 5489;

void cancelNotifications() {
    grelt::platform::cancelLocalNotification(kDailyNotification);
    grelt::platform::cancelLocalNotification(kSecondNotification);
}

} // namespace

Zorva3dAppDelegate& Zorva3dAppDelegate::instance() {
    // Made at the first call and destroyed at program exit, where the destructor still stops a
    // game left running.
    static Zorva3dAppDelegate delegate;
    return delegate;
}

Zorva3dAppDelegate::~Zorva3dAppDelegate() { stopGame(); }

// The order is fixed: the stopping callback runs while the controller still exists, the mission
// subscription goes before the controller whose event bus it is on, and the log is taken from the
// root before the root goes. Each step copes with what is already gone, so it may be called
// repeatedly.
void Zorva3dAppDelegate::stopGame() {
    if (m_controller != nullptr && m_onStopping) m_onStopping();
    m_missionSeed = {};
    m_controller.reset();
    if (m_root != nullptr) m_root->setEventLog(nullptr);
    m_root.reset();
}

void Zorva3dAppDelegate::setStartMission(std::string missionId, Json::Value extraParameters) {
    // Only stored here; it reaches a controller at the next onAppStarted, and an empty id there
    // means no start mission is set.
    m_startMission = std::move(missionId);
    m_startParameters = std::move(extraParameters);
}

// 0 stands for no game running as well as for no scene shown yet.
std::uint32_t Zorva3dAppDelegate::shownScene() const {
    return m_controller != nullptr && !m_controller->getShownScene().empty() ? m_controller->getShownScene().getId()
                                                                              : 0;
}

std::uint64_t Zorva3dAppDelegate::scenesShown() const {
    return m_controller != nullptr ? m_controller->getScenesShown() : 0;
}

grelt::EngineInitParams Zorva3dAppDelegate::getInitParams() {
    grelt::EngineInitParams params;
    params.windowWidth = 1920;
    params.windowHeight = 1080;
    params.secondOption = true;
    params.physicsConfigPath = "data/configs/physics.json";
    return params;
}

bool Zorva3dAppDelegate::onAppStarted() {
    m_failure.clear();
    m_usageFailure = false;
    m_startOutOfMemory = false;
    // Focus frames only help someone steering with a pad.
    tb::TBWidget::SetFocusDisplayPredicate([] {
        // The predicate stays installed in the widget class after the game ends, so it must ask
        // whether the engine is up before using the input manager.
        return grelt::svc().isInitialized() && grelt::svc().inputManager().hasControllers();
    });
    if (m_fixedFrameTime > 0.0f) {
        grelt::svc().timer().setFixedFrameTime(m_fixedFrameTime);
    }
    // Any earlier game is taken down completely before the new root is built.
    stopGame();
    try {
        m_root = std::make_unique<GameRoot>();
        if (Accelerometer* accelerometer = m_root->services().accelerometer) {
            accelerometer->setAvailable(m_accelerometerAvailable);
        }
        // Attached before the controller is made, so the log is in place for the whole of the
        // controller's start-up.
        m_root->setEventLog(m_eventLog);
        if (m_eventLog != nullptr) m_eventLog->startClock();
        m_controller = std::make_unique<GameController>(m_root->services(), m_root->scenes());
        // The start mission, extra script and start scene are handed over between construction and
        // initialize.
        if (!m_startMission.empty()) m_controller->setStartMission(m_startMission, m_startParameters);
        m_controller->setExtraScript(m_extraScript);
        if (!m_startScene.empty()) m_controller->setStartScene(m_startScene);
        if (m_fixedFrameTime > 0.0f) {
            // Every mission of a recorded run starts from the same draws, so
            // a mission plays alike whatever came before it in the run.
            m_missionSeed = m_controller->getEventBus()->subscribe<events::MissionStarted>(
                [](const events::MissionStarted&) { grelt::utils::srand(kRecordedSeed); });
        }
        m_controller->initialize();
        if (m_fixedFrameTime > 0.0f) {
            grelt::utils::srand(kRecordedSeed);  // start-up reseeds from the clock
        }
        // Inside the try block, so an exception from the callback counts as a failed start and
        // takes the game down again.
        if (m_onStarted) m_onStarted(*m_controller);
    } catch (const std::exception& e) {
        // A cast to the exact type tells a usage error from other failures; the pointer form gives
        // null instead of throwing.
        m_usageFailure = dynamic_cast<const GameController::UsageError*>(&e) != nullptr;
        // Out of memory before the first scene: nothing was saved, and the
        // saved game was read (never set aside) or not reached.
        m_startOutOfMemory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
        try {
            // Copying the message allocates, so it can run out of memory itself; the handler below
            // then records just that, with an empty text.
            m_failure = m_startOutOfMemory ? "out of memory" : e.what();
        } catch (const std::bad_alloc&) {
            m_failure.clear();
            m_startOutOfMemory = true;
        }
        try {
            // Still null when the root or the controller's own constructor threw; in that case
            // only stopGame has work to do.
            if (m_controller != nullptr) {
                m_controller->shutdown();
            }
            stopGame();
        } catch (const std::bad_alloc&) {
            // What could not be taken down goes with the process.
        }
        return false;
    }
    // Pending reminders are dropped only after a successful start, as the player is now in the
    // game.
    cancelNotifications();
    return true;
}

void Zorva3dAppDelegate::onAppEnded() {
    // Nothing to end after a failed start, or when the run was ended before.
    if (m_controller == nullptr) {
        return;
    }
    m_endedOutOfMemory = m_controller->endedOutOfMemory();
    // Whatever ends the run (the window, a signal, the frame limit), what
    // the scene up holds of the player's goes into the last save. Out of
    // memory there, the state as it stands is saved. A game that never
    // finished starting has nothing of the player's to add: nothing more is
    // saved. The controller's last word on memory comes after the save,
    // which it tells of.
    if (!m_controller->endedAtStart()) {
        try {
            if (GameScene* scene = m_controller->getScene()) scene->onRunEnding();
        } catch (const std::bad_alloc&) {
        }
        // Comes after the scene has handed over its part and before shutdown, while the controller
        // still has its state.
        m_controller->saveGame();
    }
    m_controller->shutdown();
    stopGame();
}

void Zorva3dAppDelegate::onAppWillResignActive() {
    if (m_controller != nullptr) m_controller->onAppWillResignActive();
}

void Zorva3dAppDelegate::onAppDidEnterBackground() {
    if (m_controller == nullptr) return;
    try {
        // Done before the engine is suspended.
        scheduleDailyNotification();
    } catch (const std::bad_alloc&) {
        // No reminder this time; the game out of sight is suspended all the
        // same, rather than running on unseen.
    }
    grelt::svc().suspend();
}

void Zorva3dAppDelegate::onAppDidBecomeActive() {
    if (m_controller == nullptr) return;
    // The reverse of going to the background: the engine runs again before the controller is told.
    grelt::svc().resume();
    m_controller->onAppDidBecomeActive();
}

void Zorva3dAppDelegate::onRenderDestroyed() {
    if (m_controller != nullptr) m_controller->onRenderDestroyed();
}

void Zorva3dAppDelegate::onRenderRecreated() {
    if (m_controller != nullptr) m_controller->onRenderRecreated();
}

bool Zorva3dAppDelegate::keysDriveGui() const {
    const GameScene* scene = m_controller != nullptr ? m_controller->getScene() : nullptr;
    // True with no scene as well; only a level keeps the keys from the GUI.
    return scene == nullptr || scene->getId() != LEVEL;
}

void Zorva3dAppDelegate::onBackButton(bool pressed) {
    if (m_controller != nullptr) m_controller->onBackButton(pressed);
}

void Zorva3dAppDelegate::audioInterruptionBegan() {
    // An interruption can arrive during start-up or after the end, so the controller, its
    // initialization and its sounds are each checked.
    if (m_controller != nullptr && m_controller->isInitialized() && m_controller->getSounds() != nullptr) {
        m_controller->getSounds()->suspendMixer();
    }
}

void Zorva3dAppDelegate::audioInterruptionEnded() {
    if (m_controller != nullptr && m_controller->isInitialized() && m_controller->getSounds() != nullptr) {
        m_controller->getSounds()->resumeMixer();
    }
}

void Zorva3dAppDelegate::setAccelerometerAvailable(bool available) {
    // Remembered even without a game, since onAppStarted passes it to the accelerometer of each
    // new root.
    m_accelerometerAvailable = available;
    if (m_root != nullptr && m_root->services().accelerometer != nullptr) {
        m_root->services().accelerometer->setAvailable(available);
    }
}

void Zorva3dAppDelegate::accelerometerSample(float x, float y, float z) {
    if (m_root != nullptr && m_root->services().accelerometer != nullptr) {
        m_root->services().accelerometer->onAccelerometerData(x, y, z);
    }
}

// This and the next three free functions let callers without a delegate at hand reach the single
// instance.
void onAudioInterruptionBegan() { Zorva3dAppDelegate::instance().audioInterruptionBegan(); }

void onAudioInterruptionEnded() { Zorva3dAppDelegate::instance().audioInterruptionEnded(); }

void onAccelerometerSample(float x, float y, float z) { Zorva3dAppDelegate::instance().accelerometerSample(x, y, z); }

void setAccelerometerAvailable(bool available) { Zorva3dAppDelegate::instance().setAccelerometerAvailable(available); }

void Zorva3dAppDelegate::scheduleDailyNotification() {
    // Cancelling first keeps repeated trips to the background from piling up reminders, and
    // removes an older one when the player has since turned them off.
    cancelNotifications();
    if (m_controller == nullptr || m_controller->getGameState() == nullptr ||
        !m_controller->getGameState()->m_sendNotifications) {
        return;
    }
    // Without a language table the key itself is shown.
    const char* text = tb::g_tb_lng != nullptr ? tb::g_tb_lng->GetString(tb::TBID("local_notification_every_day"))
                                               : "local_notification_every_day";
    const std::time_t now = std::time(nullptr);
    grelt::platform::scheduleLocalNotification(kDailyNotification, text,
                                               static_cast<double>(dailyNotificationDelay(now)));
}

// Gives the seconds until five past the hour one day on, with the hour held between 10 and 20
// local time. Without a clock change, 08:30 leads to 10:05 the next day, 92100 seconds; 14:40
// leads to 14:05, 84300 seconds; 23:00 leads to 20:05, 75900 seconds.
long long dailyNotificationDelay(std::time_t now) {
    const std::time_t tomorrow = now + kDaySeconds;
    std::tm local{};
    localtime_r(&tomorrow, &local);
    if (local.tm_hour <= 10) {
        local.tm_hour = 10;
    } else if (local.tm_hour >= 20) {
        local.tm_hour = 20;
    }
    local.tm_min = 5;
    // Lets mktime work out whether daylight saving applies at the adjusted time, instead of
    // trusting the flag from before the hour was changed.
    local.tm_isdst = -1;
    return static_cast<long long>(std::mktime(&local) - now);
}

} // namespace zorva
