#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <json/value.h>

#include "engine/core/ITimeListener.h"
#include "engine/core/Id.h"
#include "engine/core/InputManager.h"
#include "engine/core/NonCopyable.h"
#include "engine/script/ScriptCallback.h"
#include "game/app/EventBus.h"
#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/flow/LoadingController.h"
#include "game/scenes/SceneRegistry.h"
#include "game/state/SavedGame.h"
#include "game/ui/common/ControlScheme.h"
#include "tb/TBWidgetEvent.h"

namespace grelt {
class World;
}

namespace zorva {

class CloudSave;
class CloudSaveWrapper;
class GameDatabase;
class InAppPurchases;
class MissionDescription;
struct SaveMeta;
class GameScene;
class GameSounds;
class GameState;
class IAPHelpers;
class GamepadListener;
class ProgressServices;
class ServerAccessor;
class ServerTime;
struct SceneCreationParams;

namespace utils {
class ScreenFade;
}

// The game: brings every game service up in a fixed order, runs the boot
// script, loads or makes the saved game, owns the current scene and switches
// scenes behind a loading screen, saves and pauses when the application
// leaves the foreground, and routes game-pad reports to the GUI and to the
// current pad receiver. The services it makes go into the root's table it is
// given (GameRoot::services), from which they are taken out again when it
// shuts down or goes. Main thread only.
//
// It is the game's flow for the layers below it (services().flow): scene
// changes, mission launches, the pause, lifecycle listeners, the pad
// receiver and the player's game.
class GameController final : public grelt::NonCopyable, public grelt::MFiControllerListener, public GameFlow {
public:
    using LogSink = std::function<void(const std::string& line)>;

    // Start-up was asked for something the game data does not have (a
    // mission to play, an extra script that does not compile): the command
    // line's fault rather than the game's.
    class UsageError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Switches among the scenes of the registry, which outlives it.
    GameController(GameServices& table, const SceneRegistry& scenes);
    ~GameController() override;

    // Start-up; needs a started engine. Throws what the game database throws
    // for missing settings; everything else missing is told through the log
    // sink and start-up goes on.
    void initialize();
    // Says the run's last word on memory first: the one line of an end for
    // want of memory (with what became of the last save), or the lines held
    // back (tellOutOfMemory) of a game that had started. Never throws: a step
    // that runs out of memory leaves what it could not give back, and the
    // steps after it still run.
    void shutdown();

    bool saveGame(FailureNotice notice = FailureNotice::Told) override;
    // Done whole whatever memory is left: the game going out of sight is
    // saved (or has said why not) and paused, and it resumes as the window
    // comes back; a step that runs out drops its own work only.
    void onAppWillResignActive();
    void onAppDidBecomeActive();
    void setPaused(bool paused) override;
    GameHold holdGame() override { return m_holds.take(); }
    void addLifecycleListener(IAppLifecycleListener* listener) override;
    void removeLifecycleListener(IAppLifecycleListener* listener) override;
    void removeScreenFade() override;
    void resetGame() override;

    // Saved games as bytes, for the save and load window. A load replaces
    // the game only with a state the bytes decode to; other bytes change
    // nothing (false).
    bool loadGameFromBytes(const std::vector<std::uint8_t>& bytes) override;
    bool bootScriptFailed() const override { return m_bootFailed; }
    // Held with the controller's own lines on memory until the game is sure
    // to go on: a scene up, settled and a few frames without a failure.
    void tellOutOfMemory(const char* line) noexcept override;
    // The current game's record; empty when there is no game or it could not
    // be encoded.
    std::vector<std::uint8_t> serializeGame();
    void saveGameAs(const std::string& key);
    // The meta of a record, or null when the bytes are no readable save.
    std::unique_ptr<SaveMeta> readSaveMeta(const std::vector<std::uint8_t>& bytes) const;
    CloudSaveWrapper* getCloudSave() const { return m_cloudSaves.get(); }

    // Runs once, right after the next scene has appeared (the first one is
    // the main menu).
    void runWhenSceneShown(std::function<void()> task);
    // Test runs, set before initialize: start-up goes to the scene with this
    // id text, made without parameters (the main menu then opens without its
    // splash), instead of the splash and the menu. An id no scene has is a
    // usage error at start-up.
    void setStartScene(std::string sceneId) { m_startScene = std::move(sceneId); }
    // The scenes it switches among.
    const SceneRegistry& scenes() const { return m_scenes; }

