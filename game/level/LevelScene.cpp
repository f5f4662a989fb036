#include "game/database/LanguageText.h"
#include "game/level/LevelScene.h"

#include <cstdio>
#include <map>

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/controller/EngineController.h"
#include "engine/core/StringUtils.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "engine/world/WorldFileLoader.h"
#include "game/app/Events.h"
#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/app/GameSounds.h"
#include "game/app/GameWorlds.h"
#include "game/app/GlobalIds.h"
#include "game/app/SpriteUtils.h"
#include "game/database/GameDatabase.h"
#include "game/database/MissionDescription.h"
#include "game/database/PlayerShipDescription.h"
#include "game/database/WeaponDescription.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/GoodsComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "game/level/GamepadTutorialOverlay.h"
#include "game/level/PlayerRespawnSequence.h"
#include "game/level/StartFromPortalCinematic.h"
#include "game/mission/FreehuntRespawnParams.h"
#include "game/mission/LevelEntitiesFactory.h"
#include "game/mission/LevelEntitiesHelpers.h"
#include "game/mission/PlayerShipControlsState.h"
#include "game/online/PlatformServices.h"
#include "game/online/ServerAccessor.h"
#include "game/state/GameState.h"
#include "game/state/MissionOutcome.h"
#include "game/state/PlayerInventory.h"
#include "game/state/ShipUpgradeState.h"
#include "game/ui/common/GameIntro.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/level/HudInfoManager.h"
#include "game/ui/level/LevelHud_Mining.h"
#include "game/ui/level/LevelUi.h"
#include "game/visuals/LevelVisualEnvironment.h"
#include "game/visuals/PlayerShipCamera.h"
#include "sqrat.h"
#include "tb/TBCore.h"
#include "tb/TBLanguage.h"

