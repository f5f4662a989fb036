/*
 * Runs a mining mission from the flight out of the portal to the final result. The constructor
 * makes the exit portal and the beam process and starts the intro; its completion moves the state
 * from INTRO to RUNNING. Each update then steers the ship, drives the beam and checks whether the
 * player wants out. That check, the answer to it and the touch of the portal all travel as
 * SimpleEvents and come back through onSimpleEvent. m_exitCheckLatched holds further checks off
 * from the moment one has fired until goOnMining or leave has dealt with it.
 */
#include "game/level/GameMode_Mining.h"

#include <cstdio>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/controller/EngineController.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/GameSounds.h"
#include "game/database/GameDatabase.h"
#include "game/database/MissionDescription.h"
#include "game/gameplay/GoodsComponentProcessor.h"
#include "game/gameplay/MiningProcess.h"
#include "game/level/LevelEntitiesFactory.h"
#include "game/level/LevelScene.h"
#include "game/level/OutroFailCinematic.h"
#include "game/level/StartFromPortalCinematic.h"
#include "game/state/GameState.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/Tutorial.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/common/TutorialStages.h"
#include "game/ui/controls/PlayerShipControlsState.h"
#include "game/ui/level/HudInfoManager.h"
#include "game/ui/level/LevelHud_Mining.h"
#include "game/ui/level/LevelUi.h"
#include "tb/TBCore.h"
#include "tb/TBLanguage.h"

