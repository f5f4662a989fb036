#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/ITimeListener.h"
#include "engine/core/Id.h"
#include "engine/core/Entity.h"
#include "engine/script/ScriptCallback.h"
#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "game/app/GameFlow.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/GamepadListener.h"
#include "game/scenes/SceneRegistry.h"
#include "game/ui/hangar/HangarHost.h"
#include "sqrat.h"
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include "tb/TBWidgetListener.h"

namespace grelt {
class Camera;
}

namespace grelt {
class World;
}

namespace zorva {

class ArcballCamera;
class CameraMove;
class HangarUi;
class LootBoxAnimation;

// "hangar": the player's base between missions. The current ship stands on
// its pad under an orbit camera that turns by itself after 4 s without
// input; the hangar HUD lies on top. The scene moves the camera for the
// hangar's screens (the ships list and its preview, the upgrade and
// uniform close-ups), shows the browsed ship, runs the daily loot box, and
// leaves for the galaxy map. Every camera move turns the hangar's input off
// while it runs; a new move ends the running one at its target first.
class HangarScene final : public GameScene,
                          public grelt::ITimeListener,
                          public GamepadListener,
                          public IAppLifecycleListener,
                          public HangarHost {
public:
    static constexpr float kShipScaleFactor = 12.5f;
    static constexpr float kIdleOrbitSeconds = 4.0f;
    static constexpr float kIdleOrbitDegreesPerSecond = 3.0f;
    static constexpr float kMoveSeconds = 0.4f;
    static constexpr float kPreviewSeconds = 0.1f;
    static constexpr const char* kWorld = "data/scene_nodes/game_scenes/hangar.world";
    static constexpr const char* kPackage = "data/packages/hangar.package";
    static constexpr glm::vec3 kLootBoxPosition{0.0f, 0.0f, 100.0f};
    static constexpr const char* kDust = "data/vfx/hangar/dust.vfx";

    // The hangar music, or "event:/Music/electric_dream" after the last
    // story mission was won.
    static SceneDescription description();

    // The parameters only pick the music (through the description).
    explicit HangarScene(const std::shared_ptr<SceneCreationParams>& params = nullptr);
    ~HangarScene() override;

    void loadResources() override;
    void onResourcesLoaded() override;
    void onDestroy() override;
    void onUpdate() override;

    grelt::World* getWorld() const override { return m_world; }
    // The gift is already granted and saved: the loot box only shows it.
    void showLootBoxAnimation(const DailyRewardData& reward, std::function<void()> onEnded = {}) override;
    const std::vector<grelt::Id>& getShips() const override { return m_ships; }
    int getCurrentShipIndex() const override { return m_currentShipIndex; }
    void leaveForMainMenu() override;
    void showCloseUp(HangarCloseUp closeUp) override;
    void openShipsView() override;
    void closeShipsView() override;
    void browseShips(int step) override;
    void showShipPreview() override;
    void leaveForGalaxyMap() override;

    void onFullScreenWindowPopped(const events::UiFullScreenWindowPopped& event);

    void showShips();
    void closeShips();
    void enableShipPreviewMode();
    void disableShipPreviewMode();
    void showUpgrade();
    void closeUpgrade();
    void showUniforms();
    void closeUniforms();

    void spawnShipModel(grelt::Id ship, std::int32_t skin);
    void selectShip(int index);
    void rebuildShipList();
    void updateProps();

    HangarUi* getUi() const { return m_ui.get(); }
    grelt::Entity getShipEntity() const { return m_shipEntity; }
    grelt::Id getDisplayedShip() const { return m_displayedShip; }
    const std::vector<std::string>& getResourcePaths() const { return m_resourcePaths; }
    bool isPreviewMode() const { return m_previewMode; }
    bool isCameraMoving() const { return m_cameraMove != nullptr; }
    ArcballCamera* getArcballCamera() const { return m_arcballCamera.get(); }
    float getIdleTime() const { return m_idleTime; }
    LootBoxAnimation* getLootBox() const { return m_lootBox.get(); }

    // GamepadListener: the orbit camera reads the stick itself.
    void onButtonA(bool) override {}
    void onButtonX(bool) override {}
    void onButtonB(bool) override {}
    void onLeftShoulder(bool, float) override {}
    void onRightShoulder(bool, float) override {}
    void onLeftTrigger(bool, float) override {}
    void onRightTrigger(bool, float) override {}
    void onLeftStick(float, float) override {}
    void onRightStick(float, float) override {}
    void onAppPaused() override {}
    void onAppResumed() override {}

private:
    // The world's sky box ("hangar_skybox"), if it has one, moved to the
    // camera.
    void keepSkyboxAroundCamera();
    // Runs before a move; may change the move's target.
    using Before = std::function<void(glm::vec3& position, glm::quat& orientation)>;
    // Ends a running move at its target, then runs `before` and starts a
    // linear move of the world camera (as `before` left it).
    void startMove(const Before& before, glm::vec3 position, glm::quat orientation, float seconds,
                   std::function<void()> completion);
    Before inputOff();
    std::shared_ptr<ArcballCamera> makeOrbitCamera() const;
    void placeFixedCamera();
    void callScript(const char* function, const grelt::Entity* argument = nullptr);
    void showNewShipNotice();

    std::vector<std::string> m_resourcePaths;
    // Each list asked of the resource manager, released as it was loaded.
    std::vector<std::vector<std::string>> m_loads;
    std::unique_ptr<HangarUi> m_ui;
    Sqrat::Object m_script;
    // The hangar script's functions the hangar calls, by name.
    std::unordered_map<std::string, grelt::ScriptCallback> m_scriptCalls;
    grelt::Entity m_shipEntity;
    std::shared_ptr<grelt::Camera> m_savedCamera;
    std::shared_ptr<ArcballCamera> m_arcballCamera;
    std::unique_ptr<CameraMove> m_cameraMove;
    std::unique_ptr<LootBoxAnimation> m_lootBox;
    int m_currentShipIndex = -1;
    grelt::Id m_displayedShip;
    std::vector<grelt::Id> m_ships;
    bool m_previewMode = false;
    float m_idleTime = 0.0f;
    EventBus::Subscription m_windowPoppedSubscription;
    // The world the hangar was built in; null until then. The loot box, the
    // camera moves and the UI go before it.
    grelt::World* m_world = nullptr;
    bool m_listening = false;
    bool m_built = false;
    bool m_reportedMissingProp = false;
    bool m_reportedScript = false;
};

} // namespace zorva
