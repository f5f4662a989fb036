#include "game/flow/GameController.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <new>
#include <sstream>
#include <optional>
#include <stdexcept>

#include "engine/controller/EngineController.h"
#include "engine/core/Random.h"
#include "engine/gui/GuiManager.h"
#include "engine/platform/Platform.h"
#include "engine/resources/ResourceManager.h"
#include "game/database/LanguageText.h"
#include "game/online/PlatformServices.h"
#include "game/online/ServerAccessor.h"
#include "game/online/ServerTime.h"
#include "game/online/SocialGamingHelpers.h"
#include "game/scripting/ScriptApi.h"
#include "game/state/CloudSave.h"
#include "game/state/CloudSaveWrapper.h"
#include "game/state/ProgressServices.h"
#include "game/state/QuestManager.h"
#include "game/state/SaveGameCodec.h"
#include "game/state/SavedGame.h"
#include "game/ui/common/GooglePlaySignInButton.h"
#include "game/ui/common/InformationPopup.h"
#include "game/state/ZorvaFileSystem.h"
#include "engine/script/ScriptCallback.h"
#include "engine/script/ScriptManager.h"
#include "engine/world/World.h"
#include "game/app/GameSounds.h"
#include "game/app/GameWorlds.h"
#include "game/online/IAPHelpers.h"
#include "game/online/InAppPurchases.h"
#include "os/CloudStore.h"
#include "game/app/GlobalIds.h"
#include "game/app/ScreenFade.h"
#include "game/flow/LoadingController.h"
#include "game/database/GameDatabase.h"
#include "game/database/MissionDescription.h"
#include "game/app/EventLog.h"
#include "game/app/Events.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/SceneCreationParams.h"
#include "game/scenes/SceneRegistry.h"
#include "game/state/GameState.h"
#include "sqrat/Function.h"
#include "sqrat/Table.h"
#include "tb/TBSkin.h"
#include "game/ui/common/ControlScheme.h"
#include "tb/TBCore.h"
#include "tb/TBLanguage.h"
#include "tb/TBWidget.h"
#include "tb/TBWidgetsReader.h"