namespace zorva {

namespace {

const grelt::Id kPlayerBullet("player_bullet");
const grelt::Id kPlayerVisuals("player");
const grelt::Id kAiComponent("ai");
constexpr const char* kFreeHuntRay = "data/materials/freehunt_ray_vfx.mtl";
constexpr const char* kFreeHuntGlow = "data/vfx/death_star_glow.vfx";
constexpr const char* kMissionCompleteScene = "mission_complete_scene";

// The parameters of an upgrade level the game state does not know yet.
struct Upgrades {
    const ShipUpgradeState* state = nullptr;
    std::int32_t level(std::int32_t param) const { return state != nullptr ? state->getLevelForParam(param) : 1; }
    std::int32_t skin() const { return state != nullptr ? state->getCurrentSkin() : 0; }
};

Upgrades upgradesOf(const GameState& state, grelt::Id ship) { return Upgrades{state.getShipUpgradeState(ship)}; }

const PlayerShipDescription* currentShip(const GameState* state) {
    const GameDatabase* database = services().database;
    return state != nullptr && database != nullptr ? database->getPlayerShip(state->getPlayerShip()) : nullptr;
}

// Euler angles in degrees, as glm turns them into a rotation: each halved
// in radians, composed x, y, z.
glm::quat orientationOf(const glm::vec3& degrees) { return glm::quat(glm::radians(degrees)); }

template <class P>
P* levelProcessor(grelt::World& world) {
    return world.findProcessor<P>();
}

// The language table's text; the key itself while the GUI is down.
std::string languageString(const char* key) {
    return tb::g_tb_lng != nullptr ? tb::g_tb_lng->GetString(tb::TBID(key)) : key;
}

} // namespace

SceneDescription LevelScene::description() {
    SceneDescription scene;
    scene.id = LEVEL;
    scene.name = "level";
    scene.make = [](const std::shared_ptr<SceneCreationParams>& params) {
        return std::make_unique<LevelScene>(params);
    };
    return scene;
}

LevelScene::LevelScene(const std::shared_ptr<SceneCreationParams>& params, GameMode::Factory modes,
                       const BattleCinematics& cinematics)
    : GameScene(LEVEL), m_modes(std::move(modes)), m_cinematics(cinematics) {
    if (const auto* level = dynamic_cast<const LevelCreationParams*>(params.get())) {
        m_params.mission = level->mission;
        m_params.extraParameters = level->extraParameters;
    }
}

LevelScene::~LevelScene() {
    // Mission scripts may keep their handles past the level: each use is
    // refused from now on instead of reaching freed objects.
    Sqrat::NotifyReleased(this);
    Sqrat::NotifyReleased(m_ui.get());
    Sqrat::NotifyReleased(static_cast<const grelt::Camera*>(m_playerCamera.get()));
    // The cinematics, the mode and the camera go before the level's world,
    // which the engine keeps until its scene is destroyed.
    if (m_listening) m_world->timeManager().unregisterTimeListener(this);
    m_waitingCinematic.reset();
    m_cinematicCallback = nullptr;
    m_cinematic.reset();
    m_playerCamera.reset();
    m_mode.reset();
    m_environment.reset();
    m_ui.reset();
    if (m_loading && grelt::svc().isInitialized()) {
        grelt::svc().resourceManager().flushLoading();
        grelt::svc().resourceManager().unloadPackage(m_resources);
    }
}

grelt::Id LevelScene::getMissionId() const { return m_params.mission != nullptr ? m_params.mission->m_id : grelt::Id(); }

LevelVisualEnvironment* LevelScene::getVisualEnvironment() const { return m_environment.get(); }

void LevelScene::fail(std::string why) {
    if (m_failure.empty()) m_failure = std::move(why);
}

// ---- loading ----------------------------------------------------------------

void LevelScene::loadResources() {
    collectResources();
    if (!m_failure.empty()) {
        return;
    }
    m_loading = grelt::svc().resourceManager().loadPackageAsync(m_resources);
}

void LevelScene::collectResources() {
    const MissionDescription* mission = m_params.mission.get();
    if (mission == nullptr) {
        fail("the level was asked for without a mission");
        return;
    }
    m_resources.clear();
    loadPackageManifest(kLevelCommonPackage, m_resources);
    const GameState* state = services().gameState;
    const bool hq = state != nullptr && state->isHighQualityGraphics();
    if (mission->m_type == MissionType::BATTLE) {
        loadPackageManifest(kBattlePackage, m_resources);
        if (hq) loadPackageManifest(kBattleHqPackage, m_resources);
    } else if (mission->m_type == MissionType::MINING) {
        loadPackageManifest(kMiningPackage, m_resources);
        if (hq) loadPackageManifest(kMiningHqPackage, m_resources);
    }
    if (mission->m_kind == MissionKind::FREE_HUNT) {
        m_resources.emplace_back(kFreeHuntRay);
        m_resources.emplace_back(kFreeHuntGlow);
    }
    for (std::string& path : mission->listResources()) m_resources.push_back(std::move(path));

    const PlayerShipDescription* ship = currentShip(state);
    if (ship == nullptr) {
        fail("mission " + mission->m_idText + ": the player's ship has no description in the game data");
        return;
    }
    m_resources.push_back(ship->getModel(upgradesOf(*state, state->getPlayerShip()).skin()));

    ScriptValue visual;
    if (!mission->sceneVisual(visual)) {
        fail("mission " + mission->m_idText + ": its scene_visual() is missing, fails or gives no table");
        return;
    }
    ScriptValue world;
    if (!visual.find("grelt_world", world) || world.type() != OT_STRING || world.toText().empty()) {
        fail("mission " + mission->m_idText + ": its scene_visual() names no grelt_world");
        return;
    }
    m_sceneVisual = visual.object();
    m_worldFile = world.toText();
    m_resources.push_back(m_worldFile);
}

// ---- the level's start ------------------------------------------------------

void LevelScene::onResourcesLoaded() {
    if (GameSounds* sounds = services().sounds) sounds->playMusic("");
    if (m_loading) refuseWithoutItsFiles();
    if (!m_failure.empty()) {
        leaveForTheMenu();
        return;
    }
    m_world = &createLevelWorld();
    grelt::World& world = *m_world;
    if (btDiscreteDynamicsWorld* physics = world.physics<grelt::PhysicsComponentProcessor>().getPhysicsWorld()) {
        physics->setGravity(btVector3(0, 0, 0));
    }
    createPlayer();
    if (!m_failure.empty()) {
        leaveForTheMenu();
        return;
    }
    addAiDriver();
    // The mission's world is read once the AI driver is there, so the
    // fighters it places fly.
    std::string why;
    const std::int32_t before = world.getEntitiesCount();
    if (!grelt::loadWorldFile(m_worldFile, world, &why)) {
        fail("mission " + m_params.mission->m_idText + ": " +
             (why.empty() ? m_worldFile + " is missing or cannot be loaded" : why));
        leaveForTheMenu();
        return;
    }
    if (world.getEntitiesCount() == before) {
        // Nothing to fight, mine or find: a script counting what is left
        // would call the mission won on its first frame.
        fail("mission " + m_params.mission->m_idText + ": " + m_worldFile + " places no entities");
        leaveForTheMenu();
        return;
    }
    armTheWorldsEnemies();

    m_playerCamera = std::make_shared<PlayerShipCamera>(*m_world, m_player);
    m_playerCamera->setPosition(glm::vec3(0.0f));
    world.setCamera(m_playerCamera);

    m_ui = std::make_unique<LevelUi>(world, m_params.mission, m_params.extraParameters);

    m_environment = std::make_unique<LevelVisualEnvironment>(world, ScriptValue(m_sceneVisual));
    if (auto* visuals = levelProcessor<VisualComponentProcessor>(world)) {
        visuals->setLevelEnvironment(m_environment.get());
    }

    if (m_modes) m_mode = m_modes(m_params.mission, this, m_player);

    world.timeManager().registerTimeListener(this);
    m_listening = true;
    grelt::ParticleSystemComponentProcessor::useConstantStep(kParticleStep);
    m_missionSeconds = 0.0f;

    const Json::Value& replaying = m_params.extraParameters.isObject() ? m_params.extraParameters["replaying"]
                                                                       : Json::Value::nullSingleton();
    logAnalyticsEvent("mission_started", {{"id", m_params.mission->m_idText},
                                          {"type", analyticsType()},
                                          {"kind", analyticsKind()},
                                          {"replaying", replaying.isBool() && replaying.asBool() ? "1" : "0"}});
}

std::string LevelScene::analyticsType() const { return m_params.mission->getKindName(); }

std::string LevelScene::analyticsKind() const { return m_params.mission->getTypeName(); }

void LevelScene::createPlayer() {
    GameState* state = services().gameState;
    const MissionDescription& mission = *m_params.mission;
    const PlayerShipDescription* ship = currentShip(state);
    if (ship == nullptr) {
        fail("mission " + mission.m_idText + ": the player's ship has no description in the game data");
        return;
    }
    const Upgrades upgrades = upgradesOf(*state, state->getPlayerShip());
    const std::int32_t skin = upgrades.skin();
    grelt::World& world = *m_world;
    m_player = world.spawnFromFile(ship->getModel(skin));
    if (!m_player) {
        fail("mission " + mission.m_idText + ": the ship model " + ship->getModel(skin) + " cannot be made");
        return;
    }
    auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    graph.setPosition(m_player, mission.m_initialPlayerPosition);
    graph.setOrientation(m_player, orientationOf(mission.m_initialPlayerOrientation));

    auto* player = levelProcessor<PlayerComponentProcessor>(world);
    auto* movement = levelProcessor<ShipMovementComponentProcessor>(world);
    if (player != nullptr) player->setPlayer(m_player);
    const float thrust = mission.m_type == MissionType::MINING ? ship->m_miningThrust : ship->m_defaultThrust;
    if (movement != nullptr) {
        movement->add(m_player);
        movement->setThrust(m_player, thrust);
        movement->setMaxSpeed(m_player, ship->m_maxSpeed);
    }
    if (auto* visuals = levelProcessor<VisualComponentProcessor>(world)) {
        visuals->add(m_player, kPlayerVisuals, Json::Value());
    }
    graph.setName(m_player, ENTITY_NAME_PLAYER);
    if (auto* goods = levelProcessor<GoodsComponentProcessor>(world)) {
        goods->add(m_player);
        goods->setCargoCapacity(m_player, static_cast<std::int32_t>(ship->getCargo(upgrades.level(7), skin)));
    }
    if (player != nullptr) {
        float boostTime = ship->getAccelerationTime(upgrades.level(3));
        if (mission.m_kind == MissionKind::EXPLORATION) boostTime *= 2.0f;
        player->initAcceleration(boostTime, ship->getAccelerationRestoreTime(upgrades.level(1)),
                                 ship->getAccelerationThrust(upgrades.level(2), skin), thrust);
    }
    if (auto* health = levelProcessor<HealthComponentProcessor>(world)) {
        health->add(m_player, ship->getShields(upgrades.level(0), skin));
    }
    if (mission.m_type == MissionType::BATTLE && state->m_playerInventory != nullptr) {
        const PlayerEquipment& equipment = state->m_playerInventory->getEquipment();
        if (auto* weapons = levelProcessor<WeaponComponentProcessor>(world)) {
            std::size_t slot = 0;
            for (const UniquePlayerItem& item : equipment.getItemsOfType(ItemType::PRIMARY_WEAPON)) {
                weapons->setWeapon(m_player, item.m_name, slot++, kPlayerBullet, item.m_upgradeLevel);
            }
        }
        const std::vector<UniquePlayerItem> secondary = equipment.getItemsOfType(ItemType::SECONDARY_WEAPON);
        const GameDatabase* database = services().database;
        const WeaponDescription* launcher =
            secondary.size() == 1 && database != nullptr ? database->getWeapon(secondary.front().m_name) : nullptr;
        auto* launchers = levelProcessor<MissileLauncherComponentProcessor>(world);
        if (launcher != nullptr && launchers != nullptr) {
            launchers->add(m_player, launcher->getMissileLauncherUpgrade(secondary.front().m_upgradeLevel),
                           kPlayerBullet, glm::vec3(0.0f, -1.0f, 1.0f));
        }
    }
    auto& tags = world.tags<grelt::TagComponentProcessor>();
    tags.add(m_player, NPC_TEAM_PLAYER);
    tags.add(m_player, grelt::Id("PLAYER_TAG"));
}

void LevelScene::addAiDriver() {
    grelt::World& world = *m_world;
    world.addProcessor(std::make_unique<AIComponentProcessor>(world, m_player));
    world.registerEntityComponentLoader(kAiComponent, std::make_unique<AIComponentLoader>());
}

void LevelScene::armTheWorldsEnemies() {
    grelt::World& world = *m_world;
    auto* ai = levelProcessor<AIComponentProcessor>(world);
    if (ai == nullptr) return;
    // The enemy ships the level's world places fly as those the factory
    // spawns: at the top speed their data gives, hunting the player's side.
    for (const grelt::Entity enemy : world.tags<grelt::TagComponentProcessor>().getEntitiesWithTag(NPC_ENEMY_TAG)) {
        if (!ai->has(enemy)) continue;
        LevelEntitiesFactory::flyAtDataSpeed(world, enemy);
        LevelEntitiesHelpers::huntThePlayer(world, enemy);
    }
}

// ---- a level that cannot be played --------------------------------------------

void LevelScene::refuseWithoutItsFiles() {
    // A mesh, an entity or a world file that did not load leaves ships
    // without bodies that nothing can hit, or nothing to fight: the level
    // cannot be won, so it is not played.
    for (const grelt::ResourceManager::LoadFailure& missing : grelt::svc().resourceManager().loadFailures()) {
        // The level's own world has its own line, once it is applied.
        if (missing.path == m_worldFile) continue;
        const char* path = missing.path.c_str();
        if (!grelt::utils::endsWith(path, ".mesh") && !grelt::utils::endsWith(path, ".entity") &&
            !grelt::utils::endsWith(path, ".world") && !grelt::utils::endsWith(path, ".anim")) {
            continue;
        }
        fail("mission " + m_params.mission->m_idText + ": " + missing.path +
             (missing.neededBy.empty() ? std::string() : " (needed by " + missing.neededBy + ")") +
             " is not loaded: " + missing.reason);
        return;
    }
}

void LevelScene::leaveForTheMenu() {
    // A file that found no memory as it loaded is part of the game's story
    // of memory running out, told as the rest of it is (held until the game
    // is back on its feet, or left for the one line of a run that ends for
    // want of memory); a file that is missing or bad is told at once.
    const std::string line = m_failure + "; back to the main menu";
    if (grelt::utils::endsWith(m_failure.c_str(), "out of memory")) {
        tellOutOfMemory(line.c_str());
    } else {
        std::fprintf(stderr, "zorva: %s\n", line.c_str());
    }
    // The switch that made this scene is still running: the way out goes at
    // the start of the next engine update.
    grelt::svc().timeManager().enqueueForNextUpdate([] {
        if (GameFlow* flow = services().flow) flow->gotoScene(MAIN_MENU, std::make_shared<MainMenuCreationParams>(false));
    });
}

// ---- every frame --------------------------------------------------------------

void LevelScene::onUpdate() {
    if (m_ui == nullptr) {
        return;
    }
    const float dt = grelt::svc().timer().getFrameDelta(grelt::Timer::Channel::Game);
    // The world (and with it this listener) stands still while the game is
    // paused, so this is the time played.
    m_missionSeconds += dt;
    const PlayerShipControlsState controls = m_ui->getControlsState();
    if (m_environment != nullptr) m_environment->update(dt);
    if (m_cinematic != nullptr) {
        m_cinematic->update(dt);
        if (m_cinematic->isCompleted()) completeCinematic();
    }
    if (m_mode != nullptr) {
        m_mode->onUpdate(controls);
        if (m_mode != nullptr) {
            // Kept the moment it is decided: whatever ends the run from now
            // on (the outro, a scene change, memory running out, a kill)
            // finds it on disk.
            commitDecidedOutcome();
            const GameMode::State state = m_mode->getState();
            if (state == GameMode::State::OUTRO) {
                m_ui->setUiVisible(false);
                m_ui->controlsEnabled = false;
            } else if (state == GameMode::State::FINISHED) {
                endLevel();
            }
        }
    }
    if (m_ui != nullptr) m_ui->centerObjectivesLayout();
}

bool LevelScene::completeCinematic() {
    m_ui->setUiVisible(true);
    m_ui->controlsEnabled = true;
    m_cinematic.reset();
    std::function<void()> callback = std::move(m_cinematicCallback);
    m_cinematicCallback = nullptr;
    if (callback) callback();
    // A script's cinematic that waited for this one comes next, unless the
    // callback has installed another already.
    if (m_waitingCinematic != nullptr && m_cinematic == nullptr) {
        setCinematic(std::move(m_waitingCinematic), nullptr);
    }
    return true;
}

void LevelScene::setCinematic(std::unique_ptr<MissionCinematic> cinematic, std::function<void()> onCompleted) {
    HudNotification::hide();
    m_cinematic = std::move(cinematic);
    m_cinematicCallback = std::move(onCompleted);
    if (m_ui != nullptr) {
        m_ui->setUiVisible(false);
        m_ui->controlsEnabled = false;
    }
}

void LevelScene::playScriptCinematic(std::unique_ptr<MissionCinematic> cinematic) {
    if (m_cinematic != nullptr && m_cinematicCallback) {
        m_waitingCinematic = std::move(cinematic);
        return;
    }
    setCinematic(std::move(cinematic), nullptr);
}

void LevelScene::enableControls(bool enabled) {
    if (m_ui != nullptr) m_ui->controlsEnabled = enabled;
}

void LevelScene::setUiVisible(bool visible) {
    if (m_ui != nullptr) m_ui->setUiVisible(visible);
}

// ---- what the mission's rules ask of the level --------------------------------

// The world createLevelWorld made for this level.
grelt::World& LevelScene::getWorld() { return *m_world; }

Sqrat::Object LevelScene::scriptObject(HSQUIRRELVM vm) {
    Sqrat::Var<LevelScene*>::push(vm, this);
    return Sqrat::PopObject(vm);
}

bool LevelScene::playCinematic(const CinematicRequest& request, std::function<void()> onCompleted) {
    const BattleCinematics::Maker* maker = nullptr;
    switch (request.kind) {
    case CinematicRequest::Kind::INTRO:
    case CinematicRequest::Kind::OUTRO: {
        const auto& makers =
            request.kind == CinematicRequest::Kind::INTRO ? m_cinematics.intros : m_cinematics.outros;
        const auto found = makers.find(request.type);
        if (found != makers.end()) maker = &found->second;
        break;
    }
    case CinematicRequest::Kind::WON_OUTRO:
        maker = &m_cinematics.wonOutro;
        break;
    case CinematicRequest::Kind::FAIL_OUTRO:
        maker = &m_cinematics.failOutro;
        break;
    case CinematicRequest::Kind::PORTAL_INTRO:
        setCinematic(std::make_unique<StartFromPortalCinematic>(*m_world, request.cameraPosition,
                                                                request.cameraAngles, request.portal),
                     std::move(onCompleted));
        return true;
    }
    if (maker == nullptr || !*maker) return false;
    std::unique_ptr<MissionCinematic> cinematic = (*maker)(request.table, this);
    if (cinematic == nullptr) return false;
    setCinematic(std::move(cinematic), std::move(onCompleted));
    return true;
}

void LevelScene::showNotice(MissionNotice notice) {
    if (m_ui == nullptr) return;
    switch (notice) {
    case MissionNotice::NO_TARGET:
        m_ui->showGeneralInfo(tb::TBStr(languageString("NO_TARGET").c_str()), tb::TBID(), 1.0f, 800.0f);
        GameSounds::playSound("event:/Gameplay/UI/mining_fail");
        break;
    case MissionNotice::NOT_SAVED:
        // The notice a refused purchase shows, told the level's way.
        m_ui->showGeneralInfo(tb::TBStr(languageString("GAME_SAVE_FAILED").c_str()), tb::TBID(), 2.0f, 800.0f);
        GameSounds::playSound("event:/Gameplay/UI/mining_fail");
        break;
    case MissionNotice::GO_TO_PORTAL:
        if (HudInfoManager* info = m_ui->getInfo()) {
            const std::string objective = languageString("GOTO_PORTAL");
            info->newObjective(objective.c_str(), objective.c_str());
        }
        break;
    }
}

void LevelScene::showCollectedOre(const Inventory& ore) {
    std::string text;
    for (const auto& [item, count] : ore.getItems()) {
        text += formatThousands(count) + "x ";
        // Goods ids and language keys hash their names alike.
        text += tb::g_tb_lng != nullptr ? tb::g_tb_lng->GetString(tb::TBID(item.getId())) : "";
        text += "\n";
    }
    if (m_ui != nullptr) {
        if (m_ui->isInfoBusy()) {
            m_ui->setInfoText(text.c_str());
        } else {
            m_ui->showGeneralInfo(text.c_str(), tb::TBID(), 2.8f, 50.0f);
        }
    }
    GameSounds::playSound("event:/Gameplay/UI/hud_gameplay_notif");
}

void LevelScene::reportCargoFull() {
    if (m_ui == nullptr) return;
    m_ui->showGeneralInfo(languageString("CARGO_IS_FULL").c_str(), tb::TBID("GameplayCenterHudInfoYellow"), 30.0f,
                          800.0f);
    if (auto* hud = dynamic_cast<LevelHud_Mining*>(m_ui->getHud())) hud->cargoFull = true;
}

void LevelScene::askLeaveMiningLocation(std::function<void(bool leave)> answer) {
    if (m_ui == nullptr) return;
    if (auto* hud = dynamic_cast<LevelHud_Mining*>(m_ui->getHud())) hud->askLeave(std::move(answer));
}

void LevelScene::hideHint() { HudNotification::hide(); }

void LevelScene::onPauseRequested() {
    if (m_ui != nullptr) m_ui->onPauseRequested();
}

void LevelScene::showGameIntro(std::function<void()> onFinished) {
    auto* intro = new GameIntro(getGameIntroTexts());
    if (tb::TBWidget* root = ui::guiRoot()) {
        intro->SetRect(tb::TBRect(0, 0, ui::screenWidth(), ui::screenHeight()));
        root->AddChild(intro);
        intro->SetZ(tb::WIDGET_Z_TOP);
        intro->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
    }
    setUiVisible(false);
    enableControls(false);
    intro->onFinished = std::move(onFinished);
}

bool LevelScene::showPadLesson() {
    if (!ui::hasGameControllers() && !platform::isTvDevice()) return false;
    // A lesson like the tutorial's: Escape or the pad's pause opens the
    // pause over it, and it stays for after.
    utils::markAsLesson(new GamepadTutorialOverlay(GamepadTutorialOverlay::kLayout, GameHold::take()));
    return true;
}

std::unique_ptr<MissionRespawn> LevelScene::startRespawn(grelt::Entity player, const FreehuntRespawnParams& params) {
    return std::make_unique<PlayerRespawnSequence>(*m_world, player, m_ui.get(), params);
}

std::string LevelScene::formatMissionTime(float seconds) {
    const int t = static_cast<int>(seconds);
    return std::to_string(t / 60) + ":" + std::to_string(t % 60);
}

void LevelScene::commitDecidedOutcome() {
    if (m_outcome == nullptr) {
        if (m_mode == nullptr || !m_mode->isDecided()) return;
        m_outcome = std::make_shared<MissionOutcome>(m_params.mission, m_mode->getResult());
        logAnalyticsEvent("mission_completed", {{"id", m_params.mission->m_idText},
                                                {"type", analyticsType()},
                                                {"kind", analyticsKind()},
                                                {"won", m_outcome->isWon() ? "1" : "0"},
                                                {"time", formatMissionTime(m_missionSeconds)}});
        // Announced before it is written: what the quests and the story
        // make of it goes into the same record.
        publish(m_outcome->announcement());
    }
    if (GameState* state = services().gameState) m_outcome->apply(*state);
}

void LevelScene::onRunEnding() {
    commitDecidedOutcome();
}

void LevelScene::endLevel() {
    if (m_ended) return;
    m_ended = true;
    m_ui->setUiVisible(false);
    m_ui->controlsEnabled = false;
    commitDecidedOutcome();
    const std::shared_ptr<const MissionOutcome> outcome = m_outcome;
    m_mode.reset();
    grelt::World& world = *m_world;
    world.staticMesh<grelt::StaticMeshComponentProcessor>().enableRender(false);
    utils::createBlackback(world);
    if (GameFlow* flow = services().flow) flow->setPaused(true);
    // The results only show the outcome, kept since the mission was
    // decided: a scene change that drops this switch costs the player
    // nothing.
    grelt::svc().timeManager().enqueueForNextUpdate([outcome] {
        auto params = std::make_shared<MissionCompleteSceneCreationParams>(outcome);
        if (GameFlow* flow = services().flow) flow->gotoSceneImmediately(grelt::Id(kMissionCompleteScene), params);
    });
}

// ---- the end --------------------------------------------------------------------

void LevelScene::onDestroy() {
    if (m_listening) m_world->timeManager().unregisterTimeListener(this);
    m_listening = false;
    // Left with the mission decided (quit or retried from the pause menu in
    // the outro, memory running out, the results' switch dropped): the
    // outcome was kept when it was decided. Only what running out of memory
    // cut short then is finished here.
    commitDecidedOutcome();
    m_mode.reset();
    if (m_loading) {
        m_loading = false;
        grelt::ResourceManager& resources = grelt::svc().resourceManager();
        resources.flushLoading();
        resources.unloadPackage(m_resources);
    }
}

} // namespace zorva
