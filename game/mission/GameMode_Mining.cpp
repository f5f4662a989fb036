/*
 * Runs a mining mission from the intro at the exit portal to the loot the player takes home. The
 * constructor builds the portal and the beam and starts in INTRO; the end of the cinematic moves
 * the mode to RUNNING, and from there it finishes either through leave() or, when the ship is
 * lost, through a fail OUTRO. Each update ages the list of recent ore, applies the controls,
 * drives the beam and then tests the exit, while bus events bring in portal touches, damage and
 * collected ore. The exit test, the answers to its question and the touch event share one latch,
 * which must be set while a question is open and released before the portal can ask again.
 */
#include "game/mission/GameMode_Mining.h"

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
#include "game/mission/LevelEntitiesFactory.h"
#include "game/mission/MissionHost.h"
#include "game/mission/PlayerShipControlsState.h"
#include "game/state/GameState.h"
#include "game/state/Tutorial.h"

namespace zorva {

namespace {

// One id for both uses: onIntroCompleted shows this stage and checkExit waits until it is
// completed, so the two must keep naming the same stage.
const grelt::Id kStageFirstMining("TUTORIAL_STAGE_FIRST_MINING");
constexpr float kPortalScale = 20.0f;
constexpr float kHintSeconds = 15.0f;
// In front of the portal, where the ship goes on mining.
constexpr float kGoOnDistance = 15.0f;
constexpr float kCargoFullObjectiveDelay = 2.0f;
// Counted from the objective notice, not from the moment the hold fills: 2 + 5 puts the banner 7
// seconds after the last ore.
constexpr float kCargoFullBannerDelay = 5.0f;


// An "additional_data" vector; anything else there reads as zero.
glm::vec3 additionalVector(const MissionDescription& mission, const char* key) {
    const ScriptValue& data = mission.m_additionalData;
    if (!data.hasSlots()) return glm::vec3(0.0f);
    const glm::vec3* value = data.get(key).instanceOf<glm::vec3>();
    return value != nullptr ? *value : glm::vec3(0.0f);
}

// Null without a game state. The intro then skips its hint, and checkExit returns early because it
// has no stage to look up.
Tutorial* tutorial() {
    GameState* state = services().gameState;
    return state != nullptr ? state->m_tutorial.get() : nullptr;
}

} // namespace

GameMode_Mining::GameMode_Mining(std::shared_ptr<const MissionDescription> mission, MissionHost* host,
                                 grelt::Entity player)
    : GameMode(std::move(mission), host, player) {
    // May be null, so each use checks it. Without it the free space counts as 0 and the hold as
    // empty.
    m_goods = world().findProcessor<GoodsComponentProcessor>();
    m_simpleSub = subscribe(this, &GameMode_Mining::onSimpleEvent);
    m_damageSub = subscribe(this, &GameMode_Mining::onDamageApplied);
    m_oreSub = subscribe(this, &GameMode_Mining::onPlayerGetsOreBunch);
    // Has to come before the intro request below, which reads the portal's world position, and
    // before the effect is paused.
    createExitPortal();

    const GameState* state = services().gameState;
    const GameDatabase* database = services().database;
    const PlayerShipDescription* ship =
        state != nullptr && database != nullptr ? database->getPlayerShip(state->getPlayerShip()) : nullptr;
    const ShipUpgradeState* upgrades = state != nullptr ? state->getShipUpgradeState(state->getPlayerShip()) : nullptr;
    // Both are needed to build the beam. Otherwise m_mining stays null and onUpdate skips it,
    // while steering and the exit go on working.
    if (ship != nullptr && upgrades != nullptr) {
        m_mining = std::make_unique<MiningProcess>(world(), *ship, *upgrades);
    } else {
        std::fprintf(stderr, "zorva: mining without a beam: the player's ship has no description\n");
    }

    setState(State::INTRO);
    CinematicRequest intro;
    intro.kind = CinematicRequest::Kind::PORTAL_INTRO;
    intro.cameraPosition = additionalVector(*getMission(), "cam_initial_pos");
    intro.cameraAngles = additionalVector(*getMission(), "cam_initial_orient");
    intro.portal = graph().getWorldPosition(m_exitPortal);
    // The effect stands still during the cinematic; onIntroCompleted resumes it.
    world().vfx<grelt::ParticleSystemComponentProcessor>().pause(m_portalEffect, true);
    if (this->host() != nullptr) this->host()->playCinematic(intro, whileAlive([this] { onIntroCompleted(); }));
}

grelt::SceneGraphComponentProcessor& GameMode_Mining::graph() const {
    return world().sceneGraph<grelt::SceneGraphComponentProcessor>();
}

GameMode_Mining::~GameMode_Mining() {
    // The level destroys its mode before its world.
    grelt::World& w = world();
    // Either entity may already have been destroyed by other means, hence the check before each
    // removal.
    if (w.alive(m_exitPortal)) w.destroyWithChildren(m_exitPortal);
    if (w.alive(m_portalEffect)) w.destroyWithChildren(m_portalEffect);
}

// The ring and its particle effect are two separate entities at the same position. The effect is
// not a child of the ring, so it needs its own place and scale here and its own removal in the
// destructor.
void GameMode_Mining::createExitPortal() {
    const glm::vec3 position = additionalVector(*getMission(), "portal_position");
    const glm::vec3 angles = additionalVector(*getMission(), "portal_orientation");
    m_exitPortal = LevelEntitiesFactory::newMiningPortal(world(), position, kPortalScale);
    graph().setOrientation2(m_exitPortal, angles);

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
    world().timeManager().addTimer(whileAlive([this] {
                                       if (host() != nullptr) host()->hideHint();
                                   }),
                                   kHintSeconds);
    // Counted in the player's game, so that every game starts on the
    // first track.
    GameState* state = services().gameState;
    // The increment yields the old count: games played 0, 2, 4 pick the first track and 1, 3, 5
    // the second. Without a game state it is 0 each time.
    const std::int32_t played = state != nullptr ? state->m_miningMusicCount++ : 0;
    if (GameSounds* sounds = services().sounds) {
        sounds->playMusic(played % 2 == 0 ? "event:/Music/Mining" : "event:/Music/saved_by_numbers");
    }
}

void GameMode_Mining::onUpdate(const PlayerShipControlsState& controls) {
    const float dt = grelt::svc().timer().getFrameDelta(grelt::Timer::Channel::Game);
    // updateUI sets this timer back to 3 seconds with each bunch, so bunches less than 3 seconds
    // apart add up in one list. Ore collected at 0 s and 2 s is listed together and cleared at
    // about 5 s.
    m_recentOreTimer -= dt;
    if (m_recentOreTimer <= 0.0f) {
        m_recentOreTimer = 0.0f;
        m_recentOre.clear();
    }
    applyControls(controls.steerX, controls.steerY, controls.throttleChanged, controls.throttle, controls.boost,
                  controls.steering);
    if (m_mining != nullptr) {
        m_mining->setBeamEnabled(controls.fire);
        m_mining->update(dt, controls.aimPoint.value_or(glm::vec2(0.0f)));
    }
    checkExit();
}

void GameMode_Mining::checkExit() {
    const Tutorial* hints = tutorial();
    if (getState() != State::RUNNING || hints == nullptr || !hints->isStageCompleted(kStageFirstMining) ||
        m_exitCheckLatched) {
        return;
    }
    // A reported touch is enough by itself; the distance test covers an approach without one.
    if (!m_portalTouched) {
        const float distance = glm::distance(graph().getWorldPosition(m_exitPortal), graph().getWorldPosition(getPlayer()));
        // Written as a negation so that a NaN distance also counts as not near.
        if (!(distance < kExitDistance)) return;
    }
    // Set before asking, or the question would come up again in each frame the ship stays near the
    // portal.
    m_exitCheckLatched = true;
    const std::int32_t freeSpace = m_goods != nullptr ? m_goods->getFreeCargoSpace(getPlayer()) : 0;
    if (freeSpace > 0) {
        // The answer comes when the player closes the question; the mode
        // may be gone by then.
        std::function<void()> leaving = whileAlive([this] { leave(); });
        std::function<void()> staying = whileAlive([this] { goOnMining(); });
        if (host() != nullptr) {
            // The lambda holds copies of the two guarded callbacks and not the mode itself, so a
            // late answer does not go through a dangling this.
            host()->askLeaveMiningLocation([leaving, staying](bool leave) { leave ? leaving() : staying(); });
        }
    } else {
        // A full hold leaves in this very frame.
        leave();
    }
    // The touch is used up here, and onSimpleEvent drops new ones while the latch is set.
    // Otherwise an old touch would ask again as soon as goOnMining releases it.
    m_portalTouched = false;
}

void GameMode_Mining::onSimpleEvent(const events::SimpleEvent& event) {
    if (event.id == events::simple_event::PLAYER_TOUCHES_MINING_PORTAL && !m_exitCheckLatched) m_portalTouched = true;
}

// Puts the ship 15 units out along the portal's direction, beyond the exit distance of 5, and
// turns ship and camera the same way as the portal.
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
    // A second call changes nothing: the loot is not read again and the events are not published
    // twice.
    if (getState() == State::FINISHED) return;
    const Inventory* hold = m_goods != nullptr ? m_goods->getInventory(getPlayer()) : nullptr;
    m_result.loot = hold != nullptr ? *hold : Inventory();
    // Counted among the player's minings by the outcome the level applies.
    m_result.won = true;
    if (m_goods != nullptr && m_goods->getFreeCargoSpace(getPlayer()) < 1) {
        publish(events::SimpleEvent{events::simple_event::MINING_WITH_FULL_CARGO});
    }
    publish(events::MiningMissionEnded{m_result.loot.getTotalCount()});
    // Comes after the result is filled, so whoever reacts to the finished state can already read
    // loot and win from getResult.
    setState(State::FINISHED);
    m_exitCheckLatched = false;
}