namespace zorva {

namespace {

// The progression records' view of the online layer: the server clock and
// the Game Center achievements.
class OnlineProgressServices final : public ProgressServices {
public:
    explicit OnlineProgressServices(const ServerTime& time) : m_time(time) {}
    std::optional<std::int64_t> serverNow() const override { return m_time.now(); }
    std::optional<std::int64_t> localDayStart(std::optional<std::int64_t> time, int hour, int minute,
                                              int second) const override {
        return ServerTime::getLocalDayStart(time, hour, minute, second);
    }
    void incrementAchievement(grelt::Id achievement, std::int32_t steps) const override {
        SocialGamingHelpers::incrementAchievement(achievement, steps);
    }
    void unlockAchievement(grelt::Id achievement) const override {
        SocialGamingHelpers::unlockAchievement(achievement);
    }

private:
    const ServerTime& m_time;
};

constexpr const char* kCommonPackage = "data/packages/common.package";
constexpr const char* kBootScript = "data/script/Boot.nut";
constexpr const char* kSkin = "data/gui/skins/default/skin.tb.txt";
constexpr int kFontSizeDp = 24;
// Start-up runs the boot script and the database's script calls; afterwards
// each call (every frame's updates, a level's mission calls, a level's
// making) gets a generous multiple of a frame: a call that loops costs one
// slow frame, and its callback is not called again.
constexpr std::chrono::seconds kStartUpScriptBudget{5};
constexpr std::chrono::milliseconds kScriptCallBudget{250};
constexpr float kFadeInSeconds = 1.5f;
// Scene changes to the main menu tried for want of memory, one after the
// other with no scene shown between them, before the game gives up: what
// one failed attempt held is given back before the next.
constexpr int kMenusForWantOfMemory = 3;
// Frames of a scene dropped for want of memory with none drawn whole between
// them before the scene counts as one that cannot be shown.
constexpr int kDroppedFramesForAScene = 30;
// The frames after a scene shows in which it finishes what it set for them
// (its interface's first steps): a failure in them cuts its change short.
constexpr int kFramesToSettle = 10;
// Frames without a failure, one after the other, after a dropped frame or
// input was told, before the next one is told again: a scene that fails
// every few frames says so once, not at every failure.
constexpr int kFramesToTellAgain = 600;

struct FontFace {
    const char* file;
    const char* name;
};
constexpr FontFace kFonts[] = {
    {"data/gui/fonts/Jura-DemiBold.ttf", "Orb"},
    {"data/gui/fonts/kaiso_next_b.otf", "Orb_ja"},
    {"data/gui/fonts/unpen.ttf", "Orb_kr"},
};

// Once the menu is up: the player's saved game could not be read, a new
// game was started, and the old record waits where it was kept.
void announceSaveKeptAside(const std::string& path) {
    InformationPopup::createInfo(formatText(translate(tb::TBID("SAVE_KEPT_ASIDE")), {path}).c_str());
}

// The boot script's function of that name, looked up at each call: a
// script may define or replace it at any time.
void callScript(grelt::ScriptCallback& callback, auto&&... args) {
    HSQUIRRELVM vm = grelt::svc().scriptManager().getVM();
    if (vm == nullptr) {
        return;
    }
    callback.call(Sqrat::Function(Sqrat::RootTable(vm), callback.name().c_str()),
                  std::forward<decltype(args)>(args)...);
}

} // namespace

GameController::GameController(GameServices& table, const SceneRegistry& scenes)
    : m_table(table), m_scenes(scenes), m_database(std::make_unique<GameDatabase>()) {
    installServices();
}

GameController::~GameController() {
    if (m_initialized) {
        shutdown();
    }
    uninstallServices();
}

void GameController::log(const std::string& line) const {
    if (m_log) {
        m_log(line);
    } else {
        std::fprintf(stderr, "zorva: %s\n", line.c_str());
    }
}

void GameController::HeldLines::hold(const char* what, const char* then) noexcept {
    if (count == kLines) return;
    std::snprintf(lines[count].data(), kLength, "%s%s", what, then);
    ++count;
}

void GameController::tellOutOfMemory(const char* line) noexcept {
    // Once the game ends for want of memory its one line says it all.
    if (m_endedOutOfMemory) return;
    m_heldLines.hold(line);
}

void GameController::say(const char* line) const noexcept {
    try {
        log(line);
    } catch (...) {
        // Said without asking for memory when there is none for the sink.
        std::fprintf(stderr, "zorva: %s\n", line);
    }
}

void GameController::tellHeldLines() {
    for (std::size_t i = 0; i < m_heldLines.count; ++i) say(m_heldLines.lines[i].data());
    m_heldLines.count = 0;
}

void GameController::sayTheEnd() {
    if (m_endedAtStart) {
        // Whatever start-up saved on the way (a gift taken before it
        // settled) is on disk; else the record is what it was.
        say(m_savedWhileStarting ? "there is not enough memory for the game to start; what it saved while starting is "
                                   "kept"
                                 : "there is not enough memory for the game to start; the saved game is left as it was");
    } else if (m_lastSaveFailed) {
        say("the game ran out of memory; there is not enough for the main menu, and the game ends unsaved (the save "
            "before it is kept)");
    } else {
        say("the game ran out of memory; there is not enough for the main menu, and the game ends");
    }
}

// Called again whenever one of them is made, replaced or dropped, so that
// the table always shows what exists.
void GameController::installServices() {
    m_table.flow = this;
    m_table.purchases = m_purchases.get();
    m_table.cloudSaves = m_cloudSaves.get();
    m_table.server = m_server.get();
    m_table.progress = m_progressServices.get();
    m_table.eventBus = &m_eventBus;
    m_table.sounds = m_sounds.get();
    m_table.database = m_database.get();
    m_table.gameState = m_gameState.get();
    m_table.store = m_storeHelper.get();
    m_table.rightStick = &m_rightStick;
}

void GameController::uninstallServices() {
    if (m_table.flow == this) m_table.flow = nullptr;
    m_table.purchases = nullptr;
    m_table.cloudSaves = nullptr;
    m_table.server = nullptr;
    m_table.progress = nullptr;
    m_table.eventBus = nullptr;
    m_table.sounds = nullptr;
    m_table.database = nullptr;
    m_table.gameState = nullptr;
    m_table.store = nullptr;
    m_table.rightStick = nullptr;
}

void GameController::initialize() {
    grelt::EngineController& engine = grelt::svc();
    m_purchases = std::make_unique<InAppPurchases>();
    m_purchases->init();
    installServices();
    // Scripts, configs and texts come from the packed archive; without it
    // the game cannot start (installGameFileSystem throws and says why).
    if (!installGameFileSystem(engine.resourceManager())) {
        throw std::runtime_error("Failed to init filesystem");
    }
    if (grelt::platform::isLowEndDevice()) {
        engine.resourceManager().setLoaderThreadCount(1);
        engine.resourceManager().setUseLowQualityTextures(true);
    }
    engine.inputManager().setControllerListener(this);
    platform::initGameCenter();
    // Its results cross to the main thread through the engine's time manager.
    m_cloudSave = std::make_unique<CloudSave>(os::CloudStore::standardFolder(), engine.timeManager());
    m_cloudSaves = std::make_unique<CloudSaveWrapper>(*m_cloudSave);
    // The time request goes out after the login, through the installed
    // server client.
    m_server = std::make_unique<ServerAccessor>();
    m_serverTime = std::make_unique<ServerTime>();
    installServices();
    m_server->login();
    m_serverTime->refresh();
    m_progressServices = std::make_unique<OnlineProgressServices>(*m_serverTime);
    installServices();
    loadCommonPackage();
    createGenericWorld();
    grelt::utils::srandReset();
    // A script that never returns would hang start-up without a word: every
    // call into the machine is stopped at its budget, with a script error.
    engine.scriptManager().setTimeBudget(kStartUpScriptBudget);
    initScripts();
    runExtraScript();
    m_sounds = std::make_unique<GameSounds>();
    m_sounds->setSfxVolume(1.0f);
    m_sounds->setMusicVolume(1.0f);
    installServices();
    // Without its boot script the database misses every table; the one line
    // about the script says it all.
    m_database->setLogSink([this](const std::string& line) {
        if (!m_bootFailed) log(line);
    });
    // A new game speaks the player's language: the database's default
    // language comes from the device.
    platform::installPreferredLanguage(*m_database);
    m_database->load(engine.scriptManager().getVM(), engine.resourceManager().getFileSystem());
    engine.scriptManager().setTimeBudget(kScriptCallBudget);
    // The store's front, which the database would make last: it listens to
    // the store layer made first.
    m_storeHelper = std::make_unique<IAPHelpers>();
    installServices();
    loadGame();
    initGui();
    engine.timeManager().registerTimeListener(&m_systemUpdater);
    m_initialized = true;
    gotoFirstScene();
}

void GameController::loadCommonPackage() {
    grelt::ResourceManager& resources = grelt::svc().resourceManager();
    m_commonPackage.clear();
    std::string why;
    loadPackageManifest(kCommonPackage, m_commonPackage, &why);
    if (m_commonPackage.empty()) {
        log((why.empty() ? std::string(kCommonPackage) + ": missing or empty" : why) + "; going on without it");
    }
    m_commonLoaded = resources.loadPackageAsync(m_commonPackage);
    resources.flushLoading();
}

void GameController::unloadCommonPackage() {
    if (!m_commonLoaded) {
        return;
    }
    m_commonLoaded = false;
    grelt::svc().resourceManager().unloadPackage(m_commonPackage);
}

void GameController::initScripts() {
    grelt::ScriptManager& scripts = grelt::svc().scriptManager();
    HSQUIRRELVM vm = scripts.getVM();
    // The engine's table "grelt" is in place since the engine started; the
    // game adds its own before the boot script uses them, acting on the
    // engine's world of the moment: menus, the hangar and levels each have
    // their own.
    scripting::registerScriptApi(vm, [] {
        grelt::EngineController& engine = grelt::svc();
        return engine.isInitialized() ? engine.world() : nullptr;
    });
    // A script's errors, with their call stacks, in every build: on
    // standard error and in the run's event log.
    scripts.setLogSink([](const std::string& line) {
        std::fprintf(stderr, "script: %s\n", line.c_str());
        if (EventLog* log = services().eventLog) log->write("script", line);
    });
    // The game goes on with whatever a failing script defined, but a game
    // made without its definitions must not replace the player's saved game.
    // Said once here; the machine has printed its own report.
    const auto bootFailed = [this](const std::string& why) {
        log(why + "; the game goes on with what the boot script defined, and does not save");
        m_bootFailed = true;
    };
    if (!scripts.doFile(kBootScript)) {
        bootFailed(scripts.getLastError());
        return;
    }
    Sqrat::Function main(Sqrat::RootTable(vm), "ScriptsMain");
    if (!main.IsNull() && !main.Execute()) {
        bootFailed(std::string(kBootScript) + ": ScriptsMain() failed: " + Sqrat::Error::Message(vm));
        Sqrat::Error::Clear(vm);
        return;
    }
    const std::vector<std::string> missing = GameDatabase::missingScriptTables(vm);
    if (!missing.empty()) {
        std::string names;
        for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
        bootFailed(std::string(kBootScript) + " left no " + names);
    }
}

void GameController::loadGame() {
    m_gameState = std::make_unique<GameState>();
    installServices();
    std::unique_ptr<GameState> saved = m_savedGame.load();
    if (const std::optional<SetAsideSave>& aside = m_savedGame.setAside()) {
        // Where the old record lies now; left where it was when it could not
        // be moved.
        const std::string path = aside->keptAt.value_or(aside->file).string();
        runWhenSceneShown([path] { announceSaveKeptAside(path); });
    }
    if (saved) {
        m_gameState = std::move(saved);
        installServices();
    } else {
        // A record that could not be read has been kept aside under its own
        // key (or is left alone), so the next save of this new game does not
        // destroy it.
        if (m_savedGame.setAside()) log(m_savedGame.notice());
        m_gameState->initNewGame();
    }
}

void GameController::initGui() {
    grelt::GuiManager& gui = grelt::svc().guiManager();
    m_loadedLanguage = m_gameState->m_languageId;
    if (!gui.loadSkin(kSkin)) {
        log(std::string(kSkin) + ": " + gui.getLastError() + "; the GUI draws without its skin");
    }
    m_fontSize = static_cast<std::uint32_t>(
        std::max(1, tb::g_tb_skin != nullptr ? tb::g_tb_skin->GetDimensionConverter()->DpToPx(kFontSizeDp) : kFontSizeDp));
    for (const FontFace& font : kFonts) {
        if (!gui.addFont(font.file, font.name)) {
            log(std::string(font.file) + ": missing; its texts draw as boxes");
        }
    }
    gui.setDefaultFont("Orb", m_fontSize);
    if (tb::g_widgets_reader != nullptr) {
        GooglePlaySignInButton::registerFactory(*tb::g_widgets_reader);
    }
    applyLanguage();
}

const std::vector<GameController::Language>& GameController::languages() {
    static const std::vector<Language> list = {
        {"en", "data/gui/language/lng_en.txt", "Orb", "en"},
        {"ru", "data/gui/language/lng_ru.txt", "Orb", "ru"},
        {"ja", "data/gui/language/lng_ja.txt", "Orb_ja", "ja"},
        {"kr", "data/gui/language/lng_kr.txt", "Orb_kr", "ko"},
    };
    return list;
}

void GameController::applyLanguage() {
    const grelt::Id language = m_gameState != nullptr ? m_gameState->m_languageId : LANG_EN;
    const Language* spoken = &languages().front();
    for (const Language& known : languages()) {
        if (grelt::Id(known.code) == language) spoken = &known;
    }
    const char* file = spoken->file;
    const char* font = spoken->font;
    if (m_gameState != nullptr) {
        m_loadedLanguage = language;
    }
    grelt::GuiManager& gui = grelt::svc().guiManager();
    // The default language's texts stand in for any the chosen file lacks.
    if (!gui.loadLanguage(file, languages().front().file)) {
        log(gui.getLastError());
    }
    if (tb::g_tb_lng != nullptr) {
        tb::g_tb_lng->SetLocale(spoken->locale);
        m_schemeTexts.languageLoaded(*tb::g_tb_lng, currentControlScheme());
    }
    gui.setDefaultFont(font, m_fontSize);
}

void GameController::gotoFirstScene() {
    if (!m_startMission.empty()) {
        std::shared_ptr<MissionDescription> mission = m_database->findMission(grelt::Id(m_startMission));
        if (mission == nullptr) {
            throw UsageError("no mission \"" + m_startMission + "\" in the game data");
        }
        launchMission(mission, m_startParameters);
        return;
    }
    if (!m_startScene.empty()) {
        const grelt::Id scene(m_startScene);
        if (m_scenes.find(scene) == nullptr) {
            throw UsageError("no scene \"" + m_startScene + "\" in the game");
        }
        gotoScene(scene, nullptr);
        return;
    }
    gotoScene(MAIN_MENU, std::make_shared<MainMenuCreationParams>(true));
}

void GameController::shutdown() {
    grelt::EngineController& engine = grelt::svc();
    if (m_endedOutOfMemory) {
        sayTheEnd();
    } else if (m_startedUp) {
        tellHeldLines();
    }
    m_heldLines.count = 0;
    m_initialized = false;
    m_progressServices.reset();
    m_serverTime.reset();
    m_server.reset();
    installServices();
    // Nothing lets an exception out: a step that runs out of memory leaves
    // what it could not give back to go with the process, and the steps
    // after it still run.
    const auto step = [](auto&& work) {
        try {
            work();
        } catch (const std::bad_alloc&) {
        }
    };
    step([&] { engine.resourceManager().flushLoading(); });
    // No world is made for a game that is going.
    step([&] { cleanupScene(false); });
    // A cleanup cut short still lets go of the scene, its interface and its
    // world, before the services they use go.
    m_scene.reset();
    m_sceneActive = false;
    engine.guiManager().replaceRoot();
    step([&] { engine.destroyWorld(); });
    engine.timeManager().unregisterTimeListener(&m_systemUpdater);
    m_sounds.reset();
    m_fade.reset();
    m_loading.reset();
    step([&] { unloadCommonPackage(); });
    m_storeHelper.reset();
    installServices();
    m_database.reset();
    m_gameState.reset();
    engine.inputManager().setControllerListener(nullptr);
    m_cloudSaves.reset();
    m_cloudSave.reset();
    m_purchases.reset();
    installServices();
    // The machine closes with the engine.
    m_globalUpdate.reset();
    m_onStringEvent.reset();
    m_cleanup.reset();
}

bool GameController::saveGame(FailureNotice notice) {
    if (m_gameState == nullptr || m_bootFailed) {
        return true;
    }
    // A transaction's save is taken back when it fails: no cloud copy of it
    // may go out then.
    const CloudCopy cloud = notice == FailureNotice::Told ? CloudCopy::EvenWhenNotStored : CloudCopy::OnlyWhenStored;
    m_lastSaveFailed = true;
    if (::zorva::saveGame(*m_gameState, cloud)) {
        m_lastSaveFailed = false;
        // A start that ends for want of memory must not say the saved game
        // is as it was.
        if (!m_startedUp) m_savedWhileStarting = true;
        // Kept after all: a notice not shown yet would be out of date.
        m_saveFailureTold.reset();
        m_saveFailureNotice.reset();
        return true;
    }
    if (notice == FailureNotice::ToldByCaller) {
        return false;
    }
    // The player's progress since the last save is not kept: they are told,
    // once for each kind of failure rather than at every save that meets it.
    // Without memory for the notice the save has still said on standard
    // error what became of it, and the caller (a scene's teardown, the
    // game's end) goes on.
    try {
        const std::optional<std::string> failure = grelt::platform::lastSaveFailure();
        if (failure && failure != m_saveFailureTold) {
            m_saveFailureTold = failure;
            m_saveFailureNotice = failure;
        }
    } catch (const std::bad_alloc&) {
    }
    return false;
}

void GameController::tellSaveFailure() {
    // Over a scene that is up: a window opened while one is being switched
    // would go with the old scene's interface unread. A save at the end of
    // the run is told by the shell instead (no frame comes after it).
    if (!m_saveFailureNotice || m_scenesSwitching || !m_sceneActive) {
        return;
    }
    // The innermost cause alone ("Permission denied", "No space left on
    // device"): reasons are built as "what failed: why", and the files and
    // folders they name are longer than a window is wide. The line on
    // standard error has them all.
    std::string reason = *m_saveFailureNotice;
    if (const std::size_t cause = reason.rfind(": "); cause != std::string::npos) {
        reason.erase(0, cause + 2);
    }
    InformationPopup::createInfo(formatText(translate(tb::TBID("SAVE_FAILED_NOTICE")), {reason}).c_str());
    m_saveFailureNotice.reset();
}

void GameController::resetGame() {
    m_gameState = std::make_unique<GameState>();
    installServices();
    m_gameState->initNewGame();
}

bool GameController::loadGameFromBytes(const std::vector<std::uint8_t>& bytes) {
    std::unique_ptr<GameState> loaded = decodeGameState(bytes);
    if (!loaded) {
        return false;
    }
    m_gameState = std::move(loaded);
    installServices();
    return true;
}

std::vector<std::uint8_t> GameController::serializeGame() {
    return m_gameState != nullptr ? encodeGameState(*m_gameState) : std::vector<std::uint8_t>();
}

void GameController::saveGameAs(const std::string& key) {
    if (m_gameState != nullptr && !m_bootFailed) {
        saveGameState(*m_gameState, key);
    }
}

std::unique_ptr<SaveMeta> GameController::readSaveMeta(const std::vector<std::uint8_t>& bytes) const {
    return ::zorva::readSaveMeta(bytes);
}

std::string GameController::getAppVersion() const { return platform::getAppVersion(); }

bool GameController::isTvDevice() const { return platform::isTvDevice(); }

bool GameController::isAndroid() const { return platform::isAndroid(); }

bool GameController::isF2P() const { return platform::isF2P(); }

void GameController::runWhenSceneShown(std::function<void()> task) {
    if (task) {
        m_sceneShownTasks.push_back(std::move(task));
    }
}

void GameController::sceneShown(grelt::Id id) {
    m_shownScene = id;
    m_switchCutShort = false;
    m_dropTold = false;
    m_framesSinceShown = 0;
    ++m_scenesShown;
    std::vector<std::function<void()>> tasks;
    tasks.swap(m_sceneShownTasks);
    for (const std::function<void()>& task : tasks) {
        task();
    }
}

float GameController::getAspectRatio() const {
    const glm::vec2 size = grelt::svc().getScreenSize();
    return size.y > 0.0f ? size.x / size.y : 1.0f;
}

grelt::World* GameController::getShownWorld() const {
    grelt::EngineController& engine = grelt::svc();
    return engine.isInitialized() ? engine.world() : nullptr;
}

void GameController::setPaused(bool paused) {
    m_pausedOutright = paused;
    applyPause();
}

void GameController::applyPause() {
    m_isPaused = m_pausedOutright || m_holds.any();
    grelt::EngineController& engine = grelt::svc();
    if (grelt::World* world = engine.isInitialized() ? engine.world() : nullptr) {
        world->pauseSimulation(m_isPaused);
    }
}

void GameController::addLifecycleListener(IAppLifecycleListener* listener) {
    if (listener != nullptr &&
        std::find(m_lifecycleListeners.begin(), m_lifecycleListeners.end(), listener) == m_lifecycleListeners.end()) {
        // The room to tell it is made now: the window going or coming back
        // must not ask for memory to reach it.
        m_lifecycleTold.reserve(m_lifecycleListeners.size() + 1);
        m_lifecycleListeners.push_back(listener);
    }
}

void GameController::removeLifecycleListener(IAppLifecycleListener* listener) {
    std::erase(m_lifecycleListeners, listener);
}

void GameController::removeScreenFade() { m_fade.reset(); }

void GameController::tellLifecycleListeners(void (IAppLifecycleListener::*call)()) {
    m_lifecycleTold.assign(m_lifecycleListeners.begin(), m_lifecycleListeners.end());
    for (std::size_t i = 0; i < m_lifecycleTold.size(); ++i) {
        IAppLifecycleListener* listener = m_lifecycleTold[i];
        if (std::find(m_lifecycleListeners.begin(), m_lifecycleListeners.end(), listener) == m_lifecycleListeners.end()) {
            continue;
        }
        try {
            (listener->*call)();
        } catch (const std::bad_alloc&) {
            // Its own work is dropped (a window that could not open); the
            // game is still saved, paused and resumed around it.
        }
    }
}

// Whatever a step meets, the others still run: the game out of sight is
// saved (or has said why not) and paused, and it resumes when the window
// comes back; a background flag set or cleared half way would leave the
// next minimise or restore doing nothing.
void GameController::onAppWillResignActive() {
    if (!m_initialized || m_inBackground) {
        return;
    }
    saveGame();
    tellLifecycleListeners(&IAppLifecycleListener::onAppPaused);
    if (m_isPaused) {
        m_pausedByApplication = false;
    } else {
        m_pausedByApplication = true;
        setPaused(true);
    }
    if (m_serverTime != nullptr) {
        m_serverTime->reset();
    }
    if (m_server != nullptr) {
        m_server->logout();
    }
    m_inBackground = true;
}

void GameController::onAppDidBecomeActive() {
    if (!m_initialized || !m_inBackground) {
        return;
    }
    // A login or a time that cannot be asked for now is asked for again
    // later (the server time retries while it has none).
    try {
        if (m_server != nullptr) m_server->relogin();
        if (m_serverTime != nullptr) m_serverTime->refresh();
    } catch (const std::bad_alloc&) {
    }
    if (m_pausedByApplication) {
        setPaused(false);
        m_pausedByApplication = false;
    }
    tellLifecycleListeners(&IAppLifecycleListener::onAppResumed);
    m_inBackground = false;
}

void GameController::onRenderRecreated() {
    if (!m_initialized) {
        return;
    }
    // The desktop's device is never lost; the game comes back to the scene
    // it can rebuild from nothing, as the scenes' descriptions say.
    const grelt::Id current = m_scene != nullptr ? m_scene->getId() : grelt::Id();
    cleanupScene(false);
    unloadCommonPackage();
    loadCommonPackage();
    const SceneRequest next = m_scenes.afterRenderLoss(current);
    gotoScene(next.id, next.params);
}

// ---- scene switching -------------------------------------------------------

bool GameController::putOffWhileBusy(const std::function<void()>& request) {
    grelt::EngineController& engine = grelt::svc();
    if (!engine.isUpdatingWorld() && !grelt::GuiManager::isDispatching()) {
        return false;
    }
    // The scene, the world and the script asking are all running right now,
    // or a widget's handler is, inside the toolkit's dispatch that still
    // reads the widgets a switch deletes: the switch happens at the next
    // engine update, outside both.
    engine.timeManager().enqueueForNextUpdate(request);
    return true;
}

void GameController::cleanupScene(bool createNewWorld) {
    grelt::EngineController& engine = grelt::svc();
    m_shownScene = grelt::Id();
    engine.timeManager().clearTasks();
    m_fade.reset();
    m_loading.reset();
    m_stringEvents.unsubscribe();
    // What held the scene goes with it.
    m_holds.endAll();
    if (m_scene != nullptr) {
        callScript(m_cleanup);
        const grelt::Id id = m_scene->getId();
        if (m_sceneActive) {
            m_scene->onDestroy();
            if (m_sounds != nullptr) {
                m_sounds->unloadSceneBanks(id);
            }
        }
        m_scene.reset();
        engine.guiManager().replaceRoot();
        if (m_sceneActive && engine.world() != nullptr) {
            engine.world()->timeManager().unregisterTimeListener(&m_gameUpdater);
        }
        if (createNewWorld) {
            createGenericWorld();
        } else {
            engine.destroyWorld();
        }
        engine.scriptManager().gc();
    } else {
        engine.guiManager().replaceRoot();
        // After a render-context loss no world is left; the scene entered
        // next needs one as much as after any other scene.
        if (createNewWorld && engine.world() == nullptr) {
            createGenericWorld();
        }
    }
    if (m_gameState != nullptr && m_gameState->m_languageId != m_loadedLanguage) {
        applyLanguage();
    }
    m_sceneActive = false;
}

const SceneDescription* GameController::describedScene(grelt::Id id) const {
    const SceneDescription* scene = m_scenes.find(id);
    if (scene == nullptr) {
        log("Failed to create a scene. Unknown scene id. The request is dropped.");
    }
    return scene;
}

void GameController::playSceneMusic(const SceneDescription::Music& music, const SceneCreationParams* params) {
    if (!music || m_sounds == nullptr) {
        return;
    }
    const std::string path = music(params);
    if (!path.empty()) {
        m_sounds->playMusic(path);
    }
}

void GameController::gotoScene(grelt::Id id, std::shared_ptr<SceneCreationParams> params) {
    if (m_scenesSwitching || putOffWhileBusy([this, id, params] { gotoScene(id, params); })) {
        return;
    }
    const SceneDescription* scene = describedScene(id);
    if (scene == nullptr) {
        return;
    }
    m_switchCutShort = false;
    switchStep([&] {
        cleanupScene(true);
        if (m_releaseScriptMemory) {
            m_releaseScriptMemory = false;
            grelt::svc().scriptManager().releaseSpareMemory();
        }
        playSceneMusic(scene->music, params.get());
        m_scenesSwitching = true;
        m_loading = std::make_unique<LoadingController>(m_loadingRotation, id, params, [this] { finishSwitch(); });
        grelt::TimeManager& tasks = grelt::svc().timeManager();
        // Two hops: the frames in between show the empty world and the
        // loading screen before the new scene starts loading.
        tasks.enqueueForNextUpdate([this, id, params, &tasks] {
            switchStep([&] {
                tasks.enqueueForNextUpdate([this, id, params] {
                    switchStep([&] {
                        createSceneNow(id, params);
                        if (m_loading != nullptr) {
                            m_loading->start();
                        }
                    });
                });
            });
        });
    });
}

void GameController::switchStep(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::bad_alloc&) {
        // A change that stopped half-way never shows its scene: the next
        // frame hears of it (checkOutOfMemory).
        m_switchCutShort = true;
        throw;
    }
}

