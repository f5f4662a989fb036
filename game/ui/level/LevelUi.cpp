/*
 * Runs the interface of a level: it builds the HUD that suits the mission, picks the player's
 * controls, and opens and closes the pause menu. Each frame, getControlsState reads the controls,
 * then updates the messages, the damage overlays and the HUD, and returns the steering state with
 * the aim filled in. Game events and a global widget listener bring in the rest, such as missile
 * warnings and windows opening or closing. Menu choices that change the scene are posted to the
 * engine, so they run after the click is handled and must not rely on this interface still being
 * there.
 */
#include "game/ui/level/LevelUi.h"

#include <algorithm>

#include "engine/controller/EngineController.h"
#include "engine/gui/GuiManager.h"
#include "engine/platform/Platform.h"
#include "engine/world/World.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/EventLog.h"
#include "game/app/GameServices.h"
#include "game/app/GameSounds.h"
#include "game/app/GlobalIds.h"
#include "game/database/MissionDescription.h"
#include "game/online/Accelerometer.h"
#include "game/online/ServerAccessor.h"
#include "game/scenes/SceneCreationParams.h"
#include "game/state/GameState.h"
#include "game/ui/common/ControlScheme.h"
#include "game/ui/common/FreehuntEliteEnemyWidget.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/SpeedControlTutorialAnimation.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/controls/Desktop.h"
#include "game/ui/controls/Joystick.h"
#include "game/ui/controls/Tilt.h"
#include "game/ui/controls/Touch.h"
#include "game/database/LanguageText.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "game/ui/level/DamageOverlayLowHealth.h"
#include "game/ui/level/DamageOverlayShields.h"
#include "game/ui/level/HudInfoManager.h"
#include "game/ui/level/LevelHud.h"
#include "game/ui/level/LevelHud_Battle.h"
#include "game/ui/level/LevelHud_Mining.h"
#include "tb/TBWindow.h"

namespace zorva {

namespace {

// Decides where leaving a mission leads: to the hangar once this one is complete, to the main menu
// before that.
const grelt::Id kFirstStoryMission("ss_flamy_battle_1");

GameFlow* flow() { return services().flow; }

// The game flow's own pause state counts when there is a flow; the world's is used only without
// one.
bool gamePaused(const grelt::World& world) {
    const GameFlow* game = flow();
    return game != nullptr ? game->isPaused() : world.isPaused();
}

// The mission again, with these extra parameters, at the next engine update.
void relaunchLater(std::shared_ptr<const MissionDescription> mission, Json::Value extraParameters) {
    // The task owns its share of the mission and its own copy of the parameters, since the level
    // that supplied them may be gone when it runs. The flow is looked up at that time too.
    ui::postToEngine([mission = std::move(mission), extra = std::move(extraParameters)] {
        if (GameFlow* game = flow()) game->launchMission(mission, extra);
    });
}

std::string missionIdText(const MissionDescription* mission) { return mission != nullptr ? mission->m_idText : ""; }

} // namespace

// The in-level pause menu: continue, leave, retry and (when the options
// window is installed) options. It holds the game and hides the HUD while
// it is up and undoes both when it goes: the HUD unless it was hidden
// before, the hold its own only, so whatever else holds the level (a
// lesson under it) still does.
class PauseMenuPopup final : public tb::TBWindow {
public:
    // Gives the class its toolkit type, which the TBSafeCast in the LevelUi destructor needs to
    // recognise the menu.
    TBOBJECT_SUBCLASS(PauseMenuPopup, tb::TBWindow);

    explicit PauseMenuPopup(LevelUi* ui) : m_ui(ui), m_hold(GameHold::take()) {}

    ~PauseMenuPopup() override {
        // A dying menu no longer counts as open, so a new one may already be stored here when the
        // old one is deleted. Only the menu's own entry is cleared, or the new menu would be lost.
        if (m_ui != nullptr && m_ui->m_pauseMenu.Get() == this) m_ui->m_pauseMenu.Set(nullptr);
    }

    // The level interface is going first.
    void forgetUi() { m_ui = nullptr; }