// Reacts only to the hit that takes the player's health to zero. The ship is destroyed in any
// state, but the outro starts only from RUNNING, so a late hit cannot turn a finished win into a
// loss or start a second outro.
void GameMode_Mining::onDamageApplied(const events::EntityDamageApplied& event) {
    if (event.healthFraction > 0.0f || event.entity != getPlayer()) return;
    playerDestroy();
    if (getState() != State::RUNNING) return;
    m_result.won = false;
    setState(State::OUTRO);
    CinematicRequest outro;
    outro.kind = CinematicRequest::Kind::FAIL_OUTRO;
    if (host() != nullptr) host()->playCinematic(outro, whileAlive([this] { setState(State::FINISHED); }));
}

void GameMode_Mining::onPlayerGetsOreBunch(const events::PlayerGetsOreBunch& event) {
    // One point for each bunch, whatever its size, and also when the event carries no ore.
    m_result.xp += 1;
    GameSounds::playSound3D("event:/Gameplay/mining_got_ore", event.position);
    // The banner comes with the interface's notification sound.
    if (event.ore != nullptr) updateUI(*event.ore);
}

void GameMode_Mining::updateUI(const Inventory& bunch) {
    m_recentOreTimer = kRecentOreSeconds;
    m_recentOre.merge(bunch);
    if (host() != nullptr) host()->showCollectedOre(m_recentOre);
    if (m_goods != nullptr && m_goods->getFreeCargoSpace(getPlayer()) <= 0 && !m_cargoFullScheduled) {
        // Not reset anywhere in the mode, so the notice and the banner are scheduled at most once
        // per mission.
        m_cargoFullScheduled = true;
        world().timeManager().addTimer(whileAlive([this] { noticeCargoFull(); }), kCargoFullObjectiveDelay);
    }
}

void GameMode_Mining::noticeCargoFull() {
    if (host() == nullptr) return;
    host()->showNotice(MissionNotice::GO_TO_PORTAL);
    world().timeManager().addTimer(whileAlive([this] { host()->reportCargoFull(); }), kCargoFullBannerDelay);
}

// Works on a copy, so repeated calls do not add the mission's experience twice. With 4 bunches and
// a mission worth 10, a hold with goods gives 14 and an empty one gives 0. Only leave() fills the
// loot, so a lost ship earns nothing.
MissionResult GameMode_Mining::getResult() const {
    MissionResult result = m_result;
    result.xp += getMission()->m_experience;
    if (result.loot.getTotalCount() == 0) result.xp = 0;
    return result;
}

} // namespace zorva
