#pragma once

#include <functional>
#include <memory>

#include "engine/core/Id.h"
#include "game/app/EventBus.h"
#include "game/ui/common/WindowWithTabs.h"

namespace tb {
class TBSlider;
}

namespace zorva {

class ControlSelectButton;

namespace events {
struct SimpleEvent;
}

// The game's settings: sound and music volume, steering sensitivity, HUD
// opacity, inverted vertical axis, automatic fire, notifications, touch or
// tilt steering, and the popups for the tilt calibration, the game-pad help,
// the language and the about box; from the hangar and the galaxy map also
// the save window. Every control changes the game state at once (the volumes
// are heard at once); the game is saved once, when the window closes, and
// then the opener's on-close callback runs, which applies a language the
// language popup confirmed (getPendingLanguage).
//
// Layout "data/gui/hangar/settings_window.tb.txt". Shown as it is made; the
// toolkit deletes it when it closes.
class OptionsWindow : public WindowWithTabs {
public:
    TBOBJECT_SUBCLASS(OptionsWindow, WindowWithTabs);

    // Where it was opened from.
    static constexpr int kFromPauseMenu = 0;
    static constexpr int kFromHangar = 1;
    static constexpr int kFromMainMenu = 2;

    static constexpr const char* kLayout = "data/gui/hangar/settings_window.tb.txt";

    // Opens one; `closed` runs when it has closed (the game saved), told the
    // language confirmed in it, or the empty Id. The form the screens below
    // the menus reach it in (services().optionsWindow).
    static void open(int openedFrom, std::function<void(grelt::Id chosenLanguage)> closed);
    // Opens one; once it has closed, a language confirmed in it that differs
    // from the game's is made the game's and `reload` runs on the engine's
    // next step, so the screen under it is rebuilt in that language.
    static void openApplyingLanguage(int openedFrom, std::function<void()> reload);

    explicit OptionsWindow(int openedFrom);
    ~OptionsWindow() override;

    void setOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }
    grelt::Id getPendingLanguage() const { return m_pendingLanguage; }
    // The language popup's confirmation.
    void setPendingLanguage(grelt::Id language) { m_pendingLanguage = language; }
    int getOpenedFrom() const { return m_openedFrom; }

    ControlSelectButton* getTouchControlsButton() const { return m_touchControlsButton.get(); }
    ControlSelectButton* getTiltControlsButton() const { return m_tiltControlsButton.get(); }

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnDie() override;

    void initControlsSelectTab();
    void accelerationControlsSelected();
    void updateSignInControls();

private:
    void onSimpleEvent(const events::SimpleEvent& event);
    bool applyValue(tb::TBWidget* control);
    void signInClicked();

    tb::TBSlider* m_soundSlider = nullptr;
    tb::TBSlider* m_musicSlider = nullptr;
    tb::TBSlider* m_sensitivitySlider = nullptr;
    tb::TBSlider* m_opacitySlider = nullptr;
    tb::TBWidget* m_invertCheckbox = nullptr;
    tb::TBWidget* m_autofireCheckbox = nullptr;
    tb::TBWidget* m_notificationsCheckbox = nullptr;
    std::unique_ptr<ControlSelectButton> m_touchControlsButton;
    std::unique_ptr<ControlSelectButton> m_tiltControlsButton;
    tb::TBWidget* m_calibrateButton = nullptr;
    grelt::Id m_pendingLanguage;
    int m_openedFrom;
    bool m_filling = false;
    EventBus::Subscription m_subscription;
    std::function<void()> m_onClose;
};

} // namespace zorva
