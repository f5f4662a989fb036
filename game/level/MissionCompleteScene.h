#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ITimeListener.h"
#include "engine/core/Id.h"
#include "game/database/GameCurrency.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/SceneRegistry.h"
#include "tb/TBWidgetListener.h"

namespace grelt {
class World;
}

namespace zorva {

class MissionOutcome;
struct MissionCompleteWindowCreationParams;

// The scene between a played mission and the hangar
// ("mission_complete_scene"). It is handed the mission's outcome
// (MissionOutcome), which the level applied and saved when the mission was
// decided, and only shows it: it saves the game again for a won mission,
// then shows the result window over a burning backdrop; when the window
// dies it goes on to the hangar. A won mission that yielded neither
// currency nor items goes to the hangar at once. Handed no outcome, it goes
// to the hangar at once too, with one line.
class MissionCompleteScene final : public GameScene, public grelt::ITimeListener, public tb::TBWidgetListener {
public:
    static constexpr const char* kPackage = "data/packages/mission_complete.package";
    static constexpr const char* kBurnEffect = "data/vfx/mission_complete_burn.vfx";

    // "mission_complete_scene": its music, unless the mission was a mining
    // or exploration one, whose music plays on.
    static SceneDescription description();

    explicit MissionCompleteScene(const std::shared_ptr<SceneCreationParams>& params);
    ~MissionCompleteScene() override;

    void loadResources() override;
    void onResourcesLoaded() override;
    void onDestroy() override;
    void onUpdate() override {}
    void OnWidgetDelete(tb::TBWidget* widget) override;

    // The boot script's GetLevelUpReward for the player's level
    // (MissionOutcome::levelUpReward); 0 without a game.
    static GameCurrency getLevelUpReward();

    tb::TBWidget* getResultWindow() const { return m_resultWindow; }
    grelt::Id getUnlockedLocation() const;

private:
    void gotoHangar();
    MissionCompleteWindowCreationParams windowParams() const;

    std::vector<std::string> m_resources;
    // The scene's world, made when its resources are loaded; the engine
    // keeps it until the game controller has destroyed this scene.
    grelt::World* m_world = nullptr;
    tb::TBWidget* m_resultWindow = nullptr;
    // The level run's outcome, shared with the level that handed it over.
    std::shared_ptr<const MissionOutcome> m_outcome;
    bool m_listening = false;
    bool m_leaving = false;
};

} // namespace zorva
