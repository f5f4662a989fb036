#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/ITimeListener.h"
#include "game/level/BattleCinematics.h"
#include "game/level/MissionCinematic.h"
#include "game/mission/GameMode.h"
#include "game/mission/MissionHost.h"
#include "game/scenes/SceneCreationParams.h"
#include "game/scenes/SceneRegistry.h"
#include "sqrat/Object.h"

namespace zorva {

class LevelUi;
class LevelVisualEnvironment;
class MissionOutcome;
class PlayerShipCamera;
struct PlayerShipControlsState;

namespace events {
struct MissionComplete;
}

// The scene in which one mission is played ("level"). It loads the
// mission's resources (the level packages, what the mission lists, the
// player's ship model and the world the mission's scene-visual table names),
// then builds the level: the gameplay world, the player's ship, the AI
// driver, the follow camera, the level interface, the visual environment
// (from the rest of the scene-visual table: sky, flares, dust, generated
// scenery; handed to the world's visual processor, so that ExplMgr() and
// DebrisMgr() reach it) and the game mode. Each frame it reads the
// controls, advances the visual environment, the one cinematic it may hold
// and the mode. In the frame the mode decides the mission it reports and
// announces the outcome and applies it, the record written then: whatever
// ends the run afterwards (the outro cut short, a scene change, memory
// running out, a kill), a won mission is never lost. When the mode has
// finished it blacks the screen out, pauses the game and changes to the
// mission-complete scene, which only shows the outcome. It is the host
// the mode's rules ask for what the player sees (cinematics, banners, the
// interface and its controls, the story's introduction, the pad's lesson,
// the respawn's countdown).
//
// A mission it cannot build (no scene-visual table or world, a world that
// does not load, a ship the game data does not know) is told in one line
// and left for the main menu; nothing of the player's is changed.
class LevelScene final : public GameScene, public grelt::ITimeListener, public MissionHost {
public:
    static constexpr const char* kLevelCommonPackage = "data/packages/level_common.package";
    static constexpr const char* kBattlePackage = "data/packages/battle.package";
    static constexpr const char* kBattleHqPackage = "data/packages/battle_hq.package";
    static constexpr const char* kMiningPackage = "data/packages/mining.package";
    static constexpr const char* kMiningHqPackage = "data/packages/mining_hq.package";
    static constexpr float kParticleStep = 1.0f / 30.0f;

    // "level": no music of its own (it stops what plays when it starts),
    // built with the factory's modes and the game's own cinematics.
    static SceneDescription description();

    explicit LevelScene(const std::shared_ptr<SceneCreationParams>& params,
                        GameMode::Factory modes = &GameMode::create,
                        const BattleCinematics& cinematics = BattleCinematics::standard());
    ~LevelScene() override;

    void loadResources() override;
    void onResourcesLoaded() override;
    void onDestroy() override;
    void onUpdate() override;
    void onPauseRequested() override;
    // A run that ends with the mission decided keeps what it won (applied
    // already when it was decided; saved again).
    void onRunEnding() override;

    // Replaces the held cinematic at once (its callback is dropped
    // uncalled), hides the interface and takes the controls away until the
    // new one completes.
    void setCinematic(std::unique_ptr<MissionCinematic> cinematic, std::function<void()> onCompleted);
    // A mission script's cinematic, installed as setCinematic does with no
    // callback; while a cinematic whose completion a mode waits for is
    // running, it waits for that one to complete (the mode would otherwise
    // never hear of its intro's end), and a later script cinematic replaces
    // a waiting one.
    void playScriptCinematic(std::unique_ptr<MissionCinematic> cinematic);

    // The rules' host. The world is the level's from onResourcesLoaded on:
    // the engine holds it until the game controller has destroyed this scene.
    grelt::World& getWorld() override;
    Sqrat::Object scriptObject(HSQUIRRELVM vm) override;
    const Json::Value& getExtraParameters() const override { return m_params.extraParameters; }
    bool playCinematic(const CinematicRequest& request, std::function<void()> onCompleted) override;
    void enableControls(bool enabled) override;
    void setUiVisible(bool visible) override;
    void showNotice(MissionNotice notice) override;
    void showCollectedOre(const Inventory& ore) override;
    void reportCargoFull() override;
    void askLeaveMiningLocation(std::function<void(bool leave)> answer) override;
    void hideHint() override;
    void showGameIntro(std::function<void()> onFinished) override;
    bool showPadLesson() override;
    std::unique_ptr<MissionRespawn> startRespawn(grelt::Entity player, const FreehuntRespawnParams& params) override;

    grelt::Id getMissionId() const;
    const std::shared_ptr<const MissionDescription>& getMission() const { return m_params.mission; }
    const LevelCreationParams& getCreationParams() const { return m_params; }
    LevelUi* getUi() const { return m_ui.get(); }
    grelt::Entity getPlayer() const { return m_player; }
    const std::shared_ptr<PlayerShipCamera>& getPlayerCamera() const { return m_playerCamera; }
    LevelVisualEnvironment* getVisualEnvironment() const;
    GameMode* getGameMode() const { return m_mode.get(); }
    MissionCinematic* getCinematic() const { return m_cinematic.get(); }
    const std::vector<std::string>& getResourceList() const { return m_resources; }
    const std::string& getWorldFile() const { return m_worldFile; }
    // Game time played, pauses left out.
    float getMissionSeconds() const { return m_missionSeconds; }
    // Why the level could not be built; empty when it was.
    const std::string& getFailure() const { return m_failure; }

    // "minutes:seconds" of whole seconds, without leading zeros (65 s is
    // "1:5").
    static std::string formatMissionTime(float seconds);

private:
    void collectResources();
    void createPlayer();
    void addAiDriver();
    void armTheWorldsEnemies();
    void endLevel();
    // Once the mode has decided the mission: its outcome, made once from
    // the mode's result, reported ("mission_completed"), announced
    // (MissionComplete) and applied, the record written, all in the frame
    // it was decided. Called again (every way out of the level), it only
    // finishes an apply or a save that running out of memory cut short.
    void commitDecidedOutcome();
    void fail(std::string why);
    // Fails the level when a mesh, entity, animation or world file of its
    // load did not load, naming it, the file that needed it and why.
    void refuseWithoutItsFiles();
    void leaveForTheMenu();
    bool completeCinematic();
    std::string analyticsType() const;
    std::string analyticsKind() const;

    std::vector<std::string> m_resources;
    bool m_loading = false;
    // The world built for this level; null until its resources are loaded.
    grelt::World* m_world = nullptr;
    grelt::Entity m_player;
    std::string m_worldFile;
    Sqrat::Object m_sceneVisual;
    std::unique_ptr<LevelUi> m_ui;
    std::unique_ptr<LevelVisualEnvironment> m_environment;
    std::unique_ptr<GameMode> m_mode;
    // Made in the frame the mission is decided: one per level run.
    std::shared_ptr<MissionOutcome> m_outcome;
    LevelCreationParams m_params;
    std::shared_ptr<PlayerShipCamera> m_playerCamera;
    std::unique_ptr<MissionCinematic> m_cinematic;
    std::function<void()> m_cinematicCallback;
    // A script's cinematic waiting for the running one.
    std::unique_ptr<MissionCinematic> m_waitingCinematic;
    float m_missionSeconds = 0.0f;
    GameMode::Factory m_modes;
    const BattleCinematics& m_cinematics;
    std::string m_failure;
    bool m_listening = false;
    bool m_ended = false;
};

} // namespace zorva
