/*
 * Binds the settings controls to the game state in both directions. The constructor finds the
 * widgets, fills them from the state and hides or disables what does not suit the device; after
 * that each change event goes through OnEvent to applyValue, which writes the new value straight
 * back. Clicks open popups, or start signing in or out, whose result returns as a SimpleEvent and
 * redraws the sign-in controls. Closing ends in OnDie, which saves the game and then tells the
 * opener, so a language chosen in the popup waits in the window until then.
 */
#include "game/ui/hangar/OptionsWindow.h"

#include <glm/vec3.hpp>

#include "game/app/Events.h"
#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/app/GameSounds.h"
#include "game/database/LanguageText.h"
#include "game/online/Accelerometer.h"
#include "game/online/PlatformServices.h"
#include "game/state/GameState.h"
#include "game/ui/common/ControlScheme.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/SaveLoadWindow.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/AboutWindow.h"
#include "game/ui/hangar/AccelerometerCalibrationPopup.h"
#include "game/ui/hangar/ControlSelectButton.h"
#include "game/ui/hangar/GamepadHelpPopup.h"
#include "game/ui/hangar/LanguageChangePopup.h"
#include "tb/TBLayout.h"
#include "tb/TBSlider.h"

namespace zorva {

namespace {

// These ids serve twice: the constructor finds the controls by them, and applyValue tells by the
// same ids which setting a changed control stands for. A new setting needs an id here, a fill in
// the constructor and a branch in applyValue.
const tb::TBID kSoundSlider("slider_sound_effects");
const tb::TBID kMusicSlider("slider_music");
const tb::TBID kSensitivitySlider("slider_sensitivity");
const tb::TBID kOpacitySlider("slider_opacity");
const tb::TBID kInvertCheckbox("checkbox_vertical");
const tb::TBID kAutofireCheckbox("checkbox_autofire");
const tb::TBID kNotificationsCheckbox("checkbox_notifications");

void setVisibility(tb::TBWidget* window, const char* id, tb::WIDGET_VISIBILITY visibility) {
    if (tb::TBWidget* widget = window->GetWidgetByID(tb::TBID(id))) widget->SetVisibility(visibility);
}

// Whole percentages of a fraction, as the sliders show them.
int percentOf(float fraction) { return static_cast<int>(fraction * 100.0f); }

} // namespace

void OptionsWindow::open(int openedFrom, std::function<void(grelt::Id chosenLanguage)> closed) {
    auto* window = new OptionsWindow(openedFrom);
    // The callback is stored in the window it reads from, so it reaches it through a safe pointer.
    // If the window were gone, the opener would still be called, with an empty Id, which
    // openApplyingLanguage takes as no change.
    window->setOnClose([guard = tb::TBWidgetSafePointer(window), closed = std::move(closed)] {
        auto* options = static_cast<OptionsWindow*>(guard.Get());
        if (closed) closed(options != nullptr ? options->getPendingLanguage() : grelt::Id());
    });
}

void OptionsWindow::openApplyingLanguage(int openedFrom, std::function<void()> reload) {
    open(openedFrom, [reload = std::move(reload)](grelt::Id language) {
        GameState* state = ui::gameState();
        // Closing without a confirmed language, or with the one already in use, leaves the screen
        // underneath as it is, with no reload.
        if (state == nullptr || language.empty() || language == state->m_languageId) return;
        state->setLanguageId(language);
        // This runs inside the closing window's OnDie, so the reload is posted rather than called:
        // the window finishes dying before the screen under it is rebuilt.
        ui::postToEngine(reload);
    });
}

// The order matters in places. The calibrate button is looked up before initControlsSelectTab,
// which sets its state; the values are filled in before show(), so the window never appears with
// the layout's defaults. Without a game state the controls keep those defaults, and applyValue
// later ignores their changes.
OptionsWindow::OptionsWindow(int openedFrom) : WindowWithTabs(kLayout), m_openedFrom(openedFrom) {
    // A hint makes way; a level's lesson under the pause menu stays for
    // after the pause.
    HudNotification::hideHint();
    m_soundSlider = GetWidgetByIDAndType<tb::TBSlider>(kSoundSlider);
    m_musicSlider = GetWidgetByIDAndType<tb::TBSlider>(kMusicSlider);
    m_sensitivitySlider = GetWidgetByIDAndType<tb::TBSlider>(kSensitivitySlider);
    m_opacitySlider = GetWidgetByIDAndType<tb::TBSlider>(kOpacitySlider);
    m_invertCheckbox = GetWidgetByID(kInvertCheckbox);
    m_autofireCheckbox = GetWidgetByID(kAutofireCheckbox);
    m_notificationsCheckbox = GetWidgetByID(kNotificationsCheckbox);
    m_calibrateButton = GetWidgetByID(tb::TBID("btn_calibrate"));

    if (const GameState* state = ui::gameState()) {
        // Filled without their change handling: showing a value writes
        // nothing back (a sensitivity of 0.537 shows as 53, and stays 0.537).
        m_filling = true;
        // A control the layout does not have is passed over, so a layout may leave out a setting
        // without breaking the rest.
        const auto fill = [](tb::TBWidget* control, int value) {
            if (control != nullptr) control->SetValue(value);
        };
        fill(m_soundSlider, state->getSoundVolume());
        fill(m_musicSlider, state->getMusicVolume());
        // The fraction is cut off, not rounded: 0.999 becomes 99. The volumes are already whole
        // percentages in the game state and go in unchanged.
        fill(m_sensitivitySlider, percentOf(state->getSensitivity()));
        fill(m_opacitySlider, percentOf(state->m_hudOpacity));
        fill(m_invertCheckbox, state->getInvertVertical() ? 1 : 0);
        fill(m_autofireCheckbox, state->m_autofire ? 1 : 0);
        fill(m_notificationsCheckbox, state->m_sendNotifications ? 1 : 0);
        m_filling = false;
    }
    // On a TV the opacity row stays in view but cannot be used; on other devices
    // initControlsSelectTab may remove it altogether.
    if (platform::isTvDevice()) {
        if (tb::TBWidget* opacity = GetWidgetByID(tb::TBID("layout_opacity"))) {
            opacity->SetState(tb::WIDGET_STATE_DISABLED, true);
        }
    }
    if (m_openedFrom != kFromHangar) {
        // Saving is offered only between missions, from the hangar and the
        // galaxy map.
        if (tb::TBWidget* save = GetWidgetByID(tb::TBID("btn_savegame"))) {
            save->SetState(tb::WIDGET_STATE_DISABLED, true);
        }
    }
    m_subscription = subscribe(this, &OptionsWindow::onSimpleEvent);
    updateSignInControls();
    initControlsSelectTab();
    show();
}

// The subscription ends first, so no event can reach a half-destroyed window. The two select
// buttons were built around widgets of this layout and are released here, before the base class
// destroys its child widgets.
OptionsWindow::~OptionsWindow() {
    m_subscription.unsubscribe();
    m_onClose = nullptr;
    m_touchControlsButton.reset();
    m_tiltControlsButton.reset();
}

// Sets up the steering choice as a pair of which one is selected, then removes the parts of the
// tab that do not apply to this device. The click handlers capture this, which holds because the
// window owns both buttons and drops them in its destructor.
void OptionsWindow::initControlsSelectTab() {
    m_touchControlsButton = std::make_unique<ControlSelectButton>(
        GetWidgetByID(tb::TBID("touch_controls_layout")), "data/gui/controls_settings/controls_touch_off.texture",
        "data/gui/controls_settings/controls_touch_on.texture");
    m_tiltControlsButton = std::make_unique<ControlSelectButton>(
        GetWidgetByID(tb::TBID("accel_controls_layout")),
        "data/gui/controls_settings/controls_accelerometer_off.texture",
        "data/gui/controls_settings/controls_accelerometer_on.texture");
    const GameState* state = ui::gameState();
    // With no game state touch counts as chosen, and calibration, which only concerns tilt, is
    // disabled.
    const bool tilt = state != nullptr && state->m_tiltControls;
    m_touchControlsButton->setSelected(!tilt);
    m_tiltControlsButton->setSelected(tilt);
    if (m_calibrateButton != nullptr) m_calibrateButton->SetState(tb::WIDGET_STATE_DISABLED, !tilt);

    m_touchControlsButton->onClick = [this](ControlSelectButton&) {
        m_touchControlsButton->setSelected(true);
        m_tiltControlsButton->setSelected(false);
        if (m_calibrateButton != nullptr) m_calibrateButton->SetState(tb::WIDGET_STATE_DISABLED, true);
        if (GameState* game = ui::gameState()) game->setTiltControls(false);
    };
    m_tiltControlsButton->onClick = [this](ControlSelectButton&) {
        const Accelerometer* accelerometer = services().accelerometer;
        // The sensor is checked before anything changes, so on a device without one the message
        // appears and the earlier choice stays both on screen and in the game state.
        if (accelerometer == nullptr || !accelerometer->isAvailable()) {
            InformationPopup::createInfoWithKey(tb::TBID("ACCELEROMETER_NOT_SUPPORTED"));
            return;
        }
        m_tiltControlsButton->setSelected(true);
        m_touchControlsButton->setSelected(false);
        accelerationControlsSelected();
    };

    // The desktop's keys and buttons are listed while they steer.
    if (platform::isTvDevice() || currentControlScheme() != ControlScheme::MOUSE_AND_KEYS) {
        setVisibility(this, "layout_desktop_keys", tb::WIDGET_VISIBILITY_GONE);
    }
    // Removed sections are GONE, not merely invisible, so they give up their space; what remains
    // is then moved to the top left instead of keeping the layout's own placement.
    if (platform::isTvDevice()) {
        setVisibility(this, "big_controls_layout", tb::WIDGET_VISIBILITY_GONE);
        setVisibility(this, "layout_txt_controls", tb::WIDGET_VISIBILITY_GONE);
        if (auto* controls = GetWidgetByIDAndType<tb::TBLayout>(tb::TBID("main_controls_layout"))) {
            controls->SetLayoutDistributionPosition(tb::LAYOUT_DISTRIBUTION_POSITION_LEFT_TOP);
        }
    } else {
        // The tab offers what this machine steers with: the touch or tilt
        // choice, with its calibration and the touch controls' opacity,
        // where a touch screen or an accelerometer is; the pad's help with a
        // pad. A mouse is left its sensitivity, inversion and automatic fire.
        const Accelerometer* sensor = services().accelerometer;
        // Either a touch screen or a working accelerometer is enough to keep these sections. A
        // desktop with neither loses all three, while a tablet without a sensor keeps them, and
        // its tilt button answers with the message above.
        if (!touchScreenAvailable() && (sensor == nullptr || !sensor->isAvailable())) {
            for (const char* id : {"big_controls_layout", "layout_txt_controls", "layout_opacity"}) {
                setVisibility(this, id, tb::WIDGET_VISIBILITY_GONE);
            }
        }
        // The scheme is read once, when the window is built, so plugging in a pad while it is open
        // does not bring the help row back.
        if (currentControlScheme() != ControlScheme::PAD) {
            setVisibility(this, "layout_help", tb::WIDGET_VISIBILITY_GONE);
            setVisibility(this, "tmp_padding", tb::WIDGET_VISIBILITY_GONE);
        }
    }
}

// The second half of choosing tilt, called once the accelerometer is known to be available. It
// enables the calibrate button, stores the choice and, if no calibration was ever taken, starts
// one.
void OptionsWindow::accelerationControlsSelected() {
    if (m_calibrateButton != nullptr) m_calibrateButton->SetState(tb::WIDGET_STATE_DISABLED, false);
    GameState* state = ui::gameState();
    if (state == nullptr) {
        return;
    }
    state->setTiltControls(true);
    Accelerometer* accelerometer = services().accelerometer;
    // The flag is set only when a reading arrives, so if none came, choosing tilt again starts
    // another calibration. Once it is set, the stored position changes only through other
    // calibrations, not by switching between touch and tilt.
    if (!state->m_hasEverBeenCalibrated && accelerometer != nullptr) {
        // The first choice of tilt takes the present position at once,
        // quietly. The reading comes half a second later: it goes to the
        // game state there is then, whether or not this window still is.
        accelerometer->startCalibration([](float x, float y, float z) {
            if (GameState* game = ui::gameState()) {
                game->setTiltCalibration(glm::vec3(x, y, z));
                game->m_hasEverBeenCalibrated = true;
            }
        });
    }
}

// Brings the sign-in part of the window in line with the platform's present state. It can be
// called at any time and as often as needed: it first clears what a running sign-in left behind,
// the spinner and the disabled button, and then sets text, skin and visibility for one of the two
// states.
void OptionsWindow::updateSignInControls() {
    tb::TBWidget* warning = GetWidgetByID(tb::TBID("txt_warning_sign_in"));
    tb::TBWidget* signIn = GetWidgetByID(tb::TBID("btn_sign_in_google"));
    tb::TBWidget* social = GetWidgetByID(tb::TBID("layout_google_social"));
    if (tb::TBWidget* spinner = GetWidgetByID(tb::TBID("spinner_sign_in"))) spinner->Die();
    if (signIn != nullptr) signIn->SetState(tb::WIDGET_STATE_DISABLED, false);
    if (!platform::isAndroid()) {
        if (tb::TBWidget* leaderboards = GetWidgetByID(tb::TBID("btn_leaderboards"))) {
            leaderboards->SetSkinBg(tb::TBID("BtnIOSLeaderboard"));
        }
        if (tb::TBWidget* achievements = GetWidgetByID(tb::TBID("btn_achievements"))) {
            achievements->SetSkinBg(tb::TBID("BtnIOSAchievement"));
        }
    }
    const auto show = [](tb::TBWidget* widget, bool visible) {
        if (widget != nullptr) widget->SetVisibility(visible ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_GONE);
    };
    if (platform::isSignedIn()) {
        show(warning, false);
        // On Android the button stays after signing in, since a further click on it signs out.
        // Elsewhere it is hidden while signed in, so signing out is not offered from here.
        if (platform::isAndroid() && signIn != nullptr) {
            signIn->SetSkinBg(tb::TBID("ButtonBig"));
            signIn->SetText(translate(tb::TBID("GOOGLE_SIGNED_IN")).c_str());
        } else {
            show(signIn, false);
        }
        show(social, true);
    } else {
        show(warning, true);
        if (signIn != nullptr) {
            signIn->SetSkinBg(tb::TBID("ButtonBigIdle"));
            signIn->SetText(translate(tb::TBID("GOOGLE_SIGN_IN_PROMPT")).c_str());
        }
        show(social, false);
    }
}

void OptionsWindow::signInClicked() {
    tb::TBWidget* signIn = GetWidgetByID(tb::TBID("btn_sign_in_google"));
    // Disabled at once so that a second click cannot start another request while one is running.
    // updateSignInControls enables it again: directly after signing out, or when the sign-in event
    // arrives.
    if (signIn != nullptr) signIn->SetState(tb::WIDGET_STATE_DISABLED, true);
    if (platform::isSignedIn()) {
        platform::signOut();
        // The controls are redrawn here directly, because the event published next has an id of
        // its own that onSimpleEvent does not react to.
        updateSignInControls();
        publish(events::SimpleEvent{events::simple_event::SOCIAL_SIGNED_OUT_BY_OPTIONS});
        return;
    }
    tb::TBWidget* warning = GetWidgetByID(tb::TBID("txt_warning_sign_in"));
    if (warning != nullptr) {
        warning->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
        tb::TBWidget* spinner = utils::createSpinnerOverlay();
        // The id is how updateSignInControls finds the spinner again to remove it. The spinner
        // takes the place of the warning, as a sibling under the same parent.
        spinner->SetID(tb::TBID("spinner_sign_in"));
        if (tb::TBWidget* parent = warning->GetParent()) parent->AddChild(spinner);
    }
    platform::signIn();
}

void OptionsWindow::onSimpleEvent(const events::SimpleEvent& event) {
    if (event.id == events::simple_event::SOCIAL_SIGNED_IN || event.id == events::simple_event::SOCIAL_SIGNED_OUT) {
        updateSignInControls();
    }
}

bool OptionsWindow::applyValue(tb::TBWidget* control) {
    GameState* state = ui::gameState();
    if (control == nullptr || state == nullptr) {
        return false;
    }
    const tb::TBID id = control->GetID();
    const int value = control->GetValue();
    GameSounds* sounds = services().sounds;
    if (id == kSoundSlider) {
        // The sound system may be missing; the volume is still stored in the game state then.
        if (sounds != nullptr) sounds->setSfxVolume(static_cast<float>(value) / 100.0f);
        state->setSoundVolume(value);
    } else if (id == kMusicSlider) {
        if (sounds != nullptr) sounds->setMusicVolume(static_cast<float>(value) / 100.0f);
        state->setMusicVolume(value);
    } else if (id == kSensitivitySlider) {
        state->setSensitivity(static_cast<float>(value) / 100.0f);
    } else if (id == kOpacitySlider) {
        state->setHudOpacity(static_cast<float>(value) / 100.0f);
    } else if (id == kInvertCheckbox) {
        state->setInvertVertical(value == 1);
    } else if (id == kAutofireCheckbox) {
        state->m_autofire = value == 1;
    } else if (id == kNotificationsCheckbox) {
        state->setSendNotifications(value == 1);
    } else {
        return false;
    }
    return true;
}

bool OptionsWindow::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CHANGED && ev.target != nullptr) {
        // Change events stop here and do not go to WindowWithTabs. While the constructor fills the
        // controls they are reported as not handled, so showing a value does not write it back.
        return !m_filling && applyValue(ev.target);
    }
    // A window already closing opens no further popups; its clicks go on to the base class.
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && !GetIsDying()) {
        const tb::TBID id = ev.target->GetID();
        if (m_calibrateButton != nullptr && ev.target == m_calibrateButton) {
            new AccelerometerCalibrationPopup();
            return true;
        }
        if (id == tb::TBID("btn_help")) {
            new GamepadHelpPopup();
            return true;
        }
        if (id == tb::TBID("btn_language")) {
            new LanguageChangePopup(this);
            return true;
        }
        if (id == tb::TBID("btn_about")) {
            new AboutWindow();
            return true;
        }
        if (id == tb::TBID("btn_savegame")) {
            new SaveLoadWindow(SaveLoadWindow::kSaveMode);
            // Closing runs OnDie, so the settings changed here are saved and the opener is told
            // while the save window is already up.
            Close();
            return true;
        }
        if (id == tb::TBID("btn_sign_in_google")) {
            signInClicked();
            return true;
        }
        if (id == tb::TBID("btn_achievements")) {
            platform::showAchievements();
            return true;
        }
        if (id == tb::TBID("btn_leaderboards")) {
            platform::showLeaderboards();
            return true;
        }
    }
    return WindowWithTabs::OnEvent(ev);
}

void OptionsWindow::OnDie() {
    // Every change made here is kept by this one save.
    if (GameFlow* flow = services().flow) flow->saveGame();
    if (m_onClose) {
        // The function is copied before the call, so it and what it captured stay alive even if
        // the callback replaces or clears m_onClose while it runs. The base class comes last,
        // after the opener has read the pending language.
        const std::function<void()> onClose = m_onClose;
        onClose();
    }
    WindowWithTabs::OnDie();
}

} // namespace zorva
