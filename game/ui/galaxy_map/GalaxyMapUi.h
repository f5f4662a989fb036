#pragma once

#include <memory>
#include <vector>

#include "engine/core/NonCopyable.h"
#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "game/ui/hangar/HangarTopHudCommon.h"
#include "tb/TBWidget.h"
#include "tb/TBWidgetListener.h"
#include "tb/TBWidgetSafePointer.h"

namespace zorva {

class GalaxyMapHost;
class MissionDescription;
class WindowsStack;

// The galaxy-map scene's HUD: the hangar-style top bar (soft currency,
// settings, leaderboards and the close button) and a caption naming the
// shown solar system with its main-mission progress, or the galaxy map. It
// is the full-screen window stack of the scene, owns the scene's open-window
// tracker, opens the location details beside an entrance, takes the back
// action (the close button and Escape) and moves game-pad focus between the
// shown view's labels. Its widgets live in the GUI tree; the scene switch
// replaces the whole GUI root.
class GalaxyMapUi : public grelt::NonCopyable, public tb::TBWidgetListener, public HangarTopHudCommon {
public:
    static constexpr const char* kLayout = "data/gui/hangar/hud_galaxymap.tb.txt";

    explicit GalaxyMapUi(GalaxyMapHost* scene);
    ~GalaxyMapUi() override;

    // In order: nothing while the scene changes views; pop the stack's top;
    // from the galaxy map back into the last visited system; from a system,
    // ask "CONFIRM_RETURN_TO_HANGAR" when confirm is set, else leave for the
    // hangar at the next engine update with the GUI's input off.
    void handleBackButtonPressed(bool confirm);
    // A battle mission while no primary weapon is fitted shows "NO_WEAPONS"
    // and answers false; otherwise a LocationDetailsWindow opens at the
    // point (pixels, y from the bottom).
    static bool showLocationDetails(const std::shared_ptr<const MissionDescription>& mission, float x, float y);
    // The galaxy map's answers to a marker: travel to an unlocked system, or
    // what opens a locked one (the HUD is busy while that is up).
    void showTravelWindow(grelt::Id system);
    void showSystemLockedPopup(grelt::Id system);
    tb::TBWidget* getLockedPopup() const { return m_lockedPopup; }
    // A window is open, the stack holds a screen, or the locked-system popup
    // is up: the views then take no touches.
    bool isBusy() const;
    void onFirstSolarSystemShown();
    // The view shown has come to rest (the scene tells): the map's caption
    // and the tutorial's hints for the view, now that the labels stay where
    // they are.
    void onViewAtRest();
    // Focus on the first label of a new solar-system view, else on the HUD.
    void focusSolarSystem();
    void update() {}
    // The GUI's focus-navigation hook while the HUD lives: moves between the
    // view's labels and up to the close button; false leaves the move to the
    // toolkit.
    bool moveFocus(tb::AXIS axis, bool forward);
    void onSimpleEvent(const events::SimpleEvent& event);
    // Input off (or back on) for the whole GUI while a view changes or the
    // scene leaves, without the disabled look.
    static void setGuiInput(bool enabled);

    FullScreenWindow* popFullScreenWindow() override;

    tb::TBWidget* getHud() const { return m_hud; }
    const WindowsStack& getWindows() const { return *m_windows; }

    void OnWidgetDelete(tb::TBWidget* widget) override;
    bool OnWidgetDying(tb::TBWidget* widget) override;
    void OnWidgetFocusChanged(tb::TBWidget* widget, bool focused) override;
    bool OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& ev) override;

private:
    void buildHud();
    void showSoftCurrency();
    void showGalaxyCaption();
    void showSystemCaption();
    bool focusOn(tb::TBWidget* widget, tb::WIDGET_FOCUS_REASON reason);

    std::unique_ptr<WindowsStack> m_windows;
    std::vector<tb::TBWidget*> m_focusCandidates;
    tb::TBWidget* m_hud = nullptr;
    tb::TBWidget* m_captions = nullptr;
    tb::TBWidget* m_softCurrencyText = nullptr;
    tb::TBWidget* m_lockedPopup = nullptr;
    tb::TBWidget* m_questsButton = nullptr;
    GalaxyMapHost* m_scene;
    tb::TBWidgetSafePointer m_lastHudFocus;
    tb::TBWidgetSafePointer m_lastUnfocused;
    EventBus::Subscription m_simpleEventSubscription;
};

} // namespace zorva
