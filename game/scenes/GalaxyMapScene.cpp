/*
 * Runs a scene with two exclusive resting views, one solar system or the map of systems, under one
 * HUD. Loading picks the system from the game state, and its view appears directly, with no
 * transition. Later changes share one pattern: GUI input goes off, a transition object is stored,
 * and its callback destroys the old view, waits for pending packages, builds the new view and
 * turns input back on. The per-frame update steps the views, the HUD and the transition, then
 * tells the HUD once when the new view has settled. m_loads holds the package lists exactly as
 * they were requested, because teardown unloads them in that form.
 */
#include "game/scenes/GalaxyMapScene.h"

#include <algorithm>

#include "engine/controller/EngineController.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Camera.h"
#include "engine/world/World.h"
#include "fmod/EventInstance.h"
#include "game/app/CameraMoveWithFade.h"
#include "game/app/Events.h"
#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/app/GameSounds.h"
#include "game/app/GlobalIds.h"
#include "game/database/GalaxyMapSettings.h"
#include "game/database/GameDatabase.h"
#include "game/database/SolarSystemSettings.h"
#include "game/gameplay/LoaderReports.h"
#include "game/scenes/GalaxyMap.h"
#include "game/scenes/SolarSystem.h"
#include "game/state/GameState.h"
#include "game/state/Tutorial.h"
#include "game/ui/common/TutorialStages.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/galaxy_map/GalaxyMapUi.h"
#include "tb/TBWidget.h"

namespace zorva {

namespace {

constexpr const char* kSolarSystemPackage = "data/packages/solar_system.package";
constexpr const char* kGalaxyMapPackage = "data/packages/galaxy_map.package";
constexpr const char* kWorld = "data/scene_nodes/game_scenes/galaxy_map.world";
constexpr const char* kAmbience = "event:/GalaxyMap/galaxy_map_2";
constexpr float kIntoSystemSeconds = 0.5f;
constexpr float kOutToMapSeconds = 1.5f;
// Distance the camera travels against its viewing direction on the way out. With position (0, 0,
// 500) and direction (0, 0, -1) the target is (0, 0, 730).
constexpr float kBackAway = 230.0f;

// Each call makes a separate camera object, so replacing the world's camera leaves the previous
// one as it was for whoever still holds it.
std::shared_ptr<grelt::Camera> freshCamera() { return std::make_shared<grelt::Camera>(glm::vec3(0.0f), 60.0f, 1.0f, 6500.0f); }

// The view change fades on its own; the fade from black of the switch into
// this scene would darken it twice.
void dropSceneSwitchFade() {
    if (GameFlow* flow = services().flow) flow->removeScreenFade();
}

} // namespace

// The scene takes no creation parameters: rebuild returns a null pointer and make ignores its
// argument. What to show is read from the game state while loading, so a rebuilt scene opens the
// system visited last at that time.
SceneDescription GalaxyMapScene::description() {
    SceneDescription scene;
    scene.id = GALAXY_MAP;
    scene.name = "galaxy_map";
    scene.music = [](const SceneCreationParams*) { return std::string("event:/Music/Hangar"); };
    scene.rebuild = [] { return std::shared_ptr<SceneCreationParams>(); };
    scene.make = [](const std::shared_ptr<SceneCreationParams>&) { return std::make_unique<GalaxyMapScene>(); };
    return scene;
}

GalaxyMapScene::GalaxyMapScene() : GameScene(GALAXY_MAP) {}

// After onDestroy these resets find null pointers and do nothing. The order is spelled out because
// members would otherwise go in reverse declaration order, which destroys the HUD after both views
// instead of before them.
GalaxyMapScene::~GalaxyMapScene() {
    m_transition.reset();
    m_ui.reset();
    m_galaxyMap.reset();
    m_solarSystem.reset();
}

// Returns null without a database, or when neither the system nor the map's first entry can be
// found, so callers check the result. The report flag lasts as long as the scene: three lookups of
// unknown systems give one report.
const SolarSystemSettings* GalaxyMapScene::settingsOf(grelt::Id system) {
    const GameDatabase* database = ui::database();
    if (database == nullptr) return nullptr;
    if (const SolarSystemSettings* settings = database->getSolarSystem(system)) return settings;
    const GalaxyMapSettings* map = database->getGalaxyMapSettings();
    if (map == nullptr || map->entries().empty()) return nullptr;
    const SolarSystemSettings* first = database->getSolarSystem(map->entries().front().name);
    if (!m_reportedUnknownSystem) {
        m_reportedUnknownSystem = true;
        reportLoaderProblem("galaxy_map", "the game data has no solar system " + system.toString() +
                                              "; the galaxy map's first system opens");
    }
    return first;
}

void GalaxyMapScene::loadResources() {
    m_packages.clear();
    loadPackageManifest(kSolarSystemPackage, m_packages);
    const GameState* state = ui::gameState();
    const SolarSystemSettings* settings = settingsOf(state != nullptr ? state->getLastVisitedSolarSystem() : grelt::Id());
    m_systemSkybox = settings != nullptr ? settings->m_skybox : std::string();
    if (!m_systemSkybox.empty()) m_packages.push_back(m_systemSkybox);
    // The first request is recorded as one combined list, skybox included. Adding the skybox as a
    // list of its own would make the later unload differ from the load.
    m_loads = {m_packages};
    grelt::svc().resourceManager().loadPackageAsync(m_packages);
}

void GalaxyMapScene::onResourcesLoaded() {
    grelt::EngineController& engine = grelt::svc();
    // The game controller made this scene's world before the scene and keeps
    // it until the scene is destroyed.
    m_world = engine.world();
    engine.loadWorld(kWorld);
    // The HUD is made before the system view and outlives it in both teardown paths.
    m_ui = std::make_unique<GalaxyMapUi>(this);
    const GameState* state = ui::gameState();
    if (const SolarSystemSettings* settings =
            settingsOf(state != nullptr ? state->getLastVisitedSolarSystem() : grelt::Id())) {
        m_solarSystem = std::make_unique<SolarSystem>(*m_world, this, *settings);
    }
    m_ui->onFirstSolarSystemShown();
    m_ui->focusSolarSystem();
    m_viewAtRest = false;
    if (m_world != nullptr) {
        m_world->timeManager().registerTimeListener(this);
        // Remembers the registration so that onDestroy unregisters only what was registered, and
        // uses m_world only in that case.
        m_listening = true;
    }
    std::vector<std::string> galaxyMap;
    loadPackageManifest(kGalaxyMapPackage, galaxyMap);
    // The skybox package is in (the controller waited for it): this load may
    // start now and runs while the player looks at the system.
    if (engine.resourceManager().loadPackageAsync(galaxyMap)) m_loads.push_back(galaxyMap);
    m_packages.insert(m_packages.end(), galaxyMap.begin(), galaxyMap.end());
    GameSounds::playSound("event:/GalaxyMap/galaxy_map_1");
    m_ambience = GameSounds::createEventInstance(kAmbience);
    if (m_ambience != nullptr) m_ambience->start();
}

void GalaxyMapScene::onDestroy() {
    grelt::EngineController& engine = grelt::svc();
    if (m_listening) m_world->timeManager().unregisterTimeListener(this);
    m_listening = false;
    // The transition goes first because its callback captures this scene and works on the views
    // and the HUD destroyed below.
    m_transition.reset();
    m_ui.reset();
    m_galaxyMap.reset();
    m_solarSystem.reset();
    if (m_ambience != nullptr) {
        // Nothing else would stop it: it would play on in the next scene.
        m_ambience->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT);
        // Release does not cut the fade-out short: FMOD frees a released instance once it has
        // stopped.
        m_ambience->release();
        m_ambience = nullptr;
    }
    if (engine.isInitialized()) {
        // An unload while a package still loads would be refused.
        engine.resourceManager().flushLoading();
        for (const std::vector<std::string>& load : m_loads) engine.resourceManager().unloadPackage(load);
    }
    m_loads.clear();
    m_packages.clear();
}