    // Scene switching, to the scenes of its registry, with the music and packages their descriptions
    // give. gotoScene is dropped while a switch runs; both are put off to
    // the next engine update when asked from inside the world's update,
    // which the old scene and world must outlive. An id without a scene is
    // told through the log sink and dropped.
    void gotoScene(grelt::Id id, std::shared_ptr<SceneCreationParams> params) override;
    void gotoSceneImmediately(grelt::Id id, std::shared_ptr<SceneCreationParams> params) override;
    // The one way a mission starts: announces it (MissionStarted) and asks
    // for the "level" scene with the mission and a copy of the extra
    // parameters (an object, or null), behind the loading screen. A scene
    // change already running drops the request; the announcement has been
    // made all the same.
    void launchMission(std::shared_ptr<const MissionDescription> mission, const Json::Value& extraParameters) override;
    void cleanupScene(bool createNewWorld);
    void onStringEvent(const std::string& text);
    void applyLanguage();
    // The languages the game speaks: the code its Id is made from, its
    // language file, the font its texts are drawn with and the locale whose
    // rules break their lines. English first, the language of any other Id.
    struct Language {
        const char* code;
        const char* file;
        const char* font;
        const char* locale;
    };
    static const std::vector<Language>& languages();

    void onBackButton(bool pressed);
    void onRenderDestroyed() {}
    void onRenderRecreated();

    // The pad receiver: set by the receiver itself, cleared in its destructor.
    void setGamepadListener(GamepadListener* listener) override { m_gamepadListener = listener; }
    GamepadListener* getGamepadListener() const override { return m_gamepadListener; }

    // grelt::MFiControllerListener.
    void onControllerConnected() override;
    void onControllerDisconnected() override;
    void onButtonA(bool pressed) override;
    void onButtonX(bool pressed) override;
    void onButtonY(bool pressed) override;
    void onButtonB(bool pressed) override;
    void onPauseButton() override { pauseButton(); }
    void onDpadLeft(bool pressed) override;
    void onDpadRight(bool pressed) override;
    void onDpadUp(bool pressed) override;
    void onDpadDown(bool pressed) override;
    void onLeftShoulder(bool pressed, float value) override;
    void onRightShoulder(bool pressed, float value) override;
    void onLeftTrigger(bool pressed, float value) override;
    void onRightTrigger(bool pressed, float value) override;
    void onLeftThumbstick(float x, float y) override;
    void onRightThumbstick(float x, float y) override;
    // The pause button; whether the GUI took the Escape (always true when
    // the game handled it itself).
    bool pauseButton();

    EventBus* getEventBus() { return &m_eventBus; }
    GameDatabase* getDatabase() const { return m_database.get(); }
    // The server clock the controller keeps (the progression records read
    // it through their ProgressServices); null outside start-up and shutdown.
    ServerTime* getServerTime() const { return m_serverTime.get(); }
    GameState* getGameState() const { return m_gameState.get(); }
    // The saved game as start-up found it (whether a record had to be set aside).
    const SavedGame& getSavedGame() const { return m_savedGame; }
    GameSounds* getSounds() const { return m_sounds.get(); }
    GameScene* getScene() const { return m_scene.get(); }
    // The world the engine shows now, which the controller made for the
    // scene up (null without one).
    grelt::World* getShownWorld() const;
    utils::ScreenFade* getScreenFade() const { return m_fade.get(); }
    LoadingController* getLoadingController() const { return m_loading.get(); }
    bool isInitialized() const { return m_initialized; }
    bool isSceneActive() const { return m_sceneActive; }
    bool isSwitchingScenes() const { return m_scenesSwitching; }
    // Set when memory ran out so often that not even the main menu could be
    // shown: the game has asked to end, and the run fails.
    bool endedOutOfMemory() const { return m_endedOutOfMemory; }
    // Set when that happened before the first scene had shown and settled:
    // start-up never finished, and nothing more is saved (what start-up
    // saved on the way, a gift taken before it settled say, is kept).
    bool endedAtStart() const { return m_endedAtStart; }
    bool isPaused() const override { return m_isPaused; }
    bool isInBackground() const { return m_inBackground; }
    grelt::Id getLoadedLanguage() const { return m_loadedLanguage; }
    float getAspectRatio() const;
    // The application's short version ("1.0").
    std::string getAppVersion() const;
    // Platform and edition facts; all false here.
    bool isSocialGamingDisabled() const { return false; }
    bool isTvDevice() const;
    bool isAndroid() const;
    bool isF2P() const;
    // The in-app store's front, made once the database has loaded.
    IAPHelpers* getStoreHelper() const { return m_storeHelper.get(); }
    // The right stick as last reported (the arcball camera turns with it).
    const glm::vec2& getRightStick() const { return m_rightStick; }

