/*
 * Runs the hangar from its resource loads to their release: building fills the waiting world with
 * the ship, the interface and an orbit camera, and each frame's update then drives camera moves,
 * idle turning, the loot box and the sky. Screen changes go through startMove, whose first step
 * takes input away and may swap the camera, and whose completion gives input back and may swap the
 * ship model. The interface asks for these changes through the host methods, and closed windows
 * come back as events. Ship list, displayed ship and world camera are shared between the steps, so
 * a running move is completed before another begins.
 */
#include "game/scenes/HangarScene.h"

#include <algorithm>
#include <new>

#include <glm/gtc/quaternion.hpp>

#include "engine/controller/EngineController.h"
#include "engine/core/TimeManager.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/resources/EntityHolder.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/AnimatedMeshComponentProcessor.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/script/ScriptManager.h"
#include "engine/world/World.h"
#include "game/app/ArcballCamera.h"
#include "game/app/CameraMove.h"
#include "game/app/CustomScriptComponentProcessor.h"
#include "game/app/GameServices.h"
#include "game/app/GameSounds.h"
#include "game/app/GlobalIds.h"
#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/PlayerShipDescription.h"
#include "game/database/SolarSystemSettings.h"
#include "game/gameplay/LoaderReports.h"
#include "game/scenes/LootBoxAnimation.h"
#include "game/scenes/SceneCreationParams.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/common/ModalSpinner.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/FullScreenWindow.h"
#include "game/ui/hangar/HangarUi.h"
#include "game/ui/hangar/ShipUniformsWindow.h"
#include "game/ui/hangar/UpgradeShipWindow.h"
#include "tb/TBWidget.h"