    bool OnEvent(const tb::TBWidgetEvent& ev) override {
        // Only clicks are handled here, and they are told apart by the ID of the widget clicked.
        // Everything else, including a click on an unknown ID, goes on to the window class.
        if (ev.type != tb::EVENT_TYPE_CLICK || ev.target == nullptr) {
            return tb::TBWindow::OnEvent(ev);
        }
        const tb::TBID& id = ev.target->GetID();
        if (id == tb::TBID("btn_continue")) {
            // Dying starts the whole way back: OnDie shows the HUD and releases the hold, and the
            // level's OnWidgetDying sees the menu's ID and resumes the controls.
            Die();
            return true;
        }
        if (id == tb::TBID("btn_leave")) {
            // The mission is captured by value, because the confirmation is a separate popup and
            // its answer may come when the menu can no longer be asked.
            confirm("YOU_SURE_ABANDON_MISSION", [mission = mission()] {
                logAnalyticsEvent("mission_dropped", {{"id", missionIdText(mission.get())}});
                ui::postToEngine([] {
                    GameFlow* game = flow();
                    if (game == nullptr) return;
                    const GameState* state = ui::gameState();
                    if (state != nullptr && state->isMissionComplete(kFirstStoryMission)) {
                        game->gotoScene(HANGAR, nullptr);
                    } else {
                        game->gotoScene(MAIN_MENU, std::make_shared<MainMenuCreationParams>(false));
                    }
                });
            });
            return true;
        }
        if (id == tb::TBID("btn_retry")) {
            confirm("YOU_SURE_RETRY_MISSION", [mission = mission(), extra = extraParameters()] {
                logAnalyticsEvent("mission_restarted", {{"id", missionIdText(mission.get())}});
                relaunchLater(mission, extra);
            });
            return true;
        }
        // Without an installed options window the click falls through to the window class.
        if (id == tb::TBID("btn_options") && services().optionsWindow) {
            services().optionsWindow(0, [mission = mission(), extra = extraParameters()](grelt::Id language) {
                GameState* state = ui::gameState();
                // Nothing restarts unless a language was really chosen and differs from the
                // current one, so closing the options unchanged leaves the mission running.
                if (state == nullptr || language.empty() || language == state->m_languageId) return;
                state->setLanguageId(language);
                // The level starts again in the new language, with the same
                // options (a free hunt keeps its duration).
                relaunchLater(mission, extra);
            });
            return true;
        }
        return tb::TBWindow::OnEvent(ev);
    }

    void OnDie() override {
        // The HUD comes back only if this menu hid it and it is still hidden. Once the interface
        // has been forgotten, only the hold is released.
        if (m_ui != nullptr && m_hidUi && !m_ui->isUiVisible()) m_ui->setUiVisible(true);
        m_hold.release();
        tb::TBWindow::OnDie();
    }

    void setHidUi() { m_hidUi = true; }

private:
    std::shared_ptr<const MissionDescription> mission() const {
        return m_ui != nullptr ? m_ui->getMission() : nullptr;
    }
    Json::Value extraParameters() const { return m_ui != nullptr ? m_ui->getExtraParameters() : Json::Value(); }

    // Only the OK answer gets an action here, so turning the question down leaves the menu and the
    // mission as they are.
    static void confirm(const char* key, std::function<void()> onOk) {
        InformationPopup* popup = InformationPopup::createConfirmationWithKey(tb::TBID(key));
        if (tb::TBWidget* ok = popup->GetWidgetByID(tb::TBID("btn_ok"))) ok->SetSkinBg(tb::TBID("TBButton"));
        popup->onOk = std::move(onOk);
    }