namespace zorva {

namespace {

const grelt::Id kStageFirstMining("TUTORIAL_STAGE_FIRST_MINING");
constexpr float kPortalScale = 20.0f;
constexpr float kHintSeconds = 15.0f;
// In front of the portal, where the ship goes on mining.
constexpr float kGoOnDistance = 15.0f;
constexpr float kCargoFullObjectiveDelay = 2.0f;
constexpr float kCargoFullBannerDelay = 5.0f;

// Lives outside the mode, so it counts across missions for as long as the program runs.
int g_miningMusicCount = 0;

grelt::World& world() { return *grelt::svc().world(); }
grelt::SceneGraphComponentProcessor& graph() { return world().sceneGraph<grelt::SceneGraphComponentProcessor>(); }

// An "additional_data" vector; anything else there reads as zero.
glm::vec3 additionalVector(const MissionDescription& mission, const char* key) {
    const ScriptValue& data = mission.m_additionalData;
    if (!data.hasSlots()) return glm::vec3(0.0f);
    const glm::vec3* value = data.get(key).instanceOf<glm::vec3>();
    return value != nullptr ? *value : glm::vec3(0.0f);
}

std::string languageString(const char* key) {
    return tb::g_tb_lng != nullptr ? tb::g_tb_lng->GetString(tb::TBID(key)) : key;
}

// Null while there is no game state or it holds no tutorial, so callers check before use.
Tutorial* tutorial() {
    GameState* state = services().gameState;
    return state != nullptr ? state->m_tutorial.get() : nullptr;
}

} // namespace

int GameMode_Mining::miningMusicCount() { return g_miningMusicCount; }

GameMode_Mining::GameMode_Mining(std::shared_ptr<const MissionDescription> mission, LevelScene* scene,
                                 grelt::Entity player)
    : GameMode(std::move(mission), scene, player) {
    // May be null, and each use checks for it. Without it the free space counts as 0, so the exit
    // leaves at once instead of asking, and the loot is empty.
    m_goods = world().findProcessor<GoodsComponentProcessor>();
    m_simpleSub = subscribe(this, &GameMode_Mining::onSimpleEvent);
    m_damageSub = subscribe(this, &GameMode_Mining::onDamageApplied);
    m_oreSub = subscribe(this, &GameMode_Mining::onPlayerGetsOreBunch);
    // Has to come before the intro is set up: the cinematic below is given the portal's world
    // position, and the pause needs the effect entity to exist.
    createExitPortal();

    const GameState* state = services().gameState;
    const GameDatabase* database = services().database;
    const PlayerShipDescription* ship =
        state != nullptr && database != nullptr ? database->getPlayerShip(state->getPlayerShip()) : nullptr;
    const ShipUpgradeState* upgrades = state != nullptr ? state->getShipUpgradeState(state->getPlayerShip()) : nullptr;
    if (ship != nullptr && upgrades != nullptr) {
        // Made only when both the ship's description and its upgrades are found. Otherwise
        // m_mining stays null, and onUpdate skips the beam while the rest of the mission runs on.
        m_mining = std::make_unique<MiningProcess>(world(), *ship, *upgrades);
    } else {
        std::fprintf(stderr, "zorva: mining without a beam: the player's ship has no description\n");
    }

    setState(State::INTRO);
    const glm::vec3 cameraPosition = additionalVector(*getMission(), "cam_initial_pos");
    const glm::vec3 cameraAngles = additionalVector(*getMission(), "cam_initial_orient");
    const glm::vec3 portal = graph().getWorldPosition(m_exitPortal);
    // The effect stays paused through the intro; onIntroCompleted starts it again.
    world().vfx<grelt::ParticleSystemComponentProcessor>().pause(m_portalEffect, true);
    // Only the end of this cinematic moves the state to RUNNING. With no scene the state stays
    // INTRO and checkExit returns early.
    if (LevelScene* level = this->scene()) {
        level->setCinematic(std::make_unique<StartFromPortalCinematic>(cameraPosition, cameraAngles, portal),
                            whileAlive([this] { onIntroCompleted(); }));
    }
}

GameMode_Mining::~GameMode_Mining() {
    // The mode can go after the engine or its world has shut down, so both are asked first. Either
    // entity may also have been destroyed already, hence the alive checks.
    if (grelt::svc().isInitialized() && grelt::svc().world() != nullptr) {
        grelt::World& w = world();
        if (w.alive(m_exitPortal)) w.destroyWithChildren(m_exitPortal);
        if (w.alive(m_portalEffect)) w.destroyWithChildren(m_portalEffect);
    }
}

void GameMode_Mining::createExitPortal() {
    const glm::vec3 position = additionalVector(*getMission(), "portal_position");
    const glm::vec3 angles = additionalVector(*getMission(), "portal_orientation");
    m_exitPortal = LevelEntitiesFactory::newMiningPortal(position, kPortalScale);
    graph().setOrientation2(m_exitPortal, angles);

    // The effect is an entity of its own and no child of the portal, so it is placed, paused and
    // destroyed separately.
    m_portalEffect = world().spawn();
    world().vfx<grelt::ParticleSystemComponentProcessor>().addWithResource(m_portalEffect, grelt::Id(kPortalEffect));
    graph().setPosition(m_portalEffect, position);
    graph().scale(m_portalEffect, glm::vec3(5.0f));
    GameSounds::playSound3D("event:/Gameplay/portal_idle", graph().getWorldPosition(m_exitPortal));
}

void GameMode_Mining::onIntroCompleted() {
    world().vfx<grelt::ParticleSystemComponentProcessor>().pause(m_portalEffect, false);
    setState(State::RUNNING);
    if (Tutorial* hints = tutorial()) {
        hints->tryEnqueue(kStageFirstMining, static_cast<std::int32_t>(TutorialScreen::LEVEL));
        // Its own stage, not whatever level hint was queued before it: the
        // exit stays shut until this one was shown.
        hints->tryShowStage(kStageFirstMining);
    }
    // The callback touches nothing of the mode, so it needs no whileAlive.
    world().timeManager().addTimer([] { HudNotification::hide(); }, kHintSeconds);
    // Takes the count before raising it, so the two tracks alternate: the first mission reads 0
    // and plays Mining, the second reads 1 and plays saved_by_numbers, the third reads 2 and plays
    // Mining again.
    const int played = g_miningMusicCount++;
    if (GameSounds* sounds = services().sounds) {
        sounds->playMusic(played % 2 == 0 ? "event:/Music/Mining" : "event:/Music/saved_by_numbers");
    }
}

void GameMode_Mining::onUpdate(const PlayerShipControlsState& controls) {
    const float dt = grelt::svc().timer().getFrameDelta(grelt::Timer::Channel::Game);
    // Counts down the window in which pickups share one text. updateUI restarts it with each
    // bunch; once it runs out, the list is emptied and the next bunch starts a new one.
    m_recentOreTimer -= dt;
    if (m_recentOreTimer <= 0.0f) {
        m_recentOreTimer = 0.0f;
        m_recentOre.clear();
    }
    applyControls(controls.steerX, controls.steerY, controls.throttleChanged, controls.throttle, controls.boost,
                  controls.steering);
    if (m_mining != nullptr) {
        m_mining->setBeamEnabled(controls.fire);
        const LevelUi* ui = scene() != nullptr ? scene()->getUi() : nullptr;
        // With no scene, UI or HUD the aim falls back to (0, 0).
        const glm::vec2 aim = ui != nullptr && ui->getHud() != nullptr ? ui->getHud()->getCrosshairPosition() : glm::vec2(0.0f);
        m_mining->update(dt, aim);
    }
    // Comes last because it can finish the mission within this very call.
    checkExit();
}

void GameMode_Mining::checkExit() {
    const Tutorial* hints = tutorial();
    // Without a tutorial object the check ends here as well, since nothing can tell that the
    // mining stage was completed.
    if (getState() != State::RUNNING || hints == nullptr || !hints->isStageCompleted(kStageFirstMining) ||
        m_exitCheckLatched) {
        return;
    }
    // A touch already reported counts as arrival, whatever the distance between the two centres.
    if (!m_portalTouched) {
        const float distance = glm::distance(graph().getWorldPosition(m_exitPortal), graph().getWorldPosition(getPlayer()));
        // Written as a negated "less than" so that a distance that is not a number also counts as
        // not there.
        if (!(distance < kExitDistance)) return;
    }
    // Set before the publish, because the handlers run inside it: leave() clears the latch there,
    // and setting it afterwards would undo that.
    m_exitCheckLatched = true;
    const std::int32_t freeSpace = m_goods != nullptr ? m_goods->getFreeCargoSpace(getPlayer()) : 0;
    // Leaving reaches onSimpleEvent inside this publish: a full hold leaves
    // in this very frame.
    publish(events::SimpleEvent{freeSpace > 0 ? events::simple_event::ASK_LEAVE_MINING_LOCATION
                                              : events::simple_event::LEAVE_MINING_LOCATION});
    // The touch is used up, so after going on it takes a new touch or a fresh approach to ask
    // again.
    m_portalTouched = false;
}

void GameMode_Mining::onSimpleEvent(const events::SimpleEvent& event) {
    switch (event.id) {
    case events::simple_event::GO_ON_MINING:
        goOnMining();
        break;
    case events::simple_event::LEAVE_MINING_LOCATION:
        leave();
        break;
    case events::simple_event::PLAYER_TOUCHES_MINING_PORTAL:
        // A touch that arrives while the latch is set is dropped; otherwise it would raise the
        // question again as soon as the latch opened.
        if (!m_exitCheckLatched) m_portalTouched = true;
        break;
    default:
        break;
    }
}

// Puts the ship in front of the portal, facing the way the portal faces, and turns the camera to
// match. With the portal at (0, 0, 100) and a unit direction along z, the ship lands at (0, 0,
// 115).
void GameMode_Mining::goOnMining() {
    auto& sceneGraph = graph();
    const glm::vec3 position =
        sceneGraph.getWorldPosition(m_exitPortal) + sceneGraph.getWorldDirection(m_exitPortal) * kGoOnDistance;
    const glm::quat orientation = sceneGraph.getWorldOrientation(m_exitPortal);
    sceneGraph.setPosition(getPlayer(), position);
    sceneGraph.setOrientation(getPlayer(), orientation);
    if (const std::shared_ptr<grelt::Camera> camera = world().getCamera()) camera->setOrientation(orientation);
    // Armed again only from a later update, so the move itself cannot ask.
    world().timeManager().enqueueForNextUpdate(whileAlive([this] { m_exitCheckLatched = false; }));
}

void GameMode_Mining::leave() {
    // A second leave event must not count the mission or announce its end twice.
    if (getState() == State::FINISHED) return;
    const Inventory* hold = m_goods != nullptr ? m_goods->getInventory(getPlayer()) : nullptr;
    // A copy, so the result no longer depends on the ship's hold, which belongs to the goods
    // processor.
    m_result.loot = hold != nullptr ? *hold : Inventory();
    m_result.won = true;
    GameState* state = services().gameState;
    if (state != nullptr && state->m_playerProgressState != nullptr) state->m_playerProgressState->miningCount += 1;
    if (m_goods != nullptr && m_goods->getFreeCargoSpace(getPlayer()) < 1) {
        // Both events go out before the state turns FINISHED, and the loot and the win are already
        // set by then.
        publish(events::SimpleEvent{events::simple_event::MINING_WITH_FULL_CARGO});
    }
    publish(events::MiningMissionEnded{m_result.loot.getTotalCount()});
    setState(State::FINISHED);
    m_exitCheckLatched = false;
}

void GameMode_Mining::onDamageApplied(const events::EntityDamageApplied& event) {
    // The event comes for any damaged entity; only a hit that leaves the player with no health
    // goes further.
    if (event.healthFraction > 0.0f || event.entity != getPlayer()) return;
    playerDestroy();
    // The ship is destroyed in any state, but only a running mission can be lost: a fatal hit
    // after leave() does not turn the win into a defeat.
    if (getState() != State::RUNNING) return;
    m_result.won = false;
    setState(State::OUTRO);
    if (LevelScene* level = scene()) {
        level->setCinematic(std::make_unique<OutroFailCinematic>(), whileAlive([this] { setState(State::FINISHED); }));
    }
}

void GameMode_Mining::onPlayerGetsOreBunch(const events::PlayerGetsOreBunch& event) {
    // One point for each bunch, however much ore is in it.
    m_result.xp += 1;
    if (event.ore != nullptr) updateUI(*event.ore);
    GameSounds::playSound3D("event:/Gameplay/mining_got_ore", event.position);
    GameSounds::playSound("event:/Gameplay/UI/hud_gameplay_notif");
}

void GameMode_Mining::updateUI(const Inventory& bunch) {
    m_recentOreTimer = kRecentOreSeconds;
    m_recentOre.merge(bunch);
    std::string text;
    for (const auto& [item, count] : m_recentOre.getItems()) {
        // Room enough for any int: at most 11 characters for the number, 2 for "x " and the
        // closing zero make 14.
        char line[32];
        std::snprintf(line, sizeof(line), "%dx ", count);
        text += line;
        // Goods ids and language keys hash their names alike.
        text += tb::g_tb_lng != nullptr ? tb::g_tb_lng->GetString(tb::TBID(item.getId())) : "";
        text += "\n";
    }
    LevelUi* ui = scene() != nullptr ? scene()->getUi() : nullptr;
    if (ui != nullptr) {
        // A text already on screen is rewritten in place; a new one is opened only when none is
        // showing.
        if (ui->isInfoBusy()) {
            ui->setInfoText(text.c_str());
        } else {
            ui->showGeneralInfo(text.c_str(), tb::TBID(), 2.8f, 50.0f);
        }
    }
    if (m_goods != nullptr && m_goods->getFreeCargoSpace(getPlayer()) <= 0 && !m_cargoFullScheduled) {
        // Never cleared again, so the full hold is announced once in a mission, even if more ore
        // arrives.
        m_cargoFullScheduled = true;
        world().timeManager().addTimer(whileAlive([this] { noticeCargoFull(); }), kCargoFullObjectiveDelay);
    }
}

void GameMode_Mining::noticeCargoFull() {
    LevelUi* ui = scene() != nullptr ? scene()->getUi() : nullptr;
    if (ui == nullptr) return;
    if (HudInfoManager* info = ui->getInfo()) {
        const std::string objective = languageString("GOTO_PORTAL");
        info->newObjective(objective.c_str(), objective.c_str());
    }
    // The banner follows the objective by a second timer, 2 + 5 = 7 seconds after the hold was
    // found full. The UI is looked up anew when it fires, since the earlier pointer may no longer
    // hold.
    world().timeManager().addTimer(whileAlive([this] {
                                       LevelUi* levelUi = scene() != nullptr ? scene()->getUi() : nullptr;
                                       if (levelUi == nullptr) return;
                                       levelUi->showGeneralInfo(languageString("CARGO_IS_FULL").c_str(),
                                                                tb::TBID("GameplayCenterHudInfoYellow"), 30.0f, 800.0f);
                                       if (auto* hud = dynamic_cast<LevelHud_Mining*>(levelUi->getHud())) hud->cargoFull = true;
                                   }),
                                   kCargoFullBannerDelay);
}

// Works on a copy, so asking repeatedly does not add the mission's experience again. With
// m_experience 50 and 4 bunches collected the xp is 54, but an empty loot makes it 0. Only leave()
// fills the loot, so a lost ship brings no xp.
MissionResult GameMode_Mining::getResult() const {
    MissionResult result = m_result;
    result.xp += getMission()->m_experience;
    if (result.loot.getTotalCount() == 0) result.xp = 0;
    return result;
}

} // namespace zorva