void GameController::createSceneNow(grelt::Id id, const std::shared_ptr<SceneCreationParams>& params) {
    m_scene = m_scenes.create(id, params);
    m_scene->loadResources();
}

void GameController::subscribeStringEvents() {
    m_stringEvents = m_eventBus.subscribe<std::string>(this, &GameController::onStringEvent);
}

void GameController::enterScene() {
    m_sceneActive = true;
    if (grelt::World* world = grelt::svc().world()) {
        world->timeManager().registerTimeListener(&m_gameUpdater);
    }
    setPaused(false);
}

void GameController::finishSwitch() {
    // The loading controller has handed its completion over: a step cut
    // short here is not taken up again.
    switchStep([this] {
        subscribeStringEvents();
        if (m_sounds != nullptr) {
            m_sounds->loadSceneBanks(m_scene->getId());
        }
        const grelt::Id id = m_scene->getId();
        logScene(id);
        m_scene->onResourcesLoaded();
        enterScene();
        m_fade = std::make_unique<utils::ScreenFade>(grelt::svc().world(), 1.0f, 0.0f, kFadeInSeconds);
        m_scenesSwitching = false;
        // This runs inside the loading controller's update, which touches
        // nothing of itself once it has called here.
        m_loading.reset();
        sceneShown(id);
    });
}

