/*
 * Puts the game's parts together before anything runs. The constructor fills the registries of
 * native types, worlds and scenes, then enters their addresses in the services table along with
 * plain functions that open windows or spawn things in a level. Code holding the table can thus
 * call up, say, the options window without naming its class. The event log comes separately,
 * through setEventLog, and may be absent.
 */
#include "game/flow/GameRoot.h"

#include "game/ai/AiBehaviours.h"
#include "game/ai/DroneDefender.h"
#include "game/gameplay/BombController.h"
#include "game/gameplay/GameplayComponents.h"
#include "game/gameplay/TurretController.h"
#include "game/gameplay/PowerupComponentProcessor.h"
#include "game/mission/LevelEntitiesFactory.h"
#include "game/mission/LevelEntitiesHelpers.h"
#include "game/level/LevelScene.h"
#include "game/level/MissionCompleteScene.h"
#include "game/database/EventTexts.h"
#include "game/app/EventLog.h"
#include "game/scenes/SceneFactory.h"
#include "game/ui/common/GameServicesPopup.h"
#include "game/ui/common/WindowEventLog.h"
#include "game/level/LevelTutorialStages.h"
#include "game/ui/hangar/OptionsWindow.h"
#include "game/ui/narrative/NarrativeFullScreenWindow.h"
#include "game/visuals/LevelPresentation.h"

namespace zorva {

void registerNativeTypes(NativeTypes& types) {
    types.registerType(BombController::MyTypeInfo);
    types.registerType(TurretController::MyTypeInfo);
    types.registerType(DroneDefender::MyTypeInfo);
    registerAiBehaviours(types);
}

GameRoot::GameRoot() {
    registerNativeTypes(m_nativeTypes);
    grelt::WorldBuiltins& builtins = grelt::WorldBuiltins::global();
    registerGameComponentLoaders(builtins);
    registerGameplayComponents(builtins, m_worlds, levelPresentation());
    registerLevelVisuals(builtins, m_worlds);
    // Loot and health boxes come out of the level's entity factory, in the
    // world of the processor that drops them.
    m_worlds.addLevelProcessor([](grelt::World& world) {
        // A world without this processor is passed over. The dropper refers to its world and does
        // not own it, so it must not be called after that world has gone.
        if (auto* powerups = world.findProcessor<PowerupComponentProcessor>()) {
            powerups->setDropper([&world](const PowerupCreationParams& params) {
                return LevelEntitiesFactory::newPowerup(world, params);
            });
        }
    });
    registerMetaGameScenes(m_scenes);
    m_scenes.add(LevelScene::description());
    m_scenes.add(MissionCompleteScene::description());

    // The table gets bare addresses of this object's own members, so these entries hold only as
    // long as the root lives.
    m_services.nativeTypes = &m_nativeTypes;
    m_services.worlds = &m_worlds;
    m_services.lastSetSettings = &m_lastSet;
    m_services.accelerometer = &m_accelerometer;
    m_services.platform = &m_platform;
    m_services.loaderReports = &m_loaderReports;
    // The pause menu reaches the options window through the table.
    m_services.optionsWindow = &OptionsWindow::open;
    m_services.tutorialStage = &showLevelTutorialStage;
    // Teleporting bosses leave through the same flash as arriving ships.
    m_services.npcPortalVfx = &LevelEntitiesHelpers::spawnNpcPortalVfx;
    m_services.newEnemyNpcShip = &LevelEntitiesHelpers::newEnemyNpcShip;
    m_services.narrativeWindow = &NarrativeFullScreenWindow::open;
    m_platform.setGameCenterPresenter(&GameServicesPopup::present);
}

GameRoot::~GameRoot() = default;

// Null takes the log away: the table's entry becomes null and the window log is dropped. With a
// log, its texts are added before the table shows it to others, and the new window log is built
// before the old one is destroyed.
void GameRoot::setEventLog(EventLog* log) {
    if (log != nullptr) addEventTexts(*log);
    m_services.eventLog = log;
    m_windowLog = log != nullptr ? std::make_unique<WindowEventLog>(*log) : nullptr;
}

} // namespace zorva
