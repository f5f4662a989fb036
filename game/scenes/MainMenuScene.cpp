/*
 * Runs the main menu: an optional splash, a scripted 3D backdrop, the menu window and the way out
 * to the game. The constructor asks the scripts for a trigger object, which names the world,
 * resources and skybox. Resources come next, and initScene() builds the backdrop and menu once,
 * either straight after loading or from onUpdate() when the splash is over. A menu choice goes
 * through leave(), which fades to black, and then finishLeave(), which hands over to GameFlow.
 * Script hooks may be missing; the menu then opens with less behind it.
 */
#include "game/scenes/MainMenuScene.h"

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <json/value.h>

#include "engine/controller/EngineController.h"
#include "engine/core/InputManager.h"
#include "engine/core/TimeManager.h"
#include "engine/gui/GuiManager.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/script/ScriptManager.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "engine/world/WorldRenderingParams.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/Easing.h"
#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/app/Geometry.h"
#include "game/app/GlobalIds.h"
#include "game/app/ScreenFade.h"
#include "game/app/SpriteUtils.h"
#include "game/database/GameDatabase.h"
#include "game/database/MissionDescription.h"
#include "game/database/ScriptValue.h"
#include "game/gameplay/LoaderReports.h"
#include "game/scenes/MainMenuUI.h"
#include "game/scenes/SceneCreationParams.h"
#include "game/scenes/SplashAnimation.h"
#include "game/state/GameState.h"
#include "game/state/SaveGameCodec.h"
#include "game/ui/common/QuitGameWindow.h"
#include "game/ui/common/UiServices.h"
#include "game/visuals/LensFlare.h"
#include "game/visuals/QuadBuilders.h"
#include "game/visuals/SceneVisualTable.h"
#include "game/visuals/SunFlare.h"
#include "sqrat/Array.h"
#include "sqrat/Table.h"
#include "tb/TBWidget.h"
#include "tb/TBWindow.h"

