#pragma once

#include <memory>
#include <vector>

#include "game/app/EventBus.h"
#include "game/mission/GameMode.h"
#include "game/mission/MissionHost.h"
#include "game/state/MissionResult.h"
#include "game/mission/MissionTriggers.h"

namespace zorva {

class MissileLauncherComponentProcessor;
class WeaponComponentProcessor;

namespace events {
struct BombDetonated;
struct EntityDamageApplied;
struct PlayerGetsExplorationContainer;
struct PlayerGetsIntel;
struct PlayerGetsPowerup;
} // namespace events

// The mode of every battle-type mission (story battles, explorations, free
// hunts). It holds no mission logic: the mission script's trigger object
// decides when the mission is over, whether it is won, which intro and
// outro play and what it yields. The mode passes it the level's events,
// turns the controls into shots, missiles and probes, destroys NPCs and
// objects whose health runs out, runs the player's respawn when the mission
// allows it, and collects the result. The cinematics, the story's
// introduction, the pad's lesson, the respawn's countdown and the banners are
// the host's to show.
//
// What the script leaves out does not hang the level: without a trigger
// object the mission ends at once as lost; an intro type it does not know
// goes straight to running; an outro type it does not know plays the won
// outro; a callback that fails is told once and not called again, and
// without a working "isCompleted" (missing, or failed once) the mission
// ends as failed. Nor does a script pay out what it should not: its rewards
// are checked (MissionTriggers::readRewards), and a battle that never had an
// enemy in its world (explorations aside) is reported when it starts and
// counts as lost if its script calls it won.
class GameMode_Battle final : public GameMode {
public:
    static constexpr const char* kFirstMission = "ss_flamy_battle_1";

    GameMode_Battle(std::shared_ptr<const MissionDescription> mission, MissionHost* host, grelt::Entity player);
    ~GameMode_Battle() override;

    // Once decided, what the mission yields; during the outro already what
    // its end will give (the win and the ship's cargo with the rewards).
    MissionResult getResult() const override;
    void onUpdate(const PlayerShipControlsState& controls) override;

    const MissionTriggers& triggers() const { return m_triggers; }
    bool isRespawnAllowed() const { return m_respawnAllowed; }
    MissionRespawn* getRespawn() const { return m_respawn.get(); }
    const std::vector<std::int32_t>& getCollectedContainers() const { return m_containers; }

private:
    void startMission();
    void showGameIntro();
    void onIntroCompleted();
    void holdFireDuringIntro(bool hold);
    void endMission();
    void applyRewards(const MissionRewards& rewards);
    // What the player's ship carries joins the loot.
    void mergeCargo(Inventory& loot) const;
    // Battles but exploration ones are fights: they need an enemy.
    bool isAFight() const;
    // Notes once an enemy (NPC_ENEMY_TAG) has been in the world.
    void noteTheEnemies();
    void loseAtOnce();
    // The cinematic, or straight on to onCompleted when the host has none.
    void playCinematic(const CinematicRequest& request, std::function<void()> onCompleted);

    void onPlayerGetsIntel(const events::PlayerGetsIntel& event);
    void onStringEvent(const std::string& text);
    void onPlayerGetsPowerup(const events::PlayerGetsPowerup& event);
    void onPlayerGetsExplorationContainer(const events::PlayerGetsExplorationContainer& event);
    void onDamageApplied(const events::EntityDamageApplied& event);
    void onBombDetonated(const events::BombDetonated& event);

    void onNpcStartDying(grelt::Entity npc);
    void onNpcWillBeDestroyed(grelt::Entity npc, bool killedByPlayer);
    void onPlayerStartedRespawn();
    void processControls(const PlayerShipControlsState& controls);
    void useScanningProbe();

    bool isRunning() const { return getState() == State::RUNNING; }
    bool isFirstMission() const;
    void report(const std::string& line) const;

    MissionResult m_result;
    MissionTriggers m_triggers;
    bool m_respawnAllowed = false;
    Sqrat::Function m_update;
    Sqrat::Function m_outroUpdate;
    Sqrat::Function m_isCompleted;
    std::vector<std::int32_t> m_containers;
    std::unique_ptr<MissionRespawn> m_respawn;
    WeaponComponentProcessor* m_weapons = nullptr;
    MissileLauncherComponentProcessor* m_missiles = nullptr;
    std::vector<EventBus::Subscription> m_subscriptions;
    bool m_won = false;
    // God mode of the player's ship once the intro is over.
    bool m_godModeAfterIntro = false;
    // An enemy has been in the battle's world, at its start or later.
    bool m_enemySeen = false;
};

} // namespace zorva