void GalaxyMapScene::onUpdate() {
    if (m_solarSystem != nullptr) m_solarSystem->update();
    if (m_galaxyMap != nullptr) m_galaxyMap->update(ui::gameFrameSeconds());
    if (m_ui != nullptr) m_ui->update();
    // The finished transition is dropped here and not in its own callback, which would destroy the
    // function while it runs. Dropping it before the check below lets the view count as resting in
    // the same frame.
    if (m_transition != nullptr && m_transition->update(ui::gameFrameSeconds())) m_transition.reset();
    // Hints and captions placed while the labels still move would end up
    // over them; a window opened meanwhile (a location's details) goes
    // first.
    const bool resting = m_transition == nullptr && (m_ui == nullptr || !m_ui->isBusy()) &&
                         ((m_solarSystem != nullptr && !m_solarSystem->isCameraMoving()) ||
                          (m_galaxyMap != nullptr && !m_galaxyMap->isAnimating()));
    // The flag makes this a single call per view. If the camera stops while the HUD is busy for
    // three more frames, the call comes on the fourth; later map movement does not repeat it until
    // a callback clears the flag.
    if (resting && !m_viewAtRest) {
        m_viewAtRest = true;
        if (m_ui != nullptr) m_ui->onViewAtRest();
    }
}