namespace zorva {

namespace {

constexpr const char* kTriggersFactory = "CreateMainMenuTriggers";
const grelt::Id kAsteroidTag("ASTEROID_TAG");
const grelt::Id kTorqueMagnitude("torque_magn");
const grelt::Id kFirstSystem("ss_flamy");
const grelt::Id kFirstMission("ss_flamy_battle_1");

// The lens flare's pictures and the sun flare's materials, and the quad the
// sun flare is drawn on (no package of the menu brings it): the backdrop's
// sun needs them whatever the script lists.
constexpr const char* kFlareResources[] = {
    "data/textures/vfx_atlas/lens_flare/lens2.texture",
    "data/textures/vfx_atlas/lens_flare/lens5.texture",
    "data/textures/vfx_atlas/lens_flare/lensflare3.texture",
    "data/materials/sun_flare.mtl",
    kQuadMesh,
};

// Null until the engine is initialised, so the constructor can run without scripts and leave
// m_triggers empty.
HSQUIRRELVM scriptMachine() {
    return grelt::svc().isInitialized() ? grelt::svc().scriptManager().getVM() : nullptr;
}

// Takes what the script returned as it comes: anything but an array gives an empty list, and
// elements that are not strings are skipped, so ["a", 3, "b"] gives "a" and "b".
std::vector<std::string> toStringVector(const Sqrat::Object& list) {
    std::vector<std::string> paths;
    if (list.GetType() != OT_ARRAY) {
        return paths;
    }
    const Sqrat::Array array(list);
    for (SQInteger i = 0; i < array.GetSize(); ++i) {
        const Sqrat::Object element = array.GetSlot(i);
        if (element.GetType() == OT_STRING) {
            paths.push_back(element.Cast<std::string>());
        }
    }
    return paths;
}

} // namespace

SceneDescription MainMenuScene::description() {
    SceneDescription scene;
    scene.id = MAIN_MENU;
    scene.name = "main_menu";
    scene.music = [](const SceneCreationParams*) { return std::string("event:/Music/Hangar"); };
    scene.rebuild = [] { return std::make_shared<MainMenuCreationParams>(false); };
    // The menu's own windows answer the pause button.
    scene.pauseIsEscape = true;
    scene.make = [](const std::shared_ptr<SceneCreationParams>& params) {
        return std::make_unique<MainMenuScene>(params);
    };
    return scene;
}

MainMenuScene::MainMenuScene(const std::shared_ptr<SceneCreationParams>& params) : GameScene(MAIN_MENU) {
    const auto* menu = dynamic_cast<const MainMenuCreationParams*>(params.get());
    // Missing parameters, or those of another scene, mean no splash.
    m_showSplash = menu != nullptr && menu->showSplash;
    HSQUIRRELVM vm = scriptMachine();
    if (vm == nullptr) {
        return;
    }
    const Sqrat::Function factory(Sqrat::RootTable(vm), kTriggersFactory);
    if (factory.IsNull()) {
        // When the boot script itself failed, a missing factory is only the consequence, so it is
        // not reported as a problem of its own.
        if (const GameFlow* flow = services().flow; flow != nullptr && flow->bootScriptFailed()) return;
        report(std::string("the scripts define no ") + kTriggersFactory + "; the menu opens without its backdrop");
        return;
    }
    const GameState* state = services().gameState;
    const grelt::Id lastSystem = state != nullptr ? state->getLastVisitedSolarSystem() : grelt::Id();
    // A call that yields nothing leaves m_triggers null. callTrigger() then answers each request
    // with a null object, and the scene goes on without script content.
    if (const auto triggers = factory.Evaluate<Sqrat::Object>(lastSystem)) {
        m_triggers = *triggers;
    }
    const Sqrat::Object world = callTrigger("getWorld");
    if (world.GetType() == OT_STRING) {
        m_worldPath = world.Cast<std::string>();
    }
}

// Covers a scene destroyed without onDestroy(). That method clears both flags, so after it has run
// nothing is unregistered twice here.
MainMenuScene::~MainMenuScene() {
    if (m_hearingKeys) tb::TBWidgetListener::RemoveGlobalListener(this);
    // The game controller destroys the scene before its world.
    if (m_listening) m_world->timeManager().unregisterTimeListener(this);
}

void MainMenuScene::report(const std::string& problem) const { reportLoaderProblem("main_menu", problem); }

// Gives a null object when there is no trigger object, no such method or no result. Callers that
// use the result check its type first, which is what makes each script hook optional.
Sqrat::Object MainMenuScene::callTrigger(const char* method) {
    if (m_triggers.IsNull()) {
        return {};
    }
    const Sqrat::Function function(m_triggers, method);
    if (function.IsNull()) {
        return {};
    }
    const auto result = function.Evaluate<Sqrat::Object>();
    return result != nullptr ? *result : Sqrat::Object();
}

void MainMenuScene::loadResources() {
    grelt::ResourceManager& resources = grelt::svc().resourceManager();
    m_resources.push_back(kSplashEffect);
    // The splash shows the effect at once: it is waited for.
    m_splashEffectLoaded = resources.loadPackageAsync({kSplashEffect});
    // Blocks until the splash effect is in. The backdrop is requested only after this, so its much
    // longer list is not waited for here.
    resources.flushLoading();
    if (!m_showSplash) {
        // Behind the game's loading screen, which waits for it.
        loadBackdropResources();
    }
}

void MainMenuScene::loadBackdropResources() {
    // The script's own list comes first, then the flare resources, then the world file if the
    // script named one. The same list is kept in m_backdropPaths, because onDestroy() has to
    // unload exactly the package that was loaded.
    std::vector<std::string> paths = toStringVector(callTrigger("listResources"));
    for (const char* path : kFlareResources) {
        paths.emplace_back(path);
    }
    if (!m_worldPath.empty()) {
        paths.push_back(m_worldPath);
    }
    m_backdropLoading = grelt::svc().resourceManager().loadPackageAsync(paths);
    if (m_backdropLoading) {
        m_backdropPaths = paths;
    }
    m_resources.insert(m_resources.end(), paths.begin(), paths.end());
}

void MainMenuScene::onResourcesLoaded() {
    grelt::EngineController& engine = grelt::svc();
    grelt::GuiManager& gui = engine.guiManager();
    if (const std::string problem = ui::loadSceneSkin(kSkin, kSkinOverride); !problem.empty()) {
        report(problem);
    }
    // The game controller made this scene's world before the scene and keeps
    // it until the scene is destroyed.
    m_world = engine.world();
    if (m_world != nullptr) {
        // From here on the time manager holds a pointer to this scene. m_listening records that,
        // so the pointer is taken back exactly once, in onDestroy() or in the destructor.
        m_world->timeManager().registerTimeListener(this);
        m_listening = true;
    }
    if (!m_hearingKeys) {
        tb::TBWidgetListener::AddGlobalListener(this);
        m_hearingKeys = true;
    }
    if (m_showSplash) {
        auto* splash = new SplashAnimation(m_world);
        m_splash.Set(splash);
        gui.getRoot()->AddChild(splash);
        // The splash is already on screen while these load in the background; onUpdate() watches
        // for the end of loading and builds the scene then.
        loadBackdropResources();
    } else {
        initScene();
    }
}

// Builds everything behind and including the menu, once. The order matters: the world is loaded
// before the script's createScene, the camera exists before the skybox is placed at its position,
// and the rocks are collected last, when world and script have created their entities.
void MainMenuScene::initScene() {
    if (m_initialised) {
        return;
    }
    grelt::EngineController& engine = grelt::svc();
    grelt::World* world = m_world;
    if (world == nullptr) {
        return;
    }
    // Space: the backdrop's rocks tumble where they are.
    if (btDiscreteDynamicsWorld* physics = world->physics().getPhysicsWorld()) {
        physics->setGravity(btVector3(0, 0, 0));
    }
    // A world that fails to load is reported but does not stop the menu; the steps below run
    // without its entities.
    if (!m_worldPath.empty() && !engine.loadWorld(m_worldPath)) {
        report(m_worldPath + ": the menu's world cannot be loaded; the menu opens without it");
    }
    auto camera = std::make_shared<grelt::Camera>(glm::vec3(0.0f), 60.0f, 0.3f, 5000.0f);
    world->setCamera(camera);
    callTrigger("createScene");

    const Sqrat::Object skybox = callTrigger("getSkybox");
    if (skybox.GetType() == OT_STRING) {
        m_skybox = world->spawn();
        world->sceneGraph().setScale(m_skybox, glm::vec3(kSkyboxScale));
        world->staticMesh().add(m_skybox, grelt::Id(skybox.Cast<std::string>()));
        world->sceneGraph().setPosition(m_skybox, world->getCamera()->getPosition());
    }
    const Sqrat::Object flare = callTrigger("getSunFlareSettings");
    // Both flares are made together or not at all, depending on whether the script gives settings;
    // onUpdate() needs the pair.
    if (!flare.IsNull()) {
        m_sunFlare = std::make_unique<SunFlare>(*world, SunFlare::Settings::read(SceneVisualTable(ScriptValue(flare))));
        m_lensFlare = std::make_unique<LensFlare>(*world);
    }
    if (!m_triggers.IsNull()) {
        m_scriptOnUpdate = Sqrat::Function(m_triggers, "onUpdate");
    }

    auto* menu = new MainMenuUI(this);
    m_menu.Set(menu);
    tb::TBWidget* root = engine.guiManager().getRoot();
    root->AddChild(menu);
    root->OnInflateChild(menu);
    // The menu ignores input at first, and a timer ends that after kInputDelaySeconds. The timer
    // holds a safe pointer, not the window itself: if the menu is deleted before the time is up,
    // Get() returns null and the callback does nothing.
    menu->SetIgnoreInput(true);
    world->timeManager().addTimer(
        [guard = tb::TBWidgetSafePointer(menu)] {
            if (auto* window = static_cast<MainMenuUI*>(guard.Get())) window->onInputDelayOver();
        },
        kInputDelaySeconds);

    buildAsteroidSpins(*world);
    m_initialised = true;
}

// Gives each tagged rock one random direction, scaled by its "torque_magn" value, and keeps it for
// the life of the scene. A magnitude of 2 and the direction (0, 1, 0) give a torque of (0, 2, 0);
// a rock without the value gets zero. The bodies are kept as plain pointers, so the rocks have to
// outlive the list.
void MainMenuScene::buildAsteroidSpins(grelt::World& world) {
    m_asteroidSpins.clear();
    auto* data = world.findProcessor<DataComponentProcessor>();
    int bodiless = 0;
    for (grelt::Entity asteroid : world.tags().getEntitiesWithTag(kAsteroidTag)) {
        btRigidBody* body = world.physics().getBody(asteroid);
        if (body == nullptr) {
            ++bodiless;
            continue;
        }
        const float magnitude = data != nullptr ? data->getFloat(asteroid, kTorqueMagnitude, 0.0f) : 0.0f;
        m_asteroidSpins.push_back({body, utils::randomUnitVector() * magnitude});
    }
    if (bodiless > 0) {
        // A rock without a body cannot be spun; the others still are.
        report(std::to_string(bodiless) + " entities tagged ASTEROID_TAG in " + m_worldPath +
               " have no physics body and do not spin");
    }
}

void MainMenuScene::onUpdate() {
    grelt::EngineController& engine = grelt::svc();
    grelt::World* world = m_world;
    if (world == nullptr) {
        return;
    }
    const float dt = engine.timer().getFrameDelta(grelt::Timer::Channel::Game);
    // The skybox moves with the camera, so the camera can never get nearer to its walls and the
    // sky seems infinitely far away.
    if (m_skybox.isValid() && world->alive(m_skybox) && world->getCamera() != nullptr) {
        world->sceneGraph().setPosition(m_skybox, world->getCamera()->getPosition());
    }
    for (const AsteroidSpin& spin : m_asteroidSpins) {
        // Bullet puts slow bodies to sleep and does not move them, so each rock is woken before
        // its torque. The torque is applied again each frame because Bullet clears the forces it
        // has gathered after stepping.
        spin.body->activate(true);
        spin.body->applyTorque(btVector3(spin.torque.x, spin.torque.y, spin.torque.z));
    }
    if (engine.timer().getFixedFrameTime() > 0.0f) {
        // A recorded run waits for the backdrop's loader threads here, so
        // the prompt and the menu come at the same frame in every run.
        engine.resourceManager().flushLoading();
    }
    // Asked once per update, so that the splash and the start of the scene below act on the same
    // answer.
    const bool loading = engine.resourceManager().isLoading();
    if (auto* splash = static_cast<SplashAnimation*>(m_splash.Get())) {
        if (!loading) {
            splash->setResourcesReady();
        }
        if (splash->isFinished()) {
            splash->Die();
            // Cleared by hand because a dying widget can stay in the tree for a while, and the
            // safe pointer would still return it. With it cleared, the check below can open the
            // menu in this same frame.
            m_splash.Set(nullptr);
        }
    }
    // The path for a start with a splash: the splash must be gone and the backdrop loaded. Without
    // a splash, onResourcesLoaded() has already called initScene().
    if (m_splash.Get() == nullptr && !loading && !m_initialised) {
        initScene();
    }
    if (m_initialised && m_sunFlare != nullptr && m_lensFlare != nullptr) {
        // No sun direction in the world means the flares are left as they were this frame.
        if (const std::optional<glm::vec3> toSun = sunDirectionOf(*world)) {
            m_sunFlare->update(*toSun);
            m_lensFlare->update(*toSun);
        }
    }
    if (m_initialised) {
        m_scriptUpdate.call(m_scriptOnUpdate, dt);
    }
    if (m_leaveFade != nullptr) {
        m_leaveFade->update(dt);
        // finishLeave() resets the pending action, so it runs once even though the finished fade
        // stays here in later frames.
        if (m_leaveFade->isFinished() && m_pendingAction != PendingAction::NONE) {
            finishLeave();
        }
    }
}

// First step of each way out. Widgets and input are switched off at once so that no second choice
// can be made during the fade; the action itself waits for finishLeave().
void MainMenuScene::leave(PendingAction action) {
    grelt::EngineController& engine = grelt::svc();
    engine.guiManager().getRoot()->SetState(tb::WIDGET_STATE_DISABLED, true);
    engine.inputManager().setEnabled(false);
    m_pendingAction = action;
    m_leaveFade = std::make_unique<utils::ScreenFade>(m_world, utils::EaseLinear<float>, 0.0f, 1.0f, kLeaveFadeSeconds);
}

void MainMenuScene::startNewGame() { leave(PendingAction::NEW_GAME); }

void MainMenuScene::continueGame() { leave(PendingAction::CONTINUE); }

// Decodes the record only to see that it can be read, then keeps the raw bytes, which
// finishLeave() passes to GameFlow once the screen is black. On false nothing has changed and the
// menu stays usable.
bool MainMenuScene::loadSavedGame(const std::vector<std::uint8_t>& savedGame) {
    // A record that does not decode must not cost the player the menu, nor
    // send the hangar off with the game that was there before.
    if (savedGame.empty() || decodeGameState(savedGame) == nullptr) {
        return false;
    }
    m_savedGame = savedGame;
    leave(PendingAction::LOAD_GAME);
    return true;
}

void MainMenuScene::finishLeave() {
    // The fade takes its sprite along when it ends: this one keeps the
    // screen black until the next scene.
    grelt::World* world = m_world;
    m_blackback = world != nullptr ? utils::createBlackback(*world) : grelt::Entity();
    // Copied and cleared before it is acted on, so the check in onUpdate() does not call this
    // again next frame.
    const PendingAction action = m_pendingAction;
    m_pendingAction = PendingAction::NONE;
    grelt::TimeManager& engineTasks = grelt::svc().timeManager();
    switch (action) {
    case PendingAction::NEW_GAME:
        // The scene change is queued on the engine's time manager, not started inside this scene's
        // own update. The lambda captures nothing and asks services() again, so it does not depend
        // on this scene still being alive. The game is reset before the first mission is launched,
        // so the mission starts from the fresh state.
        engineTasks.enqueueForNextUpdate([] {
            GameFlow* flow = services().flow;
            if (flow == nullptr) return;
            flow->resetGame();
            const GameDatabase* database = services().database;
            std::shared_ptr<MissionDescription> mission =
                database != nullptr ? database->getMission(kFirstSystem, kFirstMission) : nullptr;
            flow->launchMission(mission, Json::Value());
        });
        break;
    case PendingAction::CONTINUE:
        engineTasks.enqueueForNextUpdate([] {
            if (GameFlow* flow = services().flow) flow->gotoScene(HANGAR, nullptr);
        });
        break;
    case PendingAction::LOAD_GAME: {
        GameFlow* flow = services().flow;
        if (m_savedGame.empty() || flow == nullptr) {
            break;
        }
        // Loading happens here and not in the queued step because its result decides what comes
        // next: on failure the player stays in the menu, and only on success is the hangar queued.
        if (!flow->loadGameFromBytes(m_savedGame)) {
            stayInMenu();
            break;
        }
        engineTasks.enqueueForNextUpdate([] {
            if (GameFlow* game = services().flow) game->gotoScene(HANGAR, nullptr);
        });
        break;
    }
    case PendingAction::NONE:
        break;
    }
}

// Takes back what leave() and finishLeave() did: the black quad goes, the fade is dropped, and the
// widgets and input work again. Only then is the menu told that the saved game was refused, so the
// player can act on it.
void MainMenuScene::stayInMenu() {
    grelt::EngineController& engine = grelt::svc();
    if (grelt::World* world = m_world; world != nullptr && world->alive(m_blackback)) {
        world->destroy(m_blackback);
    }
    m_blackback = grelt::Entity();
    m_leaveFade.reset();
    engine.guiManager().getRoot()->SetState(tb::WIDGET_STATE_DISABLED, false);
    engine.inputManager().setEnabled(true);
    if (auto* menu = static_cast<MainMenuUI*>(m_menu.Get())) {
        menu->savedGameRefused();
    }
}

void MainMenuScene::onDestroy() {
    // The script hears of the end first, while the flares, the listeners and the loaded packages
    // are all still there.
    callTrigger("onDestroy");
    // Their sprites and quads are the world's, which goes with the scene.
    m_lensFlare.reset();
    m_sunFlare.reset();
    grelt::EngineController& engine = grelt::svc();
    if (m_listening) m_world->timeManager().unregisterTimeListener(this);
    m_listening = false;
    if (m_hearingKeys) {
        tb::TBWidgetListener::RemoveGlobalListener(this);
        m_hearingKeys = false;
    }
    grelt::ResourceManager& resources = engine.resourceManager();
    // Each package is unloaded only if its loading was started, and the flag is cleared so that a
    // second call does not unload it again.
    if (m_splashEffectLoaded) {
        resources.unloadPackage({kSplashEffect});
        m_splashEffectLoaded = false;
    }
    if (m_backdropLoading) {
        resources.unloadPackage(m_backdropPaths);
        m_backdropLoading = false;
    }
    // leave() switched input off for the fade; without this the next scene would start with no
    // input.
    engine.inputManager().setEnabled(true);
}

// Opens the quit dialog when Escape is released. Being a global listener, it hears events meant
// for any widget, so it has to filter them itself; returning true marks the key as handled, false
// lets it go on to its target.
bool MainMenuScene::OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& ev) {
    if (ev.type != tb::EVENT_TYPE_KEY_UP || ev.special_key != tb::TB_KEY_ESC || widget == nullptr) {
        return false;
    }
    // Only a key nothing else answers reaches the menu: one aimed at the
    // root or at the menu window itself, with no other window open.
    tb::TBWidget* root = grelt::svc().guiManager().getRoot();
    tb::TBWidget* menu = m_menu.Get();
    if (widget != root && (menu == nullptr || (widget != menu && !menu->IsAncestorOf(widget)))) {
        return false;
    }
    // Any other window directly under the root keeps the key for itself. A window that is already
    // dying does not count, so Escape works again as soon as a dialog starts to close.
    for (tb::TBWidget* child = root->GetFirstChild(); child != nullptr; child = child->GetNext()) {
        if (child != menu && child->IsOfType<tb::TBWindow>() && !child->GetIsDying()) {
            return false;
        }
    }
    new QuitGameWindow;
    return true;
}

SplashAnimation* MainMenuScene::getSplash() const { return static_cast<SplashAnimation*>(m_splash.Get()); }

MainMenuUI* MainMenuScene::getMenu() const { return static_cast<MainMenuUI*>(m_menu.Get()); }

} // namespace zorva