    // Set by openPauseMenu only when it hid the HUD itself, so a HUD that was hidden earlier stays
    // hidden after the menu.
    bool m_hidUi = false;
    // Not owned; null after forgetUi, so each use checks it.
    LevelUi* m_ui;
    GameHold m_hold;
};

LevelUi::LevelUi(grelt::World& world, const std::shared_ptr<const MissionDescription>& mission,
                 const Json::Value& extraParameters)
    : m_world(world), m_windows(std::make_unique<WindowsStack>()), m_mission(mission), m_extraParameters(extraParameters) {
    // The skin is loaded before the layouts that use it. Without an initialised engine this step
    // is skipped and the HUD is still built.
    if (grelt::svc().isInitialized()) {
        grelt::GuiManager& gui = grelt::svc().guiManager();
        // A skin that could not be read in full keeps what it could; the HUD
        // still works without its looks.
        gui.loadSkin(kDefaultSkin, kGameplaySkin);
    }
    // The HUD comes first, because the controls are initialised with this interface and the
    // message panel below looks up its widgets under the HUD root.
    loadHud();
    m_controlKind = chooseControlKind();
    m_controls = createControls(m_controlKind);
    noteControls();
    // Windows may already be open when the level starts, and the listener registered further down
    // reports only later changes.
    noteWindowsOver();
    m_controls->onResume();
    if (tb::TBWidget* hud = m_hudRoot.Get()) {
        m_info = std::make_unique<HudInfoManager>(hud->GetWidgetByID(tb::TBID("inner_layout")),
                                                  hud->GetWidgetByID(tb::TBID("txt_info")),
                                                  hud->GetWidgetByID(tb::TBID("objective_container")));
    }
    m_npcDestroyed = subscribe<events::NpcShipWillBeDestroyed>(
        [](const events::NpcShipWillBeDestroyed&) { HudNotification::hide(); });
    m_simpleEvents = subscribe<events::SimpleEvent>(this, &LevelUi::onSimpleEvent);
    m_damage = subscribe<events::EntityDamageApplied>([this](const events::EntityDamageApplied& event) {
        // The overlays are made once the player's ship exists; damage before that, or to another
        // entity, causes no flash.
        if (m_shieldsOverlay != nullptr && event.entity == m_overlaysWatch) m_shieldsOverlay->hit();
    });
    tb::TBWidgetListener::AddGlobalListener(this);
    utils::fadeInWidget(m_hudRoot.Get(), 2, 200.0);
    if (tb::TBWidget* objectives = m_objectivesLayout.Get()) {
        const tb::TBRect& r = objectives->GetRect();
        // The width follows the screen's height, not its width: 1080 pixels high gives 756. The
        // height is left to centerObjectivesLayout.
        objectives->SetRect(tb::TBRect(r.x, r.y, static_cast<int>(0.7f * static_cast<float>(ui::screenHeight())), r.h));
    }
    if (GameFlow* game = flow()) game->addLifecycleListener(this);
}

// Everything that could call in from outside is cut off first: the handle, the listeners, the
// sound and the event subscriptions. Windows that may live on are then told to forget this object,
// and only after that are its own parts destroyed.
LevelUi::~LevelUi() {
    *m_handle = nullptr;
    if (GameFlow* game = flow()) game->removeLifecycleListener(this);
    m_missileWarning.stop();
    tb::TBWidgetListener::RemoveGlobalListener(this);
    m_npcDestroyed.unsubscribe();
    m_simpleEvents.unsubscribe();
    // Windows that outlive the interface (the GUI root goes after the scene)
    // must not call back into it.
    if (auto* menu = tb::TBSafeCast<PauseMenuPopup>(m_pauseMenu.Get())) menu->forgetUi();
    if (auto* elite = tb::TBSafeCast<FreehuntEliteEnemyWidget>(m_eliteEnemyWidget.Get())) {
        // The callback captures this interface and the widget was given the address of its world,
        // so both links are cut.
        elite->onClose = nullptr;
        elite->forgetWorld();
    }
    // The controls are paused while they are still whole, as they are on a change of scheme, and
    // then destroyed.
    if (m_controls != nullptr) m_controls->onPause();
    m_controls.reset();
    m_damage.unsubscribe();
    m_shieldsOverlay.reset();
    m_lowHealthOverlay.reset();
    m_info.reset();
    m_hud.reset();
    m_windows.reset();
}

// A level without a mission counts as a main one; getHudLayout likewise falls back to the battle
// layout.
MissionKind LevelUi::getMissionKind() const { return m_mission != nullptr ? m_mission->m_kind : MissionKind::MAIN; }

bool LevelUi::hudTakesPressOn(const tb::TBWidget* widget) const {
    return m_hud != nullptr && m_hud->takesPressOn(widget);
}

const char* LevelUi::getHudLayout() const {
    return m_mission != nullptr && m_mission->m_type == MissionType::MINING ? kMiningHud : kBattleHud;
}

void LevelUi::loadHud() {
    auto* hud = new tb::TBWidget;
    hud->SetGravity(tb::WIDGET_GRAVITY_ALL);
    hud->SetRect(tb::TBRect(0, 0, ui::screenWidth(), ui::screenHeight()));
    m_hudRoot.Set(hud);
    // This must be the same test as in getHudLayout, since each HUD class looks for widgets of its
    // own layout by name.
    const bool mining = m_mission != nullptr && m_mission->m_type == MissionType::MINING;
    // The layout is loaded and laid out before the HUD object exists, because that object's
    // constructor looks up widgets such as the cargo gauge.
    ui::loadLayout(hud, getHudLayout());
    utils::layOutChildren(hud);
    if (mining) {
        m_hud = std::make_unique<LevelHud_Mining>(m_world, this);
    } else {
        m_hud = std::make_unique<LevelHud_Battle>(m_world, this);
    }
    if (tb::TBWidget* root = ui::guiRoot()) {
        // The root takes ownership of the HUD widget here; m_hudRoot only watches it.
        root->AddChild(hud);
    }
    m_objectivesLayout.Set(hud->GetWidgetByID(tb::TBID("layout_objectives_main")));
}

// Pad and touch schemes decide at once. Tilt is considered only for what remains, and needs both
// the player's setting and a sensor that is available; otherwise the desktop controls are used.
int LevelUi::chooseControlKind() {
    const ControlScheme scheme = currentControlScheme();
    if (scheme == ControlScheme::PAD) return GAMEPAD;
    if (scheme == ControlScheme::TOUCH) return TOUCH;
    const GameState* state = ui::gameState();
    const Accelerometer* sensor = services().accelerometer;
    if (state != nullptr && state->m_tiltControls && sensor != nullptr && sensor->isAvailable()) return TILT;
    return DESKTOP;
}

void LevelUi::noteControls() const {
    // Indexed by the control kind, so the names must keep the order of the kinds' numbers. A
    // number outside 0 to 3 is logged as "unknown" and not used as an index.
    static constexpr const char* kNames[] = {"desktop", "touch", "pad", "tilt"};
    if (EventLog* log = services().eventLog) {
        log->write("controls", m_controlKind >= 0 && m_controlKind < 4 ? kNames[m_controlKind] : "unknown");
    }
}

// The controls returned are initialised but not yet active: the caller tells them about open
// windows and then calls onResume. Any kind without its own case gets the touch controls.
std::unique_ptr<IPlayerShipControls> LevelUi::createControls(int kind) {
    std::unique_ptr<IPlayerShipControls> controls;
    switch (kind) {
    case DESKTOP: controls = std::make_unique<controls::Desktop>(); break;
    case GAMEPAD: controls = std::make_unique<controls::Joystick>(); break;
    case TILT: controls = std::make_unique<controls::Tilt>(); break;
    default: controls = std::make_unique<controls::Touch>(); break;
    }
    controls->init(this);
    return controls;
}

void LevelUi::refreshControlScheme() {
    const int kind = chooseControlKind();
    if (kind == m_controlKind) return;
    m_controlKind = kind;
    noteControls();
    // The new controls are built before the old ones are paused and replaced, so m_controls is
    // never empty in between. The new ones know nothing of the windows already open, hence
    // noteWindowsOver before onResume.
    std::unique_ptr<IPlayerShipControls> next = createControls(kind);
    m_controls->onPause();
    m_controls = std::move(next);
    noteWindowsOver();
    m_controls->onResume();
}

PlayerShipControlsState LevelUi::getControlsState() {
    // The lessons name the controls of the scheme in use, as soon as it
    // changes (a finger on the screen of a battle played with the mouse):
    // the level takes that scheme's controls before anything of the frame
    // shows, so that the controls on the screen are the ones the lessons
    // name. A pad that comes or goes opens the pause menu, whose closing
    // makes the change.
    if (!isPauseMenuOpen()) refreshControlScheme();
    PlayerShipControlsState state;
    const float frameTime = ui::gameFrameSeconds();
    // With the controls disabled the state keeps its defaults, but messages, overlays and HUD
    // still advance below.
    if (controlsEnabled && m_controls != nullptr) {
        state = m_controls->getState(frameTime);
        // Whatever the controls report, the rest of the game sees steering from -1 to 1: 1.4
        // becomes 1, while -0.2 stays.
        state.steerX = std::clamp(state.steerX, -1.0f, 1.0f);
        state.steerY = std::clamp(state.steerY, -1.0f, 1.0f);
    }
    if (m_info != nullptr) m_info->update(frameTime);
    updateDamageOverlays(frameTime);
    if (m_hud != nullptr) {
        m_hud->update(state);
        // The aim is filled in after the update, since the HUD works out its aim there from this
        // same state.
        m_hud->fillAim(state);
    }
    return state;
}

void LevelUi::updateDamageOverlays(float frameTime) {
    // The two overlays are created together on the first frame that has a living player, so
    // testing one of them stands for both.
    if (m_shieldsOverlay == nullptr) {
        const grelt::Entity player =
            m_world.sceneGraph<grelt::SceneGraphComponentProcessor>().getByName(ENTITY_NAME_PLAYER);
        if (!m_world.alive(player)) return;
        m_overlaysWatch = player;
        m_shieldsOverlay = std::make_unique<DamageOverlayShields>(m_world, player);
        m_lowHealthOverlay = std::make_unique<DamageOverlayLowHealth>(m_world, player, kLowHealthThreshold);
        const auto* health = m_world.findProcessor<HealthComponentProcessor>();
        // Counting starts from the present total, so hits turned away before the overlays existed
        // do not flash late.
        m_hitsTurnedAway = health != nullptr ? health->getHitsTurnedAway(player) : 0;
    }
    noteHitsTurnedAway();
    m_shieldsOverlay->update(frameTime);
    m_lowHealthOverlay->update(frameTime);
}

void LevelUi::noteHitsTurnedAway() {
    const auto* health = m_world.findProcessor<HealthComponentProcessor>();
    if (health == nullptr || !m_world.alive(m_overlaysWatch)) return;
    const std::uint32_t hits = health->getHitsTurnedAway(m_overlaysWatch);
    // The count is polled once per frame, so going from 2 to 5 between frames gives one flash, not
    // three.
    if (hits == m_hitsTurnedAway) return;
    m_hitsTurnedAway = hits;
    // The ship cannot be lost before the first battle is won, so its bar
    // stays full: the edge still flashes, and the player is told once why
    // the bar does not move.
    m_shieldsOverlay->hit();
    if (m_toldShipCannotBeLost) return;
    const GameState* state = ui::gameState();
    // The message is only for a player who has not completed the first battle. The flag is set
    // after this test, so an early return does not use up the one showing.
    if (state == nullptr || state->isMissionComplete(grelt::Id(kFirstBattle))) return;
    m_toldShipCannotBeLost = true;
    showGeneralInfo(tb::TBStr(translate(tb::TBID("HUD_SHIP_CANNOT_BE_LOST_YET")).c_str()), tb::TBID(),
                    kCannotBeLostSeconds, 800.0f);
}

void LevelUi::showGeneralInfo(const tb::TBStr& text, const tb::TBID& skin, float duration, float fadeOutMs) {
    // The panel takes the duration before the skin, the other way round from this method's own
    // parameters.
    if (m_info != nullptr) m_info->newGeneralInfo(text, duration, skin, fadeOutMs);
}

bool LevelUi::isInfoBusy() const { return m_info != nullptr && m_info->isBusy(); }

void LevelUi::setInfoText(const tb::TBStr& text) {
    if (m_info != nullptr) m_info->setInfoText(text);
}

void LevelUi::centerObjectivesLayout() {
    tb::TBWidget* objectives = m_objectivesLayout.Get();
    tb::TBWidget* parent = objectives != nullptr ? objectives->GetParent() : nullptr;
    if (parent == nullptr) return;
    // Its width is set once; its height follows what it shows now, so that a
    // banner or objective that wraps onto more lines stays inside it.
    const tb::TBRect& own = objectives->GetRect();
    const tb::TBRect& area = parent->GetRect();
    const int h = objectives->GetPreferredSize(tb::SizeConstraints(own.w, tb::SizeConstraints::NO_RESTRICTION)).pref_h;
    // Centred in the parent in both directions: a box 700 by 100 in an area of 1000 by 600 at the
    // origin lands at (150, 250).
    objectives->SetRect(tb::TBRect(area.x + (area.w - own.w) / 2, area.y + (area.h - h) / 2, own.w, h));
}

void LevelUi::setUiVisible(bool visible) {
    if (visible == m_uiVisible) return;
    const tb::WIDGET_VISIBILITY shown = visible ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_INVISIBLE;
    if (m_hudRoot.Get() != nullptr) m_hudRoot->SetVisibility(shown);
    // The HUD object is told separately from its root widget, because it also shows and hides its
    // entity pointers and stops updating while hidden.
    if (m_hud != nullptr) m_hud->setVisible(visible);
    if (m_eliteEnemyWidget.Get() != nullptr) m_eliteEnemyWidget->SetVisibility(shown);
    m_uiVisible = visible;
}

// A menu that is still fading out does not count, so another may be opened over its end.
bool LevelUi::isPauseMenuOpen() const { return m_pauseMenu.Get() != nullptr && !m_pauseMenu->GetIsDying(); }

void LevelUi::openPauseMenu() {
    tb::TBWidget* root = ui::guiRoot();
    // Callers need not check for an open menu; a repeated request ends here.
    if (isPauseMenuOpen() || root == nullptr) return;
    auto* menu = new PauseMenuPopup(this);
    ui::loadLayout(menu, kPauseMenu);
    menu->SetRect(tb::TBRect(0, 0, ui::screenWidth(), ui::screenHeight()));
    menu->SetSkinBg(tb::TBID("PauseMenuDimmerMain"));
    root->AddChild(menu);
    utils::layOutChildren(menu);
    if (m_uiVisible) {
        setUiVisible(false);
        menu->setHidUi();
    }
    // OnWidgetDying knows the menu by this ID; without it the controls would stay paused after the
    // menu closes.
    menu->SetID(tb::TBID(kPauseMenuId));
    m_pauseMenu.Set(menu);
    // Enter and Escape, and a pad's A, reach the menu.
    if (tb::TBWidget* go = menu->GetWidgetByID(tb::TBID("btn_continue"))) go->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
    if (!services().optionsWindow) {
        // The options window joins with the menu screens; until then there
        // is no button for it.
        if (tb::TBWidget* options = menu->GetWidgetByID(tb::TBID("btn_options"))) {
            options->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
            utils::layOutChildren(menu);
        }
    }
    // Undone in pauseMenuClosed.
    if (m_controls != nullptr) m_controls->onPause();
}

bool LevelUi::OnWidgetInvokeEvent(tb::TBWidget* /*widget*/, const tb::TBWidgetEvent& ev) {
    // A press on the HUD's pause button opens the menu directly, without the conditions of
    // mayOpenOnRequest.
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && ev.target->GetID() == tb::TBID("btn_pause")) {
        openPauseMenu();
        return true;
    }
    return false;
}

