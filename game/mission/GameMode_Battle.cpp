/*
 * Drives a mission whose rules live in a script: the script says when it is over, whether it is
 * won and what it pays, while the state, the result and the player's ship are handled here. The
 * constructor binds the script and leads to startMission, and onIntroCompleted opens the running
 * state. From then on onUpdate polls the script each frame until endMission or loseAtOnce sets the
 * outro, whose end sets the finished state. Damage and pickup events arrive in between and add to
 * m_result or call the script. Callbacks left with the world, the visuals or the host are wrapped
 * by whileAlive, because they may run after the mode is gone.
 */
#include "game/mission/GameMode_Battle.h"

#include <limits>
#include <string>
#include <utility>

#include <glm/geometric.hpp>

#include "engine/controller/EngineController.h"
#include "engine/core/Timer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/EventLog.h"
#include "game/app/Events.h"
#include "game/app/GameHold.h"
#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/database/MissionDescription.h"
#include "game/database/ScriptValue.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/ExplosionBuilder.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/GoodsComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "game/mission/FreehuntRespawnParams.h"
#include "game/mission/PlayerShipControlsState.h"
#include "game/online/SocialGamingHelpers.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/Supplies.h"

namespace zorva {
namespace {

// Pairs a mission id with the board its score goes to. applyRewards searches the table, so a free
// hunt without a row here posts no score.
struct Leaderboard {
    const char* mission;
    const char* board;
};
// The cold location's free hunt has always been spelt with the extra
// underscore.
constexpr Leaderboard kLeaderboards[] = {
    {"ss_flamy_freehunt", "LEADERBOARD_FLAMY"},
    {"ss_cold_free_hunt", "LEADERBOARD_COLD"},
    {"ss_foggy_freehunt", "LEADERBOARD_FOGGY"},
    {"ss_big_planet_freehunt", "LEADERBOARD_BIG_PLANET"},
    {"ss_cloudy_freehunt", "LEADERBOARD_CLOUDY"},
};

// Keys into the entities' own data. The rewards and the index fall back to 0 and the explosion
// scale to 20 when read; npc_dying is written here and not read.
const grelt::Id kRewardSoft("reward_soft_curr");
const grelt::Id kExperience("experience");
const grelt::Id kSerializationIdx("serializationIdx");
const grelt::Id kNpcDying("npc_dying");
const grelt::Id kExplScale("expl_scale");

// Null without a game state or without progress in it, so callers check the result before they use
// it.
PlayerProgressState* progress() {
    GameState* state = services().gameState;
    return state != nullptr ? state->m_playerProgressState.get() : nullptr;
}

// Sums of the result stop at the 32-bit ends: kill rewards come from entity
// data, which a world file or a script sets.
void addTo(std::int32_t& total, std::int32_t amount) {
    // The builtin stores the wrapped sum even when it overflows, so the total has to be replaced.
    // Two numbers overflow only when their signs agree, so the sign of the amount tells which end
    // was passed: 2147483647 plus 1 stays at 2147483647.
    if (__builtin_add_overflow(total, amount, &total)) {
        total = amount < 0 ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
    }
}

} // namespace

GameMode_Battle::GameMode_Battle(std::shared_ptr<const MissionDescription> mission, MissionHost* host,
                                 grelt::Entity player)
    : GameMode(std::move(mission), host, player) {
    // Either processor may be missing from the world; the uses below check for null.
    m_weapons = processor<WeaponComponentProcessor>();
    m_missiles = processor<MissileLauncherComponentProcessor>();
    m_subscriptions.push_back(subscribe(this, &GameMode_Battle::onPlayerGetsIntel));
    m_subscriptions.push_back(subscribe(this, &GameMode_Battle::onStringEvent));
    m_subscriptions.push_back(subscribe(this, &GameMode_Battle::onPlayerGetsPowerup));
    m_subscriptions.push_back(subscribe(this, &GameMode_Battle::onPlayerGetsExplorationContainer));
    m_subscriptions.push_back(subscribe(this, &GameMode_Battle::onDamageApplied));
    m_subscriptions.push_back(subscribe(this, &GameMode_Battle::onBombDetonated));

    m_triggers = MissionTriggers(getMission()->m_table.object(), [this](const std::string& line) { report(line); });
    if (!m_triggers.isValid()) {
        // Nothing can decide this mission: it is lost at once, and nothing
        // of the player's changes.
        setState(State::FINISHED);
        return;
    }
    // The scene and the duration go in before postInit, so the script can already use both there.
    // The duration is 0 unless the host's extra parameters hold a numeric freehunt_duration.
    m_triggers.call("setLevelScene",
                    this->host() != nullptr ? this->host()->scriptObject(m_triggers.object().GetVM()) : Sqrat::Object());
    float duration = 0.0f;
    if (this->host() != nullptr) {
        const Json::Value& extra = this->host()->getExtraParameters();
        if (extra.isObject() && extra["freehunt_duration"].isNumeric()) duration = extra["freehunt_duration"].asFloat();
    }
    m_triggers.call("setFreehuntDuration", duration);
    m_triggers.call("postInit");
    // Looked up once because they are called frame after frame. A script without isCompleted gets
    // past this point, but onUpdate ends its mission as failed.
    m_update = m_triggers.lookUp("onUpdate");
    m_outroUpdate = m_triggers.lookUp("onOutroUpdate");
    m_isCompleted = m_triggers.lookUp("isCompleted");
    // Asked once; onPlayerStartedRespawn withdraws the permission if the script then gives no
    // usable parameters.
    m_respawnAllowed = m_triggers.askBool("allowPlayerRespawn");

    GameState* state = services().gameState;
    // Until the first story battle has been won once, the ship cannot be
    // lost in any battle; nor when the mission's script has made it so.
    const auto* health = processor<HealthComponentProcessor>();
    // This must be read before holdFireDuringIntro(true) below, which switches god mode on itself.
    // Read afterwards it would always be true, and the ship could not be lost for the whole
    // battle.
    m_godModeAfterIntro = state == nullptr || !state->isMissionComplete(grelt::Id(kFirstMission)) ||
                          (health != nullptr && health->isGodMode(getPlayer()));
    setState(State::INTRO);
    holdFireDuringIntro(true);
    PlayerProgressState* flags = progress();
    if (flags == nullptr || flags->introShown) {
        startMission();
    } else {
        // Runs at the world's next update, after the constructor has returned. The mission stays
        // in its intro state with fire held until the introduction has been read.
        world().timeManager().enqueueForNextUpdate(whileAlive([this] { showGameIntro(); }));
    }
    // Counts starts, not wins: a free hunt that is lost or left has been counted here already.
    if (getMission()->m_kind == MissionKind::FREE_HUNT && flags != nullptr) ++flags->freehuntStartedCount;
    if (state != nullptr) state->m_freeHuntJustWon = false;
}

GameMode_Battle::~GameMode_Battle() {
    // The handlers are bound to this object, so the subscriptions go first, before the members the
    // handlers use.
    m_subscriptions.clear();
    m_respawn.reset();
}

MissionResult GameMode_Battle::getResult() const {
    // The cargo and the mission's experience are added to a copy, so asking several times never
    // counts them twice. Once finished, a completed mission has its cargo in m_result already,
    // which is why it is merged here during the outro alone.
    MissionResult result = m_result;
    if (getState() == State::OUTRO) {
        // Decided, its outro still playing: the result its end will give.
        result.won = m_won;
        mergeCargo(result.loot);
    }
    addTo(result.xp, getMission()->m_experience);
    return result;
}

void GameMode_Battle::mergeCargo(Inventory& loot) const {
    // playerDestroy takes the goods component off the ship, so a destroyed ship adds no cargo.
    if (auto* goods = processor<GoodsComponentProcessor>()) {
        if (const Inventory* cargo = goods->getInventory(getPlayer())) loot.merge(*cargo);
    }
}

void GameMode_Battle::showGameIntro() {
    // The story's introduction holds the game while it is read, and lets
    // go of its own hold only, whatever else holds the level then.
    const std::shared_ptr<GameHold> hold = GameHold::share();
    // The flag is set when the introduction ends, not when it opens: a player who leaves in the
    // middle of it is shown it again.
    const std::function<void()> start = whileAlive([this] {
        if (PlayerProgressState* flags = progress()) flags->introShown = true;
        startMission();
    });
    // The release stands outside whileAlive, so the game is let go even if the mode has been
    // deleted meanwhile; only the start of the mission depends on the mode. The shared pointer in
    // the callback keeps the hold alive until then.
    if (host() != nullptr) host()->showGameIntro([hold, start] {
        hold->release();
        start();
    });
}

void GameMode_Battle::startMission() {
    noteTheEnemies();
    // Only a report: enemies may still be placed later, and onUpdate keeps looking for them. The
    // verdict waits for endMission.
    if (!m_enemySeen && isAFight()) report("its world places no enemy");
    CinematicRequest request;
    request.kind = CinematicRequest::Kind::INTRO;
    request.table = m_triggers.ask("getIntro");
    request.type = MissionTriggers::typeOf(request.table);
    if (host() != nullptr) {
        // False means the host plays nothing and will not call back, so the code below has to
        // complete the intro itself.
        if (host()->playCinematic(request, whileAlive([this] { onIntroCompleted(); }))) {
            m_triggers.call("onStarted");
            return;
        }
        report("no intro of the type \"" + request.type + "\"; the mission starts at once");
    }
    // The script hears onStarted before onIntroCompleted on this path, too.
    m_triggers.call("onStarted");
    onIntroCompleted();
}

void GameMode_Battle::holdFireDuringIntro(bool hold) {
    // While the intro has the player's controls, nobody fires and the ship
    // takes no damage: the fight starts when the player can answer.
    if (m_weapons != nullptr) m_weapons->setHoldFire(hold);
    if (m_missiles != nullptr) m_missiles->setHoldFire(hold);
    if (auto* health = processor<HealthComponentProcessor>(); health != nullptr && health->has(getPlayer())) {
        // Lifting the hold does not simply clear god mode: with m_godModeAfterIntro set, the value
        // stays true and the ship remains unharmed through the battle.
        health->setGodMode(getPlayer(), hold || m_godModeAfterIntro);
    }
}

void GameMode_Battle::onIntroCompleted() {
    // The state changes before the script is told, so that events its onIntroCompleted sets off
    // are already treated as part of the running mission.
    setState(State::RUNNING);
    holdFireDuringIntro(false);
    // A pad player is shown the pad's controls once, after the first battle
    // (which teaches them its own way).
    PlayerProgressState* flags = progress();
    // showPadLesson stands last so that it is asked only when the other conditions hold. Its
    // answer decides the flag: a lesson that was not shown stays due for a later mission.
    if (flags != nullptr && !flags->gamepadTutorialActionShown && !isFirstMission() && host() != nullptr &&
        host()->showPadLesson()) {
        flags->gamepadTutorialActionShown = true;
    }
    m_triggers.call("onIntroCompleted");
}

void GameMode_Battle::playCinematic(const CinematicRequest& request, std::function<void()> onCompleted) {
    // When nothing plays, the completion runs at once; otherwise the mission would wait in its
    // outro for a callback that never comes. This direct call needs no guard, as the mode is
    // plainly alive here.
    if (host() == nullptr || !host()->playCinematic(request, whileAlive(onCompleted))) onCompleted();
}

void GameMode_Battle::onUpdate(const PlayerShipControlsState& controls) {
    // Time is 0 without an initialized engine, so the script is still polled but nothing advances.
    const float dt = grelt::svc().isInitialized() ? grelt::svc().timer().getFrameDelta(grelt::Timer::Channel::Game)
                                                  : 0.0f;
    // Comes before the state checks, so the controls are passed on in every state; whoever fills
    // them decides what the player may do during an intro or outro.
    processControls(controls);
    if (getState() == State::OUTRO) {
        m_triggers.callKept("onOutroUpdate", m_outroUpdate, dt);
        return;
    }
    if (getState() != State::RUNNING) return;
    if (m_respawn != nullptr) {
        m_respawn->update(dt);
        // The respawn is still set while the script hears of it, so a loss reported during that
        // call starts no second one.
        if (m_respawn->isDone()) {
            m_triggers.call("onPlayerRespawned");
            m_respawn.reset();
        }
    }
    m_triggers.callKept("onUpdate", m_update, dt);
    // Looks after the script's own update and before its verdict: an enemy placed in this very
    // frame counts even if the mission completes in it.
    noteTheEnemies();
    const bool completed = m_triggers.askKeptBool("isCompleted", m_isCompleted);
    // Checked after the question, since asking it may be what makes the function fail. The answer
    // of a failed call is not used.
    if (m_isCompleted.IsNull() || m_triggers.hasFailed("isCompleted")) {
        // Nothing can end this mission any more: it ends as failed, now,
        // instead of running on for ever.
        report("without a working \"isCompleted\" the mission cannot end; it ends as failed");
        loseAtOnce();
        return;
    }
    if (!completed) return;
    endMission();
}

bool GameMode_Battle::isAFight() const { return getMission()->m_kind != MissionKind::EXPLORATION; }

void GameMode_Battle::noteTheEnemies() {
    // Stays true once set, so killing the last enemy does not turn a fought battle into one
    // without enemies. It also spares the count in later frames.
    if (m_enemySeen) return;
    grelt::World* world = &this->world();
    m_enemySeen = world != nullptr && world->tags().getCountByTag(NPC_ENEMY_TAG) > 0;
}

void GameMode_Battle::endMission() {
    if (playerProcessor() != nullptr && playerProcessor()->getAccelerationController() != nullptr) {
        playerProcessor()->getAccelerationController()->reset();
    }
    if (auto* health = processor<HealthComponentProcessor>(); health != nullptr && health->has(getPlayer())) {
        // A ship lost during the outro would lose its goods component, and with it the cargo that
        // is merged when the outro ends.
        health->setGodMode(getPlayer(), true);
    }
    // A countdown still running would freeze on screen with the ship away.
    if (m_respawn != nullptr) {
        m_respawn->finishNow();
        m_respawn.reset();
    }
    // Set before the script's closing calls, so kills and pickups from here on no longer change
    // the rewards. The script is then asked in a fixed order: onCompleted, wonMission, getRewards,
    // getOutro.
    setState(State::OUTRO);
    m_triggers.call("onCompleted");
    m_won = m_triggers.askBool("wonMission");
    if (m_won && isAFight() && !m_enemySeen) {
        // A battle that never had anyone to fight never started: no
        // rewards, no story progress.
        report("is won without an enemy ever in the battle; it counts as lost");
        m_won = false;
    }
    if (m_won) {
        const Sqrat::Object rewards = m_triggers.ask("getRewards");
        if (rewards.IsNull()) {
            report("a won mission without rewards");
        } else {
            applyRewards(m_triggers.readRewards(rewards));
        }
        // Containers count only in a won exploration; after a loss they stay out of the result.
        if (getMission()->m_kind == MissionKind::EXPLORATION) m_result.explorationContainers = m_containers;
    }
    const Sqrat::Object outro = m_triggers.has("getOutro") ? m_triggers.ask("getOutro") : Sqrat::Object();
    // Captures the bare mode pointer, so it must reach the host wrapped by whileAlive; both ways
    // below do that.
    const std::function<void()> outroCompleted = [this] {
        m_result.won = m_won;
        mergeCargo(m_result.loot);
        setState(State::FINISHED);
    };
    CinematicRequest request;
    request.kind = CinematicRequest::Kind::WON_OUTRO;
    // An outro named by the script is tried first. If the host cannot play it, control falls
    // through to the standard one, so a wrong type name costs the scene but not the end of the
    // mission.
    if (!outro.IsNull()) {
        CinematicRequest named;
        named.kind = CinematicRequest::Kind::OUTRO;
        named.table = outro;
        named.type = MissionTriggers::typeOf(outro);
        if (host() != nullptr && host()->playCinematic(named, whileAlive(outroCompleted))) return;
        if (host() != nullptr) report("no outro of the type \"" + named.type + "\"; the won outro plays");
    }
    playCinematic(request, outroCompleted);
}

void GameMode_Battle::applyRewards(const MissionRewards& rewards) {
    addTo(m_result.soft, rewards.soft);
    // Each entry adds one piece, so an item listed three times yields three.
    for (const grelt::Id item : rewards.loot) m_result.loot.addItem(item, 1);
    addTo(m_result.xp, rewards.xp);
    // The score is optional: a script that gives none posts nothing, whereas a score of 0 is
    // posted.
    if (rewards.freehuntScore) {
        const std::int32_t score = *rewards.freehuntScore;
        for (const Leaderboard& entry : kLeaderboards) {
            if (getMission()->m_id == grelt::Id(entry.mission)) {
                SocialGamingHelpers::reportFreehuntScore(grelt::Id(entry.board), score);
                if (EventLog* log = services().eventLog) {
                    log->write("leaderboard", std::string(entry.board) + " " + std::to_string(score));
                }
            }
        }
    }
}

void GameMode_Battle::processControls(const PlayerShipControlsState& controls) {
    applyControls(controls.steerX, controls.steerY, controls.throttleChanged, controls.throttle, controls.boost,
                  controls.steering);
    grelt::World* world = &this->world();
    if (controls.fire && m_weapons != nullptr) {
        const grelt::Entity locked = controls.lockedTarget;
        // A locked target takes precedence over the crosshair while it still has a movement
        // component. A lock on something without one falls through to the aim point, and with no
        // aim point no shot is fired.
        if (locked.isValid() && movement() != nullptr && movement()->has(locked)) {
            m_weapons->fireAtTarget(getPlayer(), locked);
        } else if (controls.aimPoint.has_value() && world->getCamera() != nullptr) {
            // Along the crosshair: its point unprojected at the near and the
            // far plane.
            const glm::vec2 aim = *controls.aimPoint;
            const glm::vec3 nearPoint = world->getCamera()->screenToWorldPoint(aim.x, aim.y, 0.0f);
            const glm::vec3 farPoint = world->getCamera()->screenToWorldPoint(aim.x, aim.y, 1.0f);
            m_weapons->fire(getPlayer(), glm::normalize(farPoint - nearPoint));
        }
    }
    if (controls.launchProbe && getMission()->m_kind == MissionKind::EXPLORATION) useScanningProbe();
    if (controls.launchMissile && m_missiles != nullptr) {
        const grelt::Entity target = controls.currentTarget;
        const bool launcher = m_missiles->has(getPlayer());
        if (target.isValid()) {
            if (launcher) m_missiles->fire(getPlayer(), target);
        } else if (launcher && m_missiles->getMissilesLeft(getPlayer()) >= 1 && host() != nullptr) {
            host()->showNotice(MissionNotice::NO_TARGET);
        }
    }
}

void GameMode_Battle::useScanningProbe() {
    GameState* state = services().gameState;
    if (state == nullptr || playerProcessor() == nullptr || !playerProcessor()->canLaunchScanningProbe()) return;
    // The probe is written off before it flies: one whose record could not
    // be written stays the player's, and does not fly.
    const TransactionOutcome outcome = Supplies::useScanningProbe(*state);
    // Outcomes other than these two launch nothing and show nothing.
    if (outcome == TransactionOutcome::Done) {
        playerProcessor()->launchScanningProbe();
    } else if (outcome == TransactionOutcome::NotSaved && host() != nullptr) {
        host()->showNotice(MissionNotice::NOT_SAVED);
    }
}

void GameMode_Battle::onDamageApplied(const events::EntityDamageApplied& event) {
    if (event.healthFraction > 0.0f) return;
    grelt::World* world = &this->world();
    if (!world->alive(event.entity)) return;
    auto* health = world->findProcessor<HealthComponentProcessor>();
    const grelt::Entity target = event.entity;
    if (world->tags().hasTag(target, NPC_TAG)) {
        // An entity not marked for destruction stays in the world with its health at zero.
        if (health == nullptr || !health->getDestroyWhenNoHealth(target)) return;
        // Later hits find no health and publish nothing: one death only.
        health->remove(target);
        if (auto* ai = world->findProcessor<AIComponentProcessor>()) ai->setActive(target, false);
        onNpcStartDying(target);
        // Worked out now because the callbacks below may run long after the event is gone.
        const bool byPlayer = event.source == getPlayer();
        auto* visuals = world->findProcessor<VisualComponentProcessor>();
        // Runs after the death animation, so it checks that the ship still exists and reads its
        // position afresh. Listeners are told before onNpcWillBeDestroyed queues the removal,
        // while the ship's data can still be read.
        const auto destroy = whileAlive([this, target, byPlayer] {
            grelt::World* now = &this->world();
            if (!now->alive(target)) return;
            const glm::vec3 at = now->sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(target);
            publish(events::NpcShipWillBeDestroyed{target, at, byPlayer, now});
            onNpcWillBeDestroyed(target, byPlayer);
        });
        if (visuals == nullptr || !visuals->has(target)) {
            destroy();
            return;
        }
        // Two stages: the dying animation's end starts the explosion, and the explosion's end
        // destroys the ship. If the visuals vanish in between, the ship is destroyed directly
        // instead of lingering without health.
        visuals->sendEvent(target, VisualsEvent::START_DYING, whileAlive([this, target, destroy] {
            if (auto* now = processor<VisualComponentProcessor>(); now != nullptr && now->has(target)) {
                now->sendEvent(target, VisualsEvent::EXPLODE, destroy);
            } else {
                destroy();
            }
        }));
        return;
    }
    if (target == getPlayer()) {
        // With respawning allowed the ship is not taken apart: playerDestroy is skipped and its
        // components stay for its return.
        if (m_respawnAllowed) {
            onPlayerStartedRespawn();
            return;
        }
        playerDestroy();
        if (!isFirstMission()) {
            if (PlayerProgressState* flags = progress()) flags->didDied = true;
        }
        // A mission already decided keeps its result; the ship's loss then changes nothing about
        // it.
        if (isRunning()) loseAtOnce();
        return;
    }
    if (health == nullptr || !health->getDestroyWhenNoHealth(target)) return;
    health->remove(target);
    ExplosionBuilder explosion;
    float scale = 20.0f;
    if (auto* data = world->findProcessor<DataComponentProcessor>()) scale = data->getFloat(target, kExplScale, 20.0f);
    explosion.setPosition(world->sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(target))
        .setScale(scale);
    ExplMgr(*world).makeExplosion(explosion);
    // Listeners and the script hear of it while the entity still exists; its removal is queued
    // last.
    publish(events::EntityWillBeDestroyed{target});
    if (isRunning()) m_triggers.call("onEntityDestroyed", target);
    // Damage arrives in the middle of a processor's update: the entity goes
    // at the world's next safe point.
    world->destroySoon(target);
}

// Skips the script's closing calls and the rewards. What kills have already added to m_result
// stays there, and m_won is still false, so getResult reports a loss during the outro as well.
void GameMode_Battle::loseAtOnce() {
    m_result.won = false;
    setState(State::OUTRO);
    CinematicRequest request;
    request.kind = CinematicRequest::Kind::FAIL_OUTRO;
    playCinematic(request, [this] { setState(State::FINISHED); });
}

void GameMode_Battle::onNpcStartDying(grelt::Entity npc) {
    // The script is called before the mark is set, so it cannot find npc_dying on this ship yet.
    // The mark is set in any state, the call made only while running.
    if (isRunning()) m_triggers.call("onNpcStartDying", npc);
    if (auto* data = processor<DataComponentProcessor>()) data->setBool(npc, kNpcDying, true);
}

void GameMode_Battle::onNpcWillBeDestroyed(grelt::Entity npc, bool killedByPlayer) {
    grelt::World* world = &this->world();
    if (isRunning()) {
        // The special call is optional and comes before the general one, so a script with both
        // hears of a player's kill twice.
        if (killedByPlayer && m_triggers.has("onNpcWillBeDestroyedByPlayer")) {
            m_triggers.call("onNpcWillBeDestroyedByPlayer", npc);
        }
        m_triggers.call("onNpcWillBeDestroyed", npc);
        // The script calls above may have removed the ship, hence the second look. An enemy with a
        // reward_soft_curr of 50 adds 50 to the soft total. A ship whose explosion ends after the
        // mission is decided pays nothing.
        if (killedByPlayer && world->alive(npc) && world->tags().hasTag(npc, NPC_ENEMY_TAG)) {
            if (auto* data = world->findProcessor<DataComponentProcessor>()) {
                addTo(m_result.soft, data->getInt(npc, kRewardSoft, 0));
                addTo(m_result.xp, data->getInt(npc, kExperience, 0));
            }
        }
    }
    // Reached from the damage chain or the visuals' update: the ship goes at
    // the world's next safe point.
    world->destroySoon(npc);
}

void GameMode_Battle::onPlayerStartedRespawn() {
    // The ship keeps its health component while it waits, so further fatal hits can arrive; they
    // must not restart the countdown.
    if (m_respawn != nullptr) return;
    const Sqrat::Object answer = m_triggers.ask("onPlayerStartedRespawn");
    ScriptValue value(answer);
    const FreehuntRespawnParams* params = value.instanceOf<FreehuntRespawnParams>();
    if (params == nullptr) {
        // Without usable parameters the ship cannot come back: it is lost.
        report("\"onPlayerStartedRespawn\" gave no FreehuntRespawnParams; the ship is lost");
        // Withdrawn for good, so a later report of the ship's death takes the ordinary path of a
        // loss.
        m_respawnAllowed = false;
        playerDestroy();
        if (isRunning()) loseAtOnce();
        return;
    }
    if (host() != nullptr) m_respawn = host()->startRespawn(getPlayer(), *params);
}

void GameMode_Battle::onPlayerGetsIntel(const events::PlayerGetsIntel& event) {
    if (isRunning()) m_triggers.call("onIntelCollected", event.entity);
}

void GameMode_Battle::onStringEvent(const std::string& text) {
    // Turns a bare text event into a typed one that names the mission; other texts are ignored.
    if (text == events::string_event::FREE_HUNT_WAVE_COMPLETE) publish(events::FreeHuntWaveComplete{getMission()->m_id});
}

void GameMode_Battle::onPlayerGetsPowerup(const events::PlayerGetsPowerup& event) {
    // Optional for the script, and passed on in any state, unlike the intel and container events.
    if (m_triggers.has("onPlayerGetsPowerup")) m_triggers.call("onPlayerGetsPowerup", event.entity);
}

void GameMode_Battle::onPlayerGetsExplorationContainer(const events::PlayerGetsExplorationContainer& event) {
    if (!isRunning()) return;
    grelt::World* world = &this->world();
    if (auto* goods = world->findProcessor<GoodsComponentProcessor>()) {
        if (const Inventory* found = goods->getInventory(event.entity)) {
            // The found inventory belongs to the same processor that addInventory is about to
            // change, so a copy is handed over instead of a reference into it.
            const Inventory copy = *found;
            goods->addInventory(getPlayer(), copy);
        }
    }
    auto* data = world->findProcessor<DataComponentProcessor>();
    // Kept in the order of collection, with 0 for a container without an index. endMission puts
    // the list into the result.
    m_containers.push_back(data != nullptr ? data->getInt(event.entity, kSerializationIdx, 0) : 0);
    m_triggers.call("onExplorationContainerCollected", event.entity);
}

void GameMode_Battle::onBombDetonated(const events::BombDetonated& event) {
    // The script gets a detonated bomb through the same function as a destroyed entity, so it has
    // to tell them apart by the entity itself.
    if (isRunning()) m_triggers.call("onEntityDestroyed", event.bomb);
}

bool GameMode_Battle::isFirstMission() const { return getMission()->m_id == grelt::Id(kFirstMission); }

void GameMode_Battle::report(const std::string& line) const {
    const std::string text = getMission()->m_idText + ": " + line;
    std::fprintf(stderr, "zorva: %s\n", text.c_str());
    if (EventLog* log = services().eventLog) log->write("mission", text);
}

} // namespace zorva