void GameController::gotoSceneImmediately(grelt::Id id, std::shared_ptr<SceneCreationParams> params) {
    if (putOffWhileBusy([this, id, params] { gotoSceneImmediately(id, params); })) {
        return;
    }
    const SceneDescription* scene = describedScene(id);
    if (scene == nullptr) {
        return;
    }
    m_switchCutShort = false;
    switchStep([&] {
        playSceneMusic(scene->musicImmediately, params.get());
        cleanupScene(true);
        m_scene = m_scenes.create(id, params);
        if (m_sounds != nullptr) {
            m_sounds->loadSceneBanks(id);
        }
        m_scene->loadResources();
        subscribeStringEvents();
        logScene(id);
        m_scene->onResourcesLoaded();
        m_scenesSwitching = false;
        enterScene();
        sceneShown(id);
    });
}

void GameController::logScene(grelt::Id id) {
    EventLog* events = m_table.eventLog;
    const SceneDescription* scene = m_scenes.find(id);
    if (events != nullptr) events->sceneShown(scene != nullptr && !scene->name.empty() ? scene->name : id.toString());
}

void GameController::launchMission(std::shared_ptr<const MissionDescription> mission,
                                   const Json::Value& extraParameters) {
    auto params = std::make_shared<LevelCreationParams>();
    params->mission = mission;
    params->extraParameters = extraParameters;
    publish(events::MissionStarted{mission});
    gotoScene(LEVEL, params);
}