    // Where the game's complaints go (start-up problems, dropped requests).
    // Default: standard error.
    void setLogSink(LogSink sink) { m_log = std::move(sink); }

    // Test runs (the shell's mission runner), set before initialize: the
    // mission start-up plays instead of going to the main menu, with its
    // extra parameters; an unknown id throws UsageError from initialize.
    void setStartMission(std::string missionId, Json::Value extraParameters);
    // A Squirrel file run after the boot script, before the game data is
    // read from its tables; one that cannot be read or does not compile
    // throws UsageError from initialize.
    void setExtraScript(std::string path) { m_extraScript = std::move(path); }
    // The scene shown now (the empty Id while none is) and how many scenes
    // have shown so far.
    grelt::Id getShownScene() const { return m_shownScene; }
    std::uint64_t getScenesShown() const { return m_scenesShown; }

private:
    class SystemUpdater : public grelt::ITimeListener {
    public:
        explicit SystemUpdater(GameController& owner) : m_owner(owner) {}
        void onUpdate() override;

    private:
        GameController& m_owner;
    };
    class GameUpdater : public grelt::ITimeListener {
    public:
        explicit GameUpdater(GameController& owner) : m_owner(owner) {}
        void onUpdate() override;

    private:
        GameController& m_owner;
    };

    // A script run, a frame or an input stopped because the process ran
    // out of memory ends the level, or gives up a scene change it met for
    // the main menu; a frame or input of any other scene is only dropped.
    void checkOutOfMemory();
    // The notice of a save that failed, once a scene is up to show it over.
    void tellSaveFailure();
    void loadCommonPackage();
    void unloadCommonPackage();
    void initScripts();
    void loadGame();
    void initGui();
    void gotoFirstScene();
    void installServices();
    void uninstallServices();
    // The registry's description of the id; null, told, for an id without
    // a scene.
    const SceneDescription* describedScene(grelt::Id id) const;
    void playSceneMusic(const SceneDescription::Music& music, const SceneCreationParams* params);
    void createSceneNow(grelt::Id id, const std::shared_ptr<SceneCreationParams>& params);
    // The last step of a change with loading screen: the scene starts.
    void finishSwitch();
    // One step of a scene change; one that runs out of memory marks the
    // change as cut short and lets the failure go on.
    void switchStep(const std::function<void()>& step);
    void subscribeStringEvents();
    void enterScene();
    // The world stands still while the game is paused outright or held.
    void applyPause();
    // Tells every lifecycle listener of the moment, but one that went
    // meanwhile; one that runs out of memory drops its own part only.
    void tellLifecycleListeners(void (IAppLifecycleListener::*call)());
    void sceneShown(grelt::Id id);
    // The scene's line in the event log, before it is built.
    void logScene(grelt::Id id);
    void runExtraScript();
    bool putOffWhileBusy(const std::function<void()>& request);
    bool sendKey(int key, tb::SPECIAL_KEY special, bool down);
    void sendKeyPress(int key, tb::SPECIAL_KEY special);
    bool inputEnabled() const;
    void log(const std::string& line) const;
    // The same, on standard error when the sink finds no memory for it.
    void say(const char* line) const noexcept;
    // Says the lines held back, if any, in the order they came.
    void tellHeldLines();
    // The one line that ends a run for want of memory.
    void sayTheEnd();