void GalaxyMapScene::showSolarSystem(grelt::Id system) {
    const SolarSystemSettings* settings = settingsOf(system);
    // Leaving has to happen before input is switched off, since only the transition's callback
    // switches it on again.
    if (settings == nullptr || m_world == nullptr) return;
    GalaxyMapUi::setGuiInput(false);
    if (m_galaxyMap != nullptr) m_galaxyMap->setEntranceLabelsVisible(false);
    ui::publish(events::SimpleEvent{events::simple_event::SOLAR_SYSTEM_OPENING});
    dropSceneSwitchFade();
    grelt::ResourceManager& resources = grelt::svc().resourceManager();
    if (!m_systemSkybox.empty()) {
        const std::vector<std::string> alone{m_systemSkybox};
        // Only a skybox requested by itself is unloaded here. Starting with two lists, the scene's
        // and the map's, the first change finds no match and adds the new skybox as a third; the
        // next change finds that one, unloads it and adds its successor.
        auto load = std::find(m_loads.begin(), m_loads.end(), alone);
        if (load != m_loads.end()) {
            resources.unloadPackage(alone);
            m_loads.erase(load);
        }
        auto it = std::find(m_packages.begin(), m_packages.end(), m_systemSkybox);
        if (it != m_packages.end()) m_packages.erase(it);
    }
    m_systemSkybox = settings->m_skybox;
    if (!m_systemSkybox.empty()) {
        m_packages.push_back(m_systemSkybox);
        // The previous load is consumed by now: the view change that showed
        // the galaxy map ended with a flush.
        if (resources.loadPackageAsync({m_systemSkybox})) m_loads.push_back({m_systemSkybox});
    }
    // The callback keeps the id and looks the settings up again when it runs, rather than holding
    // a pointer across the fade. It is the id of the settings found, so a fallback system stays
    // the same one.
    const grelt::Id id = settings->m_id;
    m_transition = std::make_unique<utils::CameraMoveWithFade>(
        *m_world, glm::vec3(0.0f),
        [this, id] {
            m_galaxyMap.reset();
            // Blocks until the skybox requested above has arrived, so the system view is built
            // with its packages loaded.
            grelt::svc().resourceManager().flushLoading();
            if (const SolarSystemSettings* shown = settingsOf(id)) {
                m_solarSystem = std::make_unique<SolarSystem>(*m_world, this, *shown);
            }
            // Cleared only now, with the new view in place, so the rest check applies to this view
            // and not to the one just left.
            m_viewAtRest = false;
            ui::publish(events::SimpleEvent{events::simple_event::SOLAR_SYSTEM_SHOWN});
            if (m_ambience != nullptr) m_ambience->setPaused(false);
            GalaxyMapUi::setGuiInput(true);
            if (m_ui != nullptr) m_ui->focusSolarSystem();
        },
        kIntoSystemSeconds);
}

void GalaxyMapScene::showGalaxyMap() {
    grelt::World* world = m_world;
    if (world == nullptr) return;
    GalaxyMapUi::setGuiInput(false);
    std::shared_ptr<grelt::Camera> camera = freshCamera();
    if (const std::shared_ptr<grelt::Camera> current = world->getCamera()) {
        // The new camera takes over the current position and orientation, so the picture does not
        // jump when the cameras are swapped.
        camera->setPosition(current->getPosition());
        camera->setOrientation(current->getOrientation());
    }
    world->setCamera(camera);
    ui::publish(events::SimpleEvent{events::simple_event::GALAXY_MAP_OPENING});
    dropSceneSwitchFade();
    const glm::vec3 target = camera->getPosition() + camera->getDir() * -kBackAway;
    m_transition = std::make_unique<utils::CameraMoveWithFade>(
        *world, target,
        [this] {
            m_solarSystem.reset();
            // The backward move left the camera away from the origin; the map starts with a new
            // one there.
            m_world->setCamera(freshCamera());
            grelt::svc().resourceManager().flushLoading();
            m_galaxyMap = std::make_unique<GalaxyMap>(*m_world, this);
            if (GameState* state = ui::gameState()) state->m_newLocationUnlocked = false;
            m_viewAtRest = false;
            GalaxyMapUi::setGuiInput(true);
            ui::publish(events::SimpleEvent{events::simple_event::GALAXY_MAP_SHOWN});
            // The labels live in the HUD, which takes input again once the
            // event has brought it back.
            if (m_galaxyMap != nullptr) m_galaxyMap->focusCurrentEntrance();
        },
        kOutToMapSeconds);
    GameSounds::playSound("event:/GalaxyMap/galaxy_map_open");
    // The ambience pauses as soon as the change begins, whereas the way back resumes it only once
    // the system view has been built.
    if (m_ambience != nullptr) m_ambience->setPaused(true);
}

void GalaxyMapScene::collectFocusWidgets(std::vector<tb::TBWidget*>& widgets) const {
    if (m_solarSystem != nullptr) m_solarSystem->collectFocusWidgets(widgets);
    if (m_galaxyMap != nullptr) {
        // The map fills its own list, which is then appended, so entries already in widgets stay
        // in front whatever the map does with the list it is given.
        std::vector<tb::TBWidget*> labels;
        m_galaxyMap->collectFocusWidgets(labels);
        widgets.insert(widgets.end(), labels.begin(), labels.end());
    }
}

} // namespace zorva