bool LevelUi::OnWidgetDying(tb::TBWidget* widget) {
    if (widget != nullptr && widget->GetID() == tb::TBID(kPauseMenuId)) {
        pauseMenuClosed();
    }
    // Only direct children of the GUI root count, the same test as in OnWidgetAdded, so each
    // change that can cover the level leads to a fresh look.
    if (widget != nullptr && widget->GetParent() == ui::guiRoot() && takesThePointer(widget)) {
        noteWindowsOver();
    }
    // False leaves the deletion of the widget to the toolkit or to another listener.
    return false;
}

void LevelUi::OnWidgetAdded(tb::TBWidget* parent, tb::TBWidget* child) {
    if (parent != nullptr && parent == ui::guiRoot() && takesThePointer(child)) {
        noteWindowsOver();
    }
}

bool LevelUi::takesThePointer(const tb::TBWidget* widget) {
    // A window, or the speed lesson, which is closed with the mouse.
    return tb::TBSafeCast<tb::TBWindow>(widget) != nullptr ||
           dynamic_cast<const SpeedControlTutorialAnimation*>(widget) != nullptr;
}

bool LevelUi::lessonOver() {
    tb::TBWidget* root = ui::guiRoot();
    for (tb::TBWidget* child = root != nullptr ? root->GetFirstChild() : nullptr; child != nullptr;
         child = child->GetNext()) {
        // A lesson that is closing is skipped, so the look taken from OnWidgetDying no longer
        // counts the lesson being reported.
        if (dynamic_cast<SpeedControlTutorialAnimation*>(child) != nullptr && !child->GetIsDying()) return true;
    }
    return false;
}