    GameServices& m_table;
    const SceneRegistry& m_scenes;
    EventBus m_eventBus;
    std::unique_ptr<GameDatabase> m_database;
    std::unique_ptr<GameState> m_gameState;
    SavedGame m_savedGame;
    std::unique_ptr<GameSounds> m_sounds;
    std::unique_ptr<InAppPurchases> m_purchases;
    std::unique_ptr<IAPHelpers> m_storeHelper;
    std::unique_ptr<CloudSave> m_cloudSave;
    std::unique_ptr<CloudSaveWrapper> m_cloudSaves;
    std::unique_ptr<ServerAccessor> m_server;
    std::unique_ptr<ServerTime> m_serverTime;
    // Hands the server clock and the achievements to the progression
    // records while the server objects live.
    std::unique_ptr<ProgressServices> m_progressServices;
    std::unique_ptr<GameScene> m_scene;
    std::unique_ptr<LoadingController> m_loading;
    LoadingRotation m_loadingRotation;
    std::unique_ptr<utils::ScreenFade> m_fade;
    EventBus::Subscription m_stringEvents;
    grelt::ScriptCallback m_globalUpdate{"GlobalUpdate"};
    grelt::ScriptCallback m_onStringEvent{"OnStringEvent"};
    grelt::ScriptCallback m_cleanup{"Cleanup"};
    // The language table's texts on how to play, in the scheme's words.
    ControlSchemeTexts m_schemeTexts;
    SystemUpdater m_systemUpdater{*this};
    GameUpdater m_gameUpdater{*this};
    std::vector<IAppLifecycleListener*> m_lifecycleListeners;
    // The listeners as they were when the window went or came back, told
    // one after the other. Room for every one is made as it is added, so
    // that telling them asks for no memory.
    std::vector<IAppLifecycleListener*> m_lifecycleTold;
    GameHold::Set m_holds{[this] { applyPause(); }};
    std::vector<std::function<void()>> m_sceneShownTasks;
    std::vector<std::string> m_commonPackage;
    GamepadListener* m_gamepadListener = nullptr;
    grelt::Id m_loadedLanguage;
    std::uint32_t m_fontSize = 24;
    glm::vec2 m_rightStick{0.0f};
    LogSink m_log;
    std::string m_startMission;
    Json::Value m_startParameters;
    std::string m_extraScript;
    grelt::Id m_shownScene;
    std::uint64_t m_scenesShown = 0;
    bool m_initialized = false;
    bool m_sceneActive = false;
    bool m_scenesSwitching = false;
    // Paused outright, or held; and paused outright.
    bool m_isPaused = false;
    bool m_pausedOutright = false;
    bool m_pausedByApplication = false;
    bool m_inBackground = false;
    bool m_commonLoaded = false;
    bool m_bootFailed = false;
    // Set when memory ran out in a level: the scene change that ends it
    // gives the scripts' machine's spare memory back between the level's
    // cleanup and the next scene's loading.
    bool m_releaseScriptMemory = false;
    // Scene changes to the main menu made for want of memory since a scene
    // was last shown and drawn; past a few the game ends (m_endedOutOfMemory).
    int m_menusForWantOfMemory = 0;
    // Frames dropped for want of memory since the last one drawn whole (the
    // renderer's number of the last one shown); frames since the last
    // failure; whether a dropped frame or input has been told since a scene
    // last went a while without one; frames since the scene up showed, up
    // to the few in which it settles.
    int m_framesDropped = 0;
    std::uint64_t m_lastFrameShown = 0;
    int m_framesWithoutFailure = 0;
    bool m_dropTold = false;
    int m_framesSinceShown = 0;
    // A scene has shown and settled since start-up: the game has started.
    bool m_startedUp = false;
    // The lines on memory that ran out, held back while the game is
    // starting or finding its feet again: told once a scene is up and the
    // game has gone a few frames without a failure, or at the run's end;
    // dropped for the one line of an end for want of memory. Held in place,
    // so that holding one never asks for the memory that just ran out; past
    // the few there is room for, the story is told already.
    struct HeldLines {
        static constexpr std::size_t kLines = 8;
        static constexpr std::size_t kLength = 240;
        std::array<std::array<char, kLength>, kLines> lines{};
        std::size_t count = 0;

        void hold(const char* what, const char* then = "") noexcept;
    };
    HeldLines m_heldLines;
    // A record was written before the game had started; the last save failed.
    bool m_savedWhileStarting = false;
    bool m_lastSaveFailed = false;
    // A step of the scene change under way ran out of memory: it will never
    // show its scene.
    bool m_switchCutShort = false;
    bool m_endedOutOfMemory = false;
    bool m_endedAtStart = false;
    std::string m_startScene;
    // The failure of the saves since the last one that worked, once the
    // player has been told of it (told again when another comes), and the
    // notice waiting for a scene to show it over.
    std::optional<std::string> m_saveFailureTold;
    std::optional<std::string> m_saveFailureNotice;
};

} // namespace zorva
