#pragma once

#include <cstdint>
#include <memory>

#include <json/value.h>

#include "engine/core/Entity.h"
#include "engine/core/NonCopyable.h"
#include "game/app/EventBus.h"
#include "game/app/GameFlow.h"
#include "game/app/LoopingSound.h"
#include "game/ui/common/WindowsStack.h"
#include "game/ui/controls/ControlsHost.h"
#include "game/ui/controls/IPlayerShipControls.h"
#include "tb/TBWidget.h"
#include "tb/TBWidgetListener.h"

namespace grelt {
class World;
}

namespace zorva {

class DamageOverlayLowHealth;
class DamageOverlayShields;
class HudInfoManager;
class LevelHud;
class MissionDescription;

namespace events {
struct EntityDamageApplied;
struct NpcShipWillBeDestroyed;
struct SimpleEvent;
} // namespace events

// Everything the player sees and touches in a level: the gameplay skin, the
// mission's HUD in a full-screen HUD root, the control scheme and the pause
// menu. The level scene makes exactly one when the level starts and asks it
// for the controls state first thing every frame. It opens the pause menu
// on the HUD's pause button, the pad's menu button, the back button
// (Escape), when a game pad comes or goes, and when the application
// resigns; it keeps the missile warning's loop; and it chooses the control
// scheme anew whenever the pause menu closes and, outside the pause menu,
// every frame (the lessons follow the scheme in use at once): a game pad,
// else the touch controls when a touch screen was used, else tilt when it
// is on and there is an accelerometer, else the desktop's mouse and keys.
// Its HUD, overlays and controls read and mark the level's world it is
// handed, which outlives it.
class LevelUi final : public grelt::NonCopyable,
                      public tb::TBWidgetListener,
                      public IAppLifecycleListener,
                      public ControlsHost {
public:
    enum ControlKind : int { DESKTOP = 0, TOUCH = 1, GAMEPAD = 2, TILT = 3 };

    static constexpr const char* kDefaultSkin = "data/gui/skins/default/skin.tb.txt";
    static constexpr const char* kGameplaySkin = "data/gui/skins/gameplay/skin.tb.txt";
    static constexpr const char* kBattleHud = "data/gui/gameplay/hud_battle.tb.txt";
    static constexpr const char* kMiningHud = "data/gui/gameplay/hud_mining.tb.txt";
    static constexpr const char* kPauseMenu = "data/gui/gameplay/gameplay_pause.tb.txt";
    static constexpr const char* kPauseMenuId = "PauseMenuPopup";
    static constexpr const char* kMissileWarning = "event:/Gameplay/missile_warning";
    static constexpr const char* kMissileDone = "event:/Gameplay/missile_done";
    static constexpr float kLowHealthThreshold = 0.2f;
    // The battle that, until it is first won, no battle's ship can be lost
    // in; and how long the line saying so stays up.
    static constexpr const char* kFirstBattle = "ss_flamy_battle_1";
    static constexpr float kCannotBeLostSeconds = 4.0f;

    // Windows that may outlive the interface (the GUI root goes after the
    // scene) reach it through this; it is null once the interface is gone.
    using Handle = std::shared_ptr<LevelUi*>;

    LevelUi(grelt::World& world, const std::shared_ptr<const MissionDescription>& mission,
            const Json::Value& extraParameters);
    ~LevelUi() override;

    const Handle& handle() const { return m_handle; }

    // The neutral state while the controls are disabled; the HUD is updated
    // either way.
    PlayerShipControlsState getControlsState();
    void centerObjectivesLayout();
    // A general banner; the empty skin is the banner's default.
    void showGeneralInfo(const tb::TBStr& text, const tb::TBID& skin, float duration, float fadeOutMs);
    bool isInfoBusy() const;
    void setInfoText(const tb::TBStr& text);
    void setUiVisible(bool visible);
    bool isUiVisible() const { return m_uiVisible; }
    void openPauseMenu();
    bool isPauseMenuOpen() const;
    // The pad's pause or back button: the pause menu, unless something is
    // over the level already (a lesson aside: the pause opens over it).
    void onPauseRequested();
    // The scheme of the kind (its init done), owned by the caller.
    std::unique_ptr<IPlayerShipControls> createControls(int kind);
    // The scheme the level would take now; it reads only the machine and the
    // settings, so the level's lessons ask it too.
    static int chooseControlKind();
    void refreshControlScheme();
    // The free hunt's banner of an elite enemy, with the icon its data names;
    // nothing while one is shown.
    void showNewEliteEnemyWidget(grelt::Entity entity);

    // The scheme asks for input only while this is set; the level scene, the
    // modes and the scripts write it.
    bool controlsEnabled = true;

    tb::TBWidget* getHudRoot() const override { return m_hudRoot.Get(); }
    // The layout file the HUD root was read from (kBattleHud or kMiningHud).
    const char* getHudLayout() const;
    MissionKind getMissionKind() const override;
    grelt::World& getWorld() const override { return m_world; }
    bool hudTakesPressOn(const tb::TBWidget* widget) const override;
    LevelHud* getHud() const { return m_hud.get(); }
    HudInfoManager* getInfo() const { return m_info.get(); }
    // The red glows over the player's ship: a flash on every hit, a pulse
    // while its health is low. Made once the ship exists.
    DamageOverlayShields* getShieldsOverlay() const { return m_shieldsOverlay.get(); }
    DamageOverlayLowHealth* getLowHealthOverlay() const { return m_lowHealthOverlay.get(); }
    IPlayerShipControls* getControls() const { return m_controls.get(); }
    int getControlKind() const { return m_controlKind; }
    const std::shared_ptr<const MissionDescription>& getMission() const { return m_mission; }
    const Json::Value& getExtraParameters() const { return m_extraParameters; }
    const WindowsStack& getWindows() const { return *m_windows; }
    tb::TBWidget* getPauseMenu() const { return m_pauseMenu.Get(); }
    bool isMissileWarningPlaying() const { return static_cast<bool>(m_missileWarning); }

    // The toolkit's global listener: the HUD's pause button, the pause
    // menu's end, and windows coming over the level and going (the
    // desktop's controls give the pointer back while one is up).
    bool OnWidgetDying(tb::TBWidget* widget) override;
    void OnWidgetAdded(tb::TBWidget* parent, tb::TBWidget* child) override;
    bool OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& ev) override;