void LevelUi::noteWindowsOver() {
    // Only the desktop controls are told; for the other kinds the cast gives null and nothing
    // happens.
    if (auto* desktop = dynamic_cast<controls::Desktop*>(m_controls.get())) {
        desktop->setWindowOver(utils::topWindow(ui::guiRoot()) != nullptr || lessonOver());
    }
}

void LevelUi::pauseMenuClosed() {
    // Scheme changes are held back while the menu is open, so they are caught up on before the
    // controls resume.
    refreshControlScheme();
    if (m_controls != nullptr) m_controls->onResume();
    *m_pauseMenuJustClosed = true;
    // Until this task runs, mayOpenOnRequest refuses, so a request that arrives with the closing
    // of the menu does not open it again. The weak pointer covers an interface destroyed before
    // then.
    ui::postToEngine([closed = std::weak_ptr<bool>(m_pauseMenuJustClosed)] {
        if (const std::shared_ptr<bool> flag = closed.lock()) *flag = false;
    });
}

bool LevelUi::mayOpenOnRequest() const {
    if (*m_pauseMenuJustClosed) return false;
    // A lesson holds the game until the player is done with it; the pause
    // opens over it and leaves it, and the game paused, when it closes.
    if (utils::lessonOnTop(ui::guiRoot()) != nullptr) return true;
    return m_windows->empty() && !gamePaused(m_world);
}