void GameController::setStartMission(std::string missionId, Json::Value extraParameters) {
    m_startMission = std::move(missionId);
    m_startParameters = std::move(extraParameters);
}

void GameController::runExtraScript() {
    if (m_extraScript.empty()) {
        return;
    }
    std::ifstream file(m_extraScript, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file) {
        throw UsageError("cannot read the extra script " + m_extraScript);
    }
    grelt::ScriptManager& scripts = grelt::svc().scriptManager();
    if (!scripts.doString(text.str(), m_extraScript)) {
        throw UsageError("the extra script failed: " + scripts.getLastError());
    }
}

void GameController::onStringEvent(const std::string& text) { callScript(m_onStringEvent, text); }

void GameController::checkOutOfMemory() {
    grelt::EngineController& engine = grelt::svc();
    // All are taken, so that none is left to end the next scene.
    const bool scripts = engine.scriptManager().takeOutOfMemory();
    const bool frame = engine.takeOutOfMemory();
    const bool input = engine.takeInputOutOfMemory();
    const bool shown = !m_shownScene.empty();
    if (shown && m_framesSinceShown < kFramesToSettle) ++m_framesSinceShown;
    const bool settled = shown && m_framesSinceShown >= kFramesToSettle;
    // Started after all: what went wrong on the way is told once the game
    // is sure to go on.
    if (settled) m_startedUp = true;
    if (const std::uint64_t drawn = engine.renderManager().lastFrameShown(); drawn != m_lastFrameShown) {
        m_lastFrameShown = drawn;
        // A frame drawn whole: the scene shows, and, once it has settled, the
        // menu fits again.
        m_framesDropped = 0;
        if (settled) m_menusForWantOfMemory = 0;
    }
    if (!scripts && !frame && !input) {
        if (++m_framesWithoutFailure >= kFramesToTellAgain) m_dropTold = false;
        // On its feet again: what went wrong meanwhile is told.
        if (settled && m_framesWithoutFailure >= kFramesToSettle) tellHeldLines();
        return;
    }
    m_framesWithoutFailure = 0;
    // The state is whatever the failed run, frame or input left of it;
    // nothing of it is saved, and a level in play (or still being switched
    // to) ends. A mission the level had already decided is the one thing
    // kept: its outcome was applied and written in the frame it was decided.
    // A scene change the failure met (its posted steps, its loading, its
    // start, the work the new scene set for its first frames) would never
    // show its scene whole, and a scene whose frames keep failing, none of
    // them drawn, shows nothing: the main menu is opened afresh instead. A
    // frame, or an input (the window it was opening not opened), that only
    // failed now and then is dropped.
    const bool inLevel = m_scene != nullptr && m_scene->getId() == LEVEL;
    const bool cutShort = m_switchCutShort || ((scripts || frame) && (m_scenesSwitching || m_scene == nullptr || !settled));
    const bool undrawn = frame && ++m_framesDropped >= kDroppedFramesForAScene;
    // Until the game is back on its feet (and until its first scene has
    // shown and settled at all), what goes wrong is held back: told once it
    // is, or replaced by the one line of an end for want of memory if it
    // never gets there.
    const bool starting = !m_startedUp;
    const char* what = scripts ? "the scripts ran out of memory" : "the game ran out of memory";
    const auto tell = [this, what](const char* then) { m_heldLines.hold(what, then); };
    if (!inLevel && !cutShort && !undrawn) {
        // A dropped frame or input is told once for failures that come one
        // after the other or every few frames, and again only once the scene
        // has drawn a while without one; a stopped script every time (it is
        // not called again).
        if (scripts) {
            tell("; the script that did was stopped");
        } else if (!m_dropTold) {
            m_dropTold = true;
            tell(frame ? "; the frame was dropped" : "; the input was dropped");
        }
        grelt::svc().scriptManager().releaseSpareMemory();
        return;
    }
    m_framesDropped = 0;
    m_dropTold = false;
    if (m_menusForWantOfMemory >= kMenusForWantOfMemory) {
        // The menu itself does not fit: the run ends, saved as it stands,
        // or, before any scene showed, as a start without memory does. It
        // says so in one line, once the last save is made (sayTheEnd): what
        // went wrong on the way to it is not told besides.
        m_endedAtStart = starting;
        m_heldLines.count = 0;
        m_endedOutOfMemory = true;
        m_scenesSwitching = false;
        grelt::platform::quitApp();
        // What the scene and the scripts hold is given back now, for the
        // last save and the way down.
        try {
            cleanupScene(false);
            engine.destroyWorld();
            engine.scriptManager().releaseSpareMemory();
        } catch (const std::bad_alloc&) {
        }
        return;
    }
    ++m_menusForWantOfMemory;
    tell(inLevel    ? "; the level ends, back to the main menu, with nothing saved but a mission it had decided"
         : cutShort ? "; the scene it was opening is given up for the main menu"
                    : "; the scene up cannot be drawn, and the main menu is opened afresh");
    // The level's script objects go with its cleanup; what the machine
    // holds besides is given back before the menu loads its own. A switch
    // that ran out is given up.
    m_releaseScriptMemory = true;
    m_scenesSwitching = false;
    gotoScene(MAIN_MENU, std::make_shared<MainMenuCreationParams>(false));
}