    void onAppPaused() override;
    void onAppResumed() override {}

    void onSimpleEvent(const events::SimpleEvent& event);

private:
    // Tells the event log the controls the level took ("controls touch").
    void noteControls() const;
    friend class PauseMenuPopup;

    void loadHud();
    void updateDamageOverlays(float frameTime);
    void noteHitsTurnedAway();
    void pauseMenuClosed();
    // Tells the desktop's controls whether a window is over the level.
    void noteWindowsOver();
    // Whether a child of the GUI root gives the pointer back while it is
    // up; whether a speed lesson is up.
    static bool takesThePointer(const tb::TBWidget* widget);
    static bool lessonOver();
    // Whether the pause may open on a request of the pad or the back button.
    bool mayOpenOnRequest() const;

    grelt::World& m_world;
    Handle m_handle = std::make_shared<LevelUi*>(this);
    int m_controlKind = TOUCH;
    std::unique_ptr<WindowsStack> m_windows;
    LoopingSound m_missileWarning;
    EventBus::Subscription m_npcDestroyed;
    EventBus::Subscription m_simpleEvents;
    tb::TBWidgetSafePointer m_hudRoot;
    std::unique_ptr<LevelHud> m_hud;
    std::unique_ptr<IPlayerShipControls> m_controls;
    std::shared_ptr<const MissionDescription> m_mission;
    std::unique_ptr<HudInfoManager> m_info;
    std::unique_ptr<DamageOverlayShields> m_shieldsOverlay;
    std::unique_ptr<DamageOverlayLowHealth> m_lowHealthOverlay;
    EventBus::Subscription m_damage;
    grelt::Entity m_overlaysWatch;
    // The hits god mode turned away from the watched ship, as last seen; and
    // whether this level has said why the bar stays full.
    std::uint32_t m_hitsTurnedAway = 0;
    bool m_toldShipCannotBeLost = false;
    tb::TBWidgetSafePointer m_eliteEnemyWidget;
    Json::Value m_extraParameters;
    tb::TBWidgetSafePointer m_objectivesLayout;
    tb::TBWidgetSafePointer m_pauseMenu;
    bool m_uiVisible = true;
    // Set from the pause menu's end to the next engine update: the press
    // that closed it must not open it again.
    std::shared_ptr<bool> m_pauseMenuJustClosed = std::make_shared<bool>(false);
};

} // namespace zorva