void LevelUi::onAppPaused() {
    // Stricter than a player's request: a lesson that holds the game gets no menu over it. The
    // controls are paused either way.
    if (m_windows->empty() && !gamePaused(m_world)) openPauseMenu();
    if (m_controls != nullptr) m_controls->onPause();
}

void LevelUi::onPauseRequested() {
    if (mayOpenOnRequest()) openPauseMenu();
}

void LevelUi::onSimpleEvent(const events::SimpleEvent& event) {
    namespace ids = events::simple_event;
    switch (event.id) {
    case ids::MISSILE_VOLLEY_AT_PLAYER:
        // A further volley while the warning sounds must not start it over, so only the text is
        // shown again.
        if (!m_missileWarning) m_missileWarning = LoopingSound(kMissileWarning);
        if (m_info != nullptr) m_info->showWarning(tb::TBStr(translate(tb::TBID("WARNING_MISSILE")).c_str()));
        break;
    case ids::BOOST_BROKE_MISSILE_LOCK:
        // The closing sound belongs to a warning that was sounding; without one, only the message
        // appears.
        if (m_missileWarning) {
            m_missileWarning.stop();
            GameSounds::playSound(kMissileDone);
        }
        if (m_info != nullptr) {
            // The missile warning is cleared away first, so that the message about the evasion
            // takes its place.
            m_info->clearFlags();
            m_info->hideInfo();
            m_info->newGeneralInfo(tb::TBStr(translate(tb::TBID("MISSILE_EVADED")).c_str()), 1.0f, tb::TBID(), 800.0f);
        }
        break;
    case ids::NO_MISSILE_AT_PLAYER_LEFT:
        m_missileWarning.stop();
        if (m_info != nullptr) {
            m_info->clearFlags();
            m_info->hideInfo();
        }
        break;
    case ids::GAMEPAD_CONNECTED:
    case ids::GAMEPAD_DISCONNECTED:
        // Pausing gives the player time to change over; the new scheme is taken up when the menu
        // closes.
        openPauseMenu();
        break;
    case ids::PLAYER_SHIP_DESTROYED:
        HudNotification::hide();
        break;
    default:
        break;
    }
}

void LevelUi::showNewEliteEnemyWidget(grelt::Entity entity) {
    // One such widget at a time: while it is up, further enemies are ignored.
    if (m_eliteEnemyWidget.Get() != nullptr) return;
    const char* icon = nullptr;
    if (auto* data = m_world.findProcessor<DataComponentProcessor>()) {
        // The icon stays null when there is no data processor, and the widget is created all the
        // same.
        icon = data->getString(entity, grelt::Id("enemy_widget_icon_path"));
    }
    auto* widget = new FreehuntEliteEnemyWidget(icon, &m_world);
    m_eliteEnemyWidget.Set(widget);
    widget->onClose = [this] { m_eliteEnemyWidget.Set(nullptr); };
    // setUiVisible reaches only a widget that exists when it is called, so one made while the HUD
    // is hidden has to start hidden.
    if (!m_uiVisible) widget->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
}

} // namespace zorva