void GameController::SystemUpdater::onUpdate() {
    GameController& game = m_owner;
    game.checkOutOfMemory();
    game.tellSaveFailure();
    if (game.m_sounds != nullptr) {
        game.m_sounds->update(grelt::svc().world());
    }
    if (game.m_server != nullptr) {
        game.m_server->onUpdate();
    }
    if (game.m_serverTime != nullptr) {
        game.m_serverTime->update();
    }
    if (game.m_gameState != nullptr && game.m_gameState->m_questManager != nullptr) {
        game.m_gameState->m_questManager->update();
    }
    if (game.m_cloudSaves != nullptr) {
        game.m_cloudSaves->update();
    }
    // A pad connected, or a touch screen touched, changes how the screens
    // built from now on tell the player to play.
    if (tb::g_tb_lng != nullptr) {
        game.m_schemeTexts.show(*tb::g_tb_lng, currentControlScheme());
    }
    if (game.m_fade != nullptr) {
        game.m_fade->update(grelt::svc().timer().getFrameDelta(grelt::Timer::Channel::Game));
        if (game.m_fade->isFinished()) {
            game.m_fade.reset();
        }
    }
}

void GameController::GameUpdater::onUpdate() {
    callScript(m_owner.m_globalUpdate, grelt::svc().timer().getFrameDelta(grelt::Timer::Channel::Game));
}

} // namespace zorva
