#pragma once

#include <memory>

#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"
#include "game/app/EventBus.h"
#include "game/app/GameFlow.h"
#include "tb/TBWidgetListener.h"
#include "tb/TBWidgetSafePointer.h"

namespace grelt {
class World;
}

namespace zorva {

class HangarHost;
class HangarHud;
class WindowsStack;

namespace events {
struct NarrativeDialogueClosed;
}

// The root of the hangar's interface, made by the hangar scene once its
// world is built: loads the hangar skins, tracks open popups, makes the HUD
// (shown with its intro at the next engine update), and forwards the
// scene's requests to it (input on or off, the ships view, focus). The HUD
// belongs to the GUI tree, which the next scene replaces.
class HangarUi : public grelt::NonCopyable, public tb::TBWidgetListener, public IAppLifecycleListener {
public:
    explicit HangarUi(HangarHost* scene);
    ~HangarUi() override;

    // Off: no touch or click reaches a widget, the HUD's back does nothing,
    // and the engine's input lets go of every held key; the GUI keeps its
    // look.
    void setInputEnabled(bool enabled);
    void setShipsPreviewMode(bool preview);
    void openShipsView(grelt::Id ship);
    void closeShipsView();
    void showShip(grelt::Id ship, bool isFirst, bool isLast);
    // A popup is tracked or a screen is stacked.
    bool isAnyWindowOpen() const;
    void update() {}
    void focusHud();
    void focusShipsView();
    void focusTopWindow();

    // Null once the GUI tree let it go.
    HangarHud* getHud() const;
    const WindowsStack& getWindows() const { return *m_windowsStack; }

    void onAppPaused() override {}
    void onAppResumed() override {}

    // What comes after a popup, a notice or the outro goes: the next
    // location bonus, the review prompt, the rating bonus.
    void OnWidgetRemove(tb::TBWidget* parent, tb::TBWidget* child) override;

    // The hangar shows each pending location bonus in a BonusPopup.
    static bool showPendingLocationBonus();

private:
    // Half a second in: the first pending location bonus, else, after a
    // free hunt, the review prompt on every fifth one.
    void afterEntering();
    // After a story dialogue: the next location bonus, the first mission's
    // hint to look around the hangar, or, after the last dialogue, the
    // finished game's achievement.
    void onNarrativeDialogueClosed(const events::NarrativeDialogueClosed& event);
    // The hangar's world, as its scene gives it.
    grelt::World* world() const;

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<WindowsStack> m_windowsStack;
    tb::TBWidgetSafePointer m_hud;
    HangarHost* m_scene = nullptr;
    EventBus::Subscription m_narrativeClosed;
};

} // namespace zorva
