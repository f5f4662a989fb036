#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/ITimeListener.h"
#include "engine/script/ScriptCallback.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/SceneRegistry.h"
#include "sqrat/Function.h"
#include "tb/TBWidgetListener.h"
#include "tb/TBWidgetSafePointer.h"

class btRigidBody;

namespace grelt {
class World;
}

namespace zorva {

class LensFlare;
class MainMenuUI;
class SplashAnimation;
class SunFlare;

namespace utils {
class ScreenFade;
}

// The first scene of every launch, and where the game comes back to from
// the hangar, the pause menu and a change of language: a live space
// backdrop that the menu script builds (its world, skybox, sun and tumbling
// asteroids), the splash screens while that backdrop loads when the
// parameters ask for them (MainMenuCreationParams), then the menu window
// (MainMenuUI). It owns the three ways out of the menu: a new game (the
// first story mission at once), continuing, and loading a chosen save; each
// fades the screen to black over 1 s and then hands the change over.
//
// The script contract: the global "CreateMainMenuTriggers"(last visited
// solar system as an Id) returns the triggers object, whose methods are
// called: "getWorld" and "listResources" (paths), "createScene",
// "getSkybox" (a mesh path or null), "getSunFlareSettings" (a table or
// null), "onUpdate"(dt) every frame once built and "onDestroy". A script or
// world that is missing is reported once and the menu opens without it.
//
// Escape (or the pad's back button) that no other window takes asks whether
// to quit the game.
class MainMenuScene final : public GameScene, public grelt::ITimeListener, private tb::TBWidgetListener {
public:
    enum class PendingAction : std::int32_t { NEW_GAME = 0, CONTINUE = 1, LOAD_GAME = 2, NONE = 3 };

    struct AsteroidSpin {
        btRigidBody* body = nullptr;
        glm::vec3 torque{0.0f};
    };

    static constexpr const char* kSplashEffect = "data/vfx/splash_burn.vfx";
    static constexpr const char* kSkin = "data/gui/skins/default/skin.tb.txt";
    static constexpr const char* kSkinOverride = "data/gui/skins/hangar/skin.tb.txt";
    static constexpr float kLeaveFadeSeconds = 1.0f;
    static constexpr float kInputDelaySeconds = 1.0f;
    static constexpr float kSkyboxScale = 280.0f;

    // "main_menu": the hangar music; built again without the splash after a
    // render-context loss; the pause button is the Escape of its windows.
    static SceneDescription description();

    explicit MainMenuScene(const std::shared_ptr<SceneCreationParams>& params);
    ~MainMenuScene() override;

    void loadResources() override;
    void onResourcesLoaded() override;
    void onDestroy() override;
    void onUpdate() override;

    // Builds the backdrop and the menu; once.
    void initScene();
    // Starts loading the backdrop; does not wait.
    void loadBackdropResources();

    // The ways out, called by the menu window once it has started fading
    // itself out: the GUI and input go off and the screen fades to black,
    // then the scene changes.
    void startNewGame();
    void continueGame();
    // False, with nothing changed, for bytes that do not decode to a game:
    // the menu stays.
    bool loadSavedGame(const std::vector<std::uint8_t>& savedGame);

    bool showsSplash() const { return m_showSplash; }
    bool isInitialised() const { return m_initialised; }
    PendingAction getPendingAction() const { return m_pendingAction; }
    SplashAnimation* getSplash() const;
    MainMenuUI* getMenu() const;
    grelt::Entity getSkybox() const { return m_skybox; }
    const std::string& getWorldPath() const { return m_worldPath; }
    const std::vector<std::string>& getResources() const { return m_resources; }
    const std::vector<AsteroidSpin>& getAsteroidSpins() const { return m_asteroidSpins; }
    const SunFlare* getSunFlare() const { return m_sunFlare.get(); }
    const LensFlare* getLensFlare() const { return m_lensFlare.get(); }
    bool isLeaving() const { return m_leaveFade != nullptr; }

private:
    // Calls a method of the triggers object; null when there is none or the
    // call failed (the script machine has said why).
    Sqrat::Object callTrigger(const char* method);
    void buildAsteroidSpins(grelt::World& world);
    bool OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& ev) override;
    void leave(PendingAction action);
    void finishLeave();
    // A leave whose load failed after all: the menu takes input again.
    void stayInMenu();
    void report(const std::string& problem) const;

    std::vector<std::string> m_resources;
    std::vector<std::string> m_backdropPaths;
    Sqrat::Object m_triggers;
    // Built from the script's sun-flare table, both or neither; they follow
    // the world's "sun_light".
    std::unique_ptr<SunFlare> m_sunFlare;
    std::unique_ptr<LensFlare> m_lensFlare;
    Sqrat::Function m_scriptOnUpdate;
    grelt::ScriptCallback m_scriptUpdate{"onUpdate of the menu's triggers"};
    std::unique_ptr<utils::ScreenFade> m_leaveFade;
    tb::TBWidgetSafePointer m_splash;
    tb::TBWidgetSafePointer m_menu;
    grelt::Entity m_skybox;
    grelt::Entity m_blackback;
    std::string m_worldPath;
    PendingAction m_pendingAction = PendingAction::NONE;
    std::vector<std::uint8_t> m_savedGame;
    bool m_initialised = false;
    std::vector<AsteroidSpin> m_asteroidSpins;
    bool m_showSplash = false;
    // The world the menu was built in; null until then.
    grelt::World* m_world = nullptr;
    bool m_listening = false;
    bool m_hearingKeys = false;
    bool m_backdropLoading = false;
    bool m_splashEffectLoaded = false;
};

} // namespace zorva