namespace zorva {

namespace {

const grelt::Id kHangarLastStoryMission("ss_daar_battle_14");
const grelt::Id kHangarScriptEntity("hangar_script_entity");
const grelt::Id kHangarSkybox("hangar_skybox");
constexpr const char* kHangarMusic = "event:/Music/Hangar";

// Where every shown model is put, and the orbit's centre when there is no ship entity to ask.
const glm::vec3 kHangarShipPosition(0.0f, 4.0f, 0.0f);
const glm::vec3 kShipsViewPosition(0.0f, 11.0f, -16.0f);
// Quaternions written x, y, z, w; glm takes w first.
const glm::quat kShipsViewOrientation(0.00423369f, -0.00105562f, 0.9702865f, 0.2419196f);
// The upgrade and uniforms close-ups share this point and differ only in orientation.
const glm::vec3 kHangarCloseUpPosition(6.0f, 9.6f, -12.263f);
const glm::quat kUpgradeOrientation(0.3967239f, -0.1063019f, 0.8806945f, 0.2359814f);
const glm::quat kUniformsOrientation(0.3796060f, -0.0737880f, 0.9052575f, 0.1759643f);
constexpr float kHangarOrbitRadius = 14.0f;
constexpr float kHangarOrbitMinPitch = 5.0f;
constexpr float kHangarOrbitMaxPitch = 90.0f;
constexpr float kHangarParticleStep = 1.0f / 30.0f;
// The skin shown once the uniforms close-up has arrived, whatever skin the game state holds;
// closeUniforms goes back to the state's own.
constexpr std::int32_t kHangarPirateSkin = 1;

void reportHangar(const std::string& problem) { reportLoaderProblem("hangar", problem); }

// A hangar model is a mesh, or an entity description whose first mesh is
// shown.
std::string hangarMeshOf(const std::string& path) {
    // The length is tested first because size() - 7 would wrap round on a shorter string. "a.mesh"
    // comes back as it is, and so does an empty path; "a.entity" goes on to its description. An
    // entity without a description or without a mesh gives an empty string, which spawnShipModel
    // takes as nothing to add.
    if (path.size() < 7 || path.compare(path.size() - 7, 7, ".entity") != 0) return path;
    const Json::Value* description = grelt::EntityHolder::findDescription(grelt::svc().resourceManager(), path);
    if (description == nullptr) return {};
    std::vector<std::string> meshes;
    grelt::EntityHolder::collectDependencies(*description, meshes);
    for (const std::string& mesh : meshes) {
        if (mesh.size() > 5 && mesh.compare(mesh.size() - 5, 5, ".mesh") == 0) return mesh;
    }
    return {};
}

// Carries over position and orientation alone; whatever else the target camera was made with
// stays. Used when cameras are swapped, so the new one starts where the old one stood.
void copyCameraPose(grelt::Camera& to, const grelt::Camera& from) {
    to.setPosition(from.getPosition());
    to.setOrientation(from.getOrientation());
}

} // namespace

SceneDescription HangarScene::description() {
    SceneDescription scene;
    scene.id = HANGAR;
    scene.name = "hangar";
    scene.music = [](const SceneCreationParams* params) {
        // Null parameters, or those of another kind, make the cast give null and so choose the
        // usual music. The finale needs a won mission with exactly the last story id; losing that
        // same mission keeps the usual music.
        const auto* after = dynamic_cast<const HangarSceneCreationParams*>(params);
        const bool finale = after != nullptr && after->missionWon && after->missionId == kHangarLastStoryMission;
        return std::string(finale ? "event:/Music/electric_dream" : kHangarMusic);
    };
    scene.make = [](const std::shared_ptr<SceneCreationParams>& params) {
        return std::make_unique<HangarScene>(params);
    };
    return scene;
}

HangarScene::HangarScene(const std::shared_ptr<SceneCreationParams>& /*params*/) : GameScene(HANGAR) {
    if (GameFlow* flow = services().flow) {
        flow->setGamepadListener(this);
        flow->addLifecycleListener(this);
    }
}

// Also serves a scene that is destroyed without onDestroy. m_listening is set only where the world
// was not null and cleared once the listener is taken off, so the listener is removed one time and
// m_world needs no test here.
HangarScene::~HangarScene() {
    if (GameState* state = ui::gameState()) state->m_equipReminderCount = 0;
    if (GameFlow* flow = services().flow) {
        // Another screen may have taken the pad by now; only ours is let go.
        if (flow->getGamepadListener() == this) flow->setGamepadListener(nullptr);
        flow->removeLifecycleListener(this);
    }
    m_windowPoppedSubscription = {};
    if (m_listening) {
        m_world->timeManager().unregisterTimeListener(this);
    }
    // The loot box goes first: its finish callback uses m_world, the saved camera and m_ui.
    m_lootBox.reset();
    m_cameraMove.reset();
    m_ui.reset();
}

void HangarScene::loadResources() {
    std::vector<std::string> paths = LootBoxAnimation::listResources();
    loadPackageManifest(kPackage, paths);
    const GameState* state = ui::gameState();
    const GameDatabase* database = ui::database();
    // Without a state or a database the scene still loads the manifest, the loot box and the dust.
    // A ship model left out here is fetched by spawnShipModel when it is first shown.
    if (state != nullptr && database != nullptr) {
        if (const SolarSystemSettings* system = database->getSolarSystem(state->getLastVisitedSolarSystem())) {
            if (!system->m_hangarShieldPreview.empty()) paths.push_back(system->m_hangarShieldPreview);
        }
        if (const PlayerShipDescription* ship = database->getPlayerShip(state->getPlayerShip())) {
            const std::string model = ship->getHangarModel(state->getCurrentShipSkin());
            if (!model.empty()) paths.push_back(model);
        }
    }
    paths.push_back(kDust);
    // spawnShipModel searches this list to tell whether a model still has to be asked for.
    m_resourcePaths = paths;
    // Only a list the resource manager accepted is remembered, so onDestroy unloads exactly what
    // was taken on.
    if (grelt::svc().isInitialized() && grelt::svc().resourceManager().loadPackageAsync(paths)) m_loads.push_back(paths);
}

// The order matters. The world file is loaded before its script entity is looked up, the ship
// entity is spawned before a model is put on it, and the orbit camera is made after that because
// it centres on the ship's position. m_built comes last and opens the host methods that test it.
void HangarScene::onResourcesLoaded() {
    grelt::EngineController& engine = grelt::svc();
    if (GameFlow* flow = services().flow) flow->saveGame();
    // The game controller made this scene's world before the scene and keeps
    // it until the scene is destroyed.
    m_world = engine.world();
    grelt::World* world = m_world;
    engine.loadWorld(kWorld);
    if (world != nullptr) {
        grelt::addAnimatedMeshProcessor(*world, engine.resourceManager(), [] { return ui::gameFrameSeconds(); });
    }
    grelt::ParticleSystemComponentProcessor::useConstantStep(kHangarParticleStep);
    if (world != nullptr) {
        const grelt::Entity scripted = world->sceneGraph().getByName(kHangarScriptEntity);
        if (auto* scripts = world->findProcessor<CustomScriptComponentProcessor>(); scripts != nullptr && scripted) {
            m_script = scripts->getInstance(scripted);
        }
        // From here on callScript returns silently for a missing script, so this is the one report
        // of it.
        if (m_script.IsNull()) reportHangar("the hangar world has no scripted hangar_script_entity");
    }
    m_ui = std::make_unique<HangarUi>(this);
    if (world != nullptr) m_shipEntity = world->spawn();
    const GameState* state = ui::gameState();
    if (state != nullptr) spawnShipModel(state->getPlayerShip(), state->getCurrentShipSkin());
    rebuildShipList();
    if (world != nullptr) {
        world->timeManager().registerTimeListener(this);
        m_listening = true;
    }
    m_windowPoppedSubscription = ui::subscribe(this, &HangarScene::onFullScreenWindowPopped);
    m_arcballCamera = makeOrbitCamera();
    if (world != nullptr) world->setCamera(m_arcballCamera);
    callScript("onHangarLoaded", &m_shipEntity);
    updateProps();
    m_built = true;
}

// Stops the callbacks and drops the interface before the save and the unloading, so neither runs
// under a live hangar screen. A camera move still under way is left to the destructor and does not
// get its completion from here.
void HangarScene::onDestroy() {
    grelt::EngineController& engine = grelt::svc();
    utils::hideModalSpinner();
    if (m_listening) {
        m_world->timeManager().unregisterTimeListener(this);
        m_listening = false;
    }
    m_lootBox.reset();
    m_ui.reset();
    m_windowPoppedSubscription = {};
    if (GameFlow* flow = services().flow) flow->saveGame();
    if (engine.isInitialized()) {
        // Loads still under way are brought in first, so that no list is unloaded while part of it
        // is on its way.
        engine.resourceManager().flushLoading();
        for (const std::vector<std::string>& load : m_loads) engine.resourceManager().unloadPackage(load);
    }
    m_loads.clear();
    m_built = false;
}

// Idle time grows only while no camera move runs and nobody swipes. The camera is dealt with
// before the sky, so the sky is centred on this frame's camera position and not on the last one.
void HangarScene::onUpdate() {
    const float dt = ui::gameFrameSeconds();
    if (m_cameraMove != nullptr) {
        m_idleTime = 0.0f;
        // The completion may start the next move: the finished one is told
        // apart by pointer.
        CameraMove* running = m_cameraMove.get();
        if (running->update(dt) && m_cameraMove.get() == running) m_cameraMove.reset();
    } else if (m_arcballCamera != nullptr && m_arcballCamera->isSwiping()) {
        m_idleTime = 0.0f;
    } else {
        m_idleTime += dt;
    }
    if (m_arcballCamera != nullptr) {
        // Decided anew each frame from open windows and running moves, so a setFrozen made by a
        // move's steps holds only until the next update agrees or overrules it.
        const bool busy = (m_ui != nullptr && m_ui->isAnyWindowOpen()) || m_cameraMove != nullptr;
        if (busy != m_arcballCamera->isFrozen()) m_arcballCamera->setFrozen(busy);
        if (m_arcballCamera->isFrozen()) {
            m_idleTime = 0.0f;
        } else if (m_idleTime >= kIdleOrbitSeconds) {
            if (!m_arcballCamera->rotateYaw(kIdleOrbitDegreesPerSecond * dt)) m_idleTime = 0.0f;
        }
    }
    if (m_lootBox != nullptr) {
        m_lootBox->update(dt);
        // A finished box is dropped here, after its update has returned, and not from inside its
        // own callback.
        if (m_lootBox->m_finished) m_lootBox.reset();
    }
    keepSkyboxAroundCamera();
    if (m_ui != nullptr) m_ui->update();
}

void HangarScene::keepSkyboxAroundCamera() {
    grelt::World* world = m_world;
    if (world == nullptr || world->getCamera() == nullptr) return;
    // The sky is a box around the camera: centred elsewhere its corners
    // and faces would show.
    const grelt::Entity sky = world->sceneGraph().getByName(kHangarSkybox);
    if (sky) world->sceneGraph().setPosition(sky, world->getCamera()->getPosition());
}

void HangarScene::leaveForMainMenu() {
    // The posted function captures nothing of the scene and asks for the flow again when it runs,
    // so it does not depend on this scene still being there.
    ui::postToEngine([] {
        if (GameFlow* flow = services().flow) flow->gotoScene(MAIN_MENU, std::make_shared<MainMenuCreationParams>(false));
    });
}

void HangarScene::showLootBoxAnimation(const DailyRewardData& reward, std::function<void()> onEnded) {
    grelt::World* world = m_world;
    // With no world there is no show, and onEnded is not called.
    if (world == nullptr) return;
    // A show still running ends first and gives the hangar's camera back;
    // the new one then saves that camera, not the old show's.
    m_lootBox.reset();
    m_savedCamera = world->getCamera();
    m_lootBox = std::make_unique<LootBoxAnimation>(*world, kLootBoxPosition, reward);
    // The camera is put back before the HUD gets the focus, and the caller's onEnded runs last, so
    // it finds the hangar as it was before the show. Holding this is sound because the scene owns
    // the box.
    m_lootBox->m_onFinished = [this, onEnded = std::move(onEnded)] {
        if (grelt::World* shown = m_world) shown->setCamera(m_savedCamera);
        if (m_ui != nullptr) m_ui->focusHud();
        if (onEnded) onEnded();
    };
}

// Only makes the camera; the caller puts it into the world. It circles the ship entity's world
// position at a distance of 14 with the pitch kept from 5 to 90 degrees. With the ship at (0, 4,
// 0), that is the centre.
std::shared_ptr<ArcballCamera> HangarScene::makeOrbitCamera() const {
    glm::vec3 center = kHangarShipPosition;
    if (grelt::World* world = m_world; world != nullptr && m_shipEntity) {
        center = world->sceneGraph().getWorldPosition(m_shipEntity);
    }
    auto camera =
        std::make_shared<ArcballCamera>(m_world, center, kHangarOrbitRadius, kHangarOrbitMinPitch, kHangarOrbitMaxPitch);
    camera->setGamepadControl(true);
    return camera;
}

// Puts a plain camera in place of the world's current one, at the same pose, so a move can drive
// it without orbit control. startMove reads the world camera after this has run and so moves the
// new one.
void HangarScene::placeFixedCamera() {
    grelt::World* world = m_world;
    if (world == nullptr) return;
    auto camera = std::make_shared<grelt::Camera>(glm::vec3(0.0f), 60.0f, 1.0f, 6500.0f);
    if (const std::shared_ptr<grelt::Camera> current = world->getCamera()) copyCameraPose(*camera, *current);
    world->setCamera(camera);
}

void HangarScene::callScript(const char* function, const grelt::Entity* argument) {
    if (m_script.IsNull()) return;
    const Sqrat::Function call(m_script, function);
    if (call.IsNull()) {
        // One flag serves all function names: after the first missing function is reported, later
        // ones are passed over in silence.
        if (!m_reportedScript) reportHangar(std::string("the hangar script has no ") + function + "; the hangar goes on without it");
        m_reportedScript = true;
        return;
    }
    // The callback record is made at the first call of a name and kept for later calls, while the
    // function itself is looked up in the script each time.
    grelt::ScriptCallback& callback =
        m_scriptCalls.try_emplace(function, std::string(function) + " of the hangar script").first->second;
    if (argument != nullptr) {
        callback.call(call, *argument);
    } else {
        callback.call(call);
    }
}

// Replaces the mesh on the one ship entity, which stays the same for the whole scene. When the
// world, the entity or the ship's description is missing, it returns early and leaves both the old
// model and m_displayedShip as they were.
void HangarScene::spawnShipModel(grelt::Id ship, std::int32_t skin) {
    grelt::World* world = m_world;
    const GameDatabase* database = ui::database();
    const PlayerShipDescription* description = database != nullptr ? database->getPlayerShip(ship) : nullptr;
    if (world == nullptr || !m_shipEntity || description == nullptr) return;
    auto& meshes = world->staticMesh();
    if (meshes.has(m_shipEntity)) meshes.remove(m_shipEntity);
    const std::string path = description->getHangarModel(skin);
    grelt::ResourceManager& resources = grelt::svc().resourceManager();
    // A model is asked for once per scene: browsing from ship A to B and back to A loads B on the
    // way out and nothing on the return. Its list joins m_loads and is released with the others in
    // onDestroy.
    if (!path.empty() && std::find(m_resourcePaths.begin(), m_resourcePaths.end(), path) == m_resourcePaths.end()) {
        m_resourcePaths.push_back(path);
        // The browsed ship is shown at once: the frame waits for its model.
        if (resources.loadPackageAsync({path})) m_loads.push_back({path});
        resources.flushLoading();
    }
    auto& graph = world->sceneGraph();
    // A description scale of 0.8 gives 0.8 * 12.5 = 10 in the world.
    graph.setScale(m_shipEntity, description->m_scale * kShipScaleFactor);
    graph.setPosition(m_shipEntity, kHangarShipPosition);
    graph.setOrientation(m_shipEntity, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    const std::string mesh = hangarMeshOf(path);
    if (!mesh.empty()) meshes.add(m_shipEntity, grelt::Id(mesh.c_str()));
    // Tests the result and not the path, so an empty path, an entity without a mesh and a failed
    // add all end in the same report.
    if (!meshes.has(m_shipEntity)) reportHangar("the hangar model " + path + " did not load; the pad stays empty");
    // Set even when the model did not load: it names the ship that was asked for, which closeShips
    // compares with the player's own.
    m_displayedShip = ship;
}

// Puts the player's ship first, then the owned ships, then the rest, the last two groups by
// sorting id. With C current, A and B owned with ids 2 and 1, and D not owned, the list is C, B,
// A, D. Without a database or a state the old list stays.
void HangarScene::rebuildShipList() {
    const GameDatabase* database = ui::database();
    const GameState* state = ui::gameState();
    if (database == nullptr || state == nullptr) return;
    const grelt::Id current = state->getPlayerShip();
    std::vector<grelt::Id> owned;
    std::vector<grelt::Id> others;
    for (const grelt::Id ship : database->getPlayerShipIds()) {
        if (ship == current) continue;
        (state->hasShip(ship) ? owned : others).push_back(ship);
    }
    // Stable, and Ids break ties: equal sorting ids keep one order.
    const auto bySortingId = [database](grelt::Id a, grelt::Id b) {
        const PlayerShipDescription* da = database->getPlayerShip(a);
        const PlayerShipDescription* db = database->getPlayerShip(b);
        // A ship without a description sorts as 0.
        const int sa = da != nullptr ? da->m_sortingId : 0;
        const int sb = db != nullptr ? db->m_sortingId : 0;
        if (sa != sb) return sa < sb;
        return a.toString() < b.toString();
    };
    std::stable_sort(owned.begin(), owned.end(), bySortingId);
    std::stable_sort(others.begin(), others.end(), bySortingId);
    m_ships.clear();
    m_ships.push_back(current);
    m_ships.insert(m_ships.end(), owned.begin(), owned.end());
    m_ships.insert(m_ships.end(), others.begin(), others.end());
    // Index 0 is the player's ship. The model is not touched here, so a caller that had another
    // ship on show has to spawn the right one itself, as closeShips does.
    m_currentShipIndex = 0;
}

void HangarScene::selectShip(int index) {
    // An empty list must leave before the clamp, whose upper bound would be -1, below its lower
    // one.
    if (m_ships.empty()) return;
    // Stepping past an end stays on it: with five ships, index 5 becomes 4, equals the current
    // index and returns without respawning the model.
    index = std::clamp(index, 0, static_cast<int>(m_ships.size()) - 1);
    if (index == m_currentShipIndex) return;
    m_currentShipIndex = index;
    const grelt::Id ship = m_ships[static_cast<std::size_t>(index)];
    const GameState* state = ui::gameState();
    spawnShipModel(ship, state != nullptr ? state->getShipSkin(ship) : 0);
    // The two flags tell the interface that the ship is the first or the last of the list; with a
    // single ship both would be true.
    if (m_ui != nullptr) m_ui->showShip(ship, index == 0, index == static_cast<int>(m_ships.size()) - 1);
}

// Shows the crates while the inventory holds NPC_LOOT and the cargo while it holds ORE. It runs
// after the build and after every popped full-screen window, since either may follow a change of
// the inventory.
void HangarScene::updateProps() {
    grelt::World* world = m_world;
    const GameState* state = ui::gameState();
    if (world == nullptr || state == nullptr || state->m_playerInventory == nullptr) return;
    const Inventory& items = state->m_playerInventory->m_otherItems;
    const std::pair<const char*, bool> props[] = {{"stuff_crates", items.countByType(ItemType::NPC_LOOT) != 0},
                                                  {"stuff_cargo", items.countByType(ItemType::ORE) != 0}};
    for (const auto& [name, shown] : props) {
        const grelt::Entity prop = world->sceneGraph().getByName(grelt::Id(name));
        if (prop && world->staticMesh().has(prop)) {
            world->staticMesh().setVisible(prop, shown);
        } else if (!m_reportedMissingProp) {
            // Said once: the props are looked at after every screen.
            m_reportedMissingProp = true;
            reportHangar(std::string("the hangar world has no ") + name + " to show");
        }
    }
}

void HangarScene::openShipsView() {
    // The interface asks only while the scene is built, as it did while the
    // scene listened for its requests.
    if (m_built) showShips();
}

void HangarScene::closeShipsView() {
    if (!m_built) return;
    // Goes back one level at a time: from the preview to the ships list, and from the list to the
    // hangar.
    if (m_previewMode) {
        disableShipPreviewMode();
    } else {
        closeShips();
    }
}

void HangarScene::browseShips(int step) {
    if (!m_built) return;
    // selectShip clamps the step, so the click below is heard even when the list is already at its
    // end.
    selectShip(m_currentShipIndex + step);
    GameSounds::playSound("event:/CommonSounds/click_2");
}

void HangarScene::showShipPreview() {
    if (m_built) enableShipPreviewMode();
}

void HangarScene::leaveForGalaxyMap() {
    if (!m_built) return;
    // Outside the widget's handler: the hangar and its HUD go with the
    // scene change.
    ui::postToEngine([] {
        if (GameFlow* flow = services().flow) flow->gotoScene(GALAXY_MAP, nullptr);
    });
}

void HangarScene::onFullScreenWindowPopped(const events::UiFullScreenWindowPopped& event) {
    // The cast gives null for a window of another kind; such a window moves no camera and only has
    // the props looked at again.
    if (tb::TBSafeCast<UpgradeShipWindow>(event.window) != nullptr) closeUpgrade();
    if (tb::TBSafeCast<ShipUniformsWindow>(event.window) != nullptr) closeUniforms();
    updateProps();
}

void HangarScene::showCloseUp(HangarCloseUp closeUp) {
    switch (closeUp) {
    case HangarCloseUp::UPGRADE: showUpgrade(); break;
    case HangarCloseUp::UNIFORMS: showUniforms(); break;
    }
}

// Target and orientation are taken by value so that before can change them through its references,
// as closeShips does. The completion is owed in every case except a failure: it runs on arrival,
// when a later move cuts this one short, or at once when there is no camera.
void HangarScene::startMove(const Before& before, glm::vec3 position, glm::quat orientation, float seconds,
                            std::function<void()> completion) {
    if (m_cameraMove != nullptr) {
        // The running move ends at its target and completes before the
        // next one turns input off again.
        std::unique_ptr<CameraMove> running = std::move(m_cameraMove);
        running->finish();
    }
    // A move turns input off until its completion turns it on again. One
    // that memory running out cuts short (its start, its completion) turns
    // it back on as it fails: the hangar is never left with nothing to press.
    const auto inputBackOn = [this] {
        if (m_ui != nullptr) m_ui->setInputEnabled(true);
    };
    try {
        if (before) before(position, orientation);
        grelt::World* world = m_world;
        // Read only after before has run, since that step may have put another camera into the
        // world.
        std::shared_ptr<grelt::Camera> camera = world != nullptr ? world->getCamera() : nullptr;
        // Nothing to move, but the completion still has to run, as it is what turns the input on
        // again.
        if (camera == nullptr) {
            completion();
            return;
        }
        m_cameraMove = std::make_unique<CameraMove>(
            camera, position, orientation, utils::EaseLinear<glm::vec3>,
            [inputBackOn, completion = std::move(completion)] {
                // This runs later, from the update or from finish, when the try block around the
                // move's creation has long been left; so it needs a handler of its own.
                try {
                    completion();
                } catch (const std::bad_alloc&) {
                    inputBackOn();
                    throw;
                }
            },
            seconds);
    } catch (const std::bad_alloc&) {
        inputBackOn();
        throw;
    }
}

// The first step for moves that change nothing but the input; it leaves the target as given and
// keeps the current world camera.
HangarScene::Before HangarScene::inputOff() {
    return [this](glm::vec3&, glm::quat&) {
        if (m_ui != nullptr) m_ui->setInputEnabled(false);
    };
}

void HangarScene::showShips() {
    startMove(
        [this](glm::vec3&, glm::quat&) {
            // The orbit camera stays in m_arcballCamera while a fixed one takes its place in the
            // world; closeShips makes a fresh orbit camera for the way back.
            if (m_arcballCamera != nullptr) m_arcballCamera->setFrozen(true);
            if (m_ui != nullptr) m_ui->setInputEnabled(false);
            placeFixedCamera();
        },
        kShipsViewPosition, kShipsViewOrientation, kMoveSeconds,
        [this] {
            if (m_ui != nullptr) {
                // The front of the list is the player's ship, the one standing on the pad when the
                // view opens. The view is opened before input returns.
                m_ui->openShipsView(m_ships.empty() ? grelt::Id() : m_ships.front());
                m_ui->setInputEnabled(true);
            }
        });
}

void HangarScene::closeShips() {
    startMove(
        [this](glm::vec3& position, glm::quat& orientation) {
            if (m_ui != nullptr) {
                m_ui->closeShipsView();
                m_ui->setInputEnabled(false);
            }
            // The new orbit camera places itself; the move flies there from
            // where the ships view left the camera.
            m_arcballCamera = makeOrbitCamera();
            // The target is read while the new camera is still at its own orbit pose. Only then is
            // the current pose copied into it; the other way round, start and target would be the
            // same and the camera would stay at the ships view.
            position = m_arcballCamera->getPosition();
            orientation = m_arcballCamera->getOrientation();
            if (grelt::World* world = m_world) {
                if (const std::shared_ptr<grelt::Camera> current = world->getCamera()) copyCameraPose(*m_arcballCamera, *current);
                world->setCamera(m_arcballCamera);
            }
            m_arcballCamera->setFrozen(true);
            const GameState* state = ui::gameState();
            // Played only when the pad shows another ship than the player's. Browsing to B and
            // closing with A still chosen runs the animation, and A's model comes with the
            // completion; closing with B chosen runs none.
            if (state != nullptr && state->getPlayerShip() != m_displayedShip) {
                GameSounds::playSound3D("event:/Hangar/hangar_open_1", glm::vec3(0.0f));
                callScript("animateSelectShip");
            }
        },
        {}, {}, kMoveSeconds,
        [this] {
            if (m_arcballCamera != nullptr) m_arcballCamera->setFrozen(false);
            // Model and list return to the player's ship together, because rebuildShipList sets
            // the index to 0 without changing the model.
            if (const GameState* state = ui::gameState()) spawnShipModel(state->getPlayerShip(), state->getCurrentShipSkin());
            rebuildShipList();
            showNewShipNotice();
            if (m_ui != nullptr) {
                m_ui->setInputEnabled(true);
                m_ui->focusHud();
            }
        });
}

void HangarScene::showNewShipNotice() {
    GameState* state = ui::gameState();
    if (state == nullptr || !state->m_newShipObtained) return;
    if (HudNotification* notice = HudNotification::create(tb::TBID("hangar_notification_new_ship"), 0)) {
        // The crafted variant is the same notice under another id.
        if (state->m_newShipCrafted) notice->SetID(tb::TBID("_hud_notif_new_ship_crafted"));
    }
    // Cleared even when no notice could be created, so one new ship leads to one attempt.
    state->m_newShipObtained = false;
    state->m_newShipCrafted = false;
}

void HangarScene::enableShipPreviewMode() {
    startMove(
        [this](glm::vec3&, glm::quat&) {
            if (m_ui != nullptr) {
                m_ui->setShipsPreviewMode(true);
                m_ui->setInputEnabled(false);
            }
        },
        kShipsViewPosition, kShipsViewOrientation, kPreviewSeconds,
        [this] {
            // This camera is held by the world and not by m_arcballCamera, so the update's
            // freezing and idle turning do not reach it. The pose is copied after the yaw is set,
            // and the view therefore starts from where the move ended.
            std::shared_ptr<ArcballCamera> preview = makeOrbitCamera();
            preview->setYaw(-90.0f);
            if (grelt::World* shown = m_world) {
                if (const std::shared_ptr<grelt::Camera> current = shown->getCamera()) copyCameraPose(*preview, *current);
                shown->setCamera(preview);
            }
            if (m_ui != nullptr) m_ui->setInputEnabled(true);
            // Set on arrival, so closeShipsView takes this for the preview only once the preview
            // camera is in place.
            m_previewMode = true;
        });
}

void HangarScene::disableShipPreviewMode() {
    startMove(
        [this](glm::vec3&, glm::quat&) {
            m_previewMode = false;
            if (m_ui != nullptr) {
                m_ui->setShipsPreviewMode(false);
                m_ui->setInputEnabled(false);
            }
            // Replaces the preview's orbit camera at the pose the player left it in, and the move
            // flies back to the ships view from there.
            placeFixedCamera();
        },
        kShipsViewPosition, kShipsViewOrientation, kMoveSeconds,
        [this] {
            if (m_ui != nullptr) m_ui->setInputEnabled(true);
        });
}

void HangarScene::showUpgrade() {
    startMove(inputOff(), kHangarCloseUpPosition, kUpgradeOrientation,
              kMoveSeconds, [this] {
                  if (m_ui == nullptr) return;
                  m_ui->setInputEnabled(true);
                  m_ui->focusTopWindow();
              });
}

// Reached through the popped-window event. It returns to the ships view and not to the hangar, so
// the focus goes to that view.
void HangarScene::closeUpgrade() {
    startMove(inputOff(), kShipsViewPosition,
              kShipsViewOrientation, kMoveSeconds, [this] {
                  if (m_ui == nullptr) return;
                  m_ui->setInputEnabled(true);
                  m_ui->focusShipsView();
              });
}

void HangarScene::showUniforms() {
    startMove(inputOff(), kHangarCloseUpPosition, kUniformsOrientation,
              kMoveSeconds, [this] {
                  if (m_ui != nullptr) {
                      m_ui->setInputEnabled(true);
                      m_ui->focusTopWindow();
                  }
                  // The skin changes after the camera has arrived. The ship stays the displayed
                  // one, which need not be the player's.
                  spawnShipModel(m_displayedShip, kHangarPirateSkin);
              });
}

void HangarScene::closeUniforms() {
    startMove(inputOff(), kShipsViewPosition,
              kShipsViewOrientation, kMoveSeconds, [this] {
                  if (m_ui != nullptr) {
                      m_ui->setInputEnabled(true);
                      m_ui->focusShipsView();
                  }
                  // State is read when the move ends, so a ship or skin changed in the meantime is
                  // what appears on the pad.
                  if (const GameState* state = ui::gameState()) {
                      spawnShipModel(state->getPlayerShip(), state->getCurrentShipSkin());
                  }
              });
}

} // namespace zorva
