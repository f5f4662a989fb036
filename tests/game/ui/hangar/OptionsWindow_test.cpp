/*
 * Drives the options window through its own widgets and checks what comes out at the far end: the
 * game state, the volume of the sound buses, the saves counted by the recording game flow, and the
 * popups that follow a click. A test opens the window, finds its controls by id, sets or clicks
 * them, and runs a few frames after closing so that the window is really gone. The window keeps
 * the game state current while it is open and saves on closing, so the order of change, close,
 * frames and check matters throughout.
 */
#include "game/ui/hangar/OptionsWindow.h"

#include <gtest/gtest.h>

#include "engine/core/InputManager.h"
#include "engine/platform/Platform.h"
#include "fmod/Bus.h"
#include "fmod/StudioSystem.h"
#include "game/app/GlobalIds.h"
#include "game/database/LanguageText.h"
#include "game/state/LastSetSettings.h"
#include "game/ui/common/ControlScheme.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/SaveLoadWindow.h"
#include "game/ui/hangar/AboutWindow.h"
#include "game/ui/hangar/AccelerometerCalibrationPopup.h"
#include "game/ui/hangar/ControlSelectButton.h"
#include "game/ui/hangar/GamepadHelpPopup.h"
#include "game/ui/hangar/LanguageChangePopup.h"
#include "tb/TBLanguage.h"
#include "tb/TBSlider.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

class OptionsWindowTest : public MenuTest {
protected:
    // The base runs first, as it fills in the other services; lastSet then joins them before a
    // window can be opened.
    void SetUp() override {
        MenuTest::SetUp();
        installed.lastSetSettings = &lastSet;
    }
    // The touch flag and the pad are held by the engine and not by this object, so they would
    // carry over into the next test. They are undone here whether or not the test set them, and
    // before the base takes its own set-up down.
    void TearDown() override {
        grelt::platform::setTouchScreenUsed(false);
        grelt::svc().inputManager().controllerDisconnected(kPad);
        MenuTest::TearDown();
    }
    // Connecting and disconnecting have to name the same id, or TearDown() would leave the pad
    // connected.
    static constexpr std::uint64_t kPad = 7;

    // Nothing here adds the window to the root: the constructor puts it up itself, which is why
    // all<OptionsWindow>() can find it. The pointer is a bare one; tests end the window with
    // Close() and some frames and must not use it after that.
    OptionsWindow* open(int from = OptionsWindow::kFromMainMenu) {
        auto* window = new OptionsWindow(from);
        frames(6);  // the opening animation
        return window;
    }
    // Works through the widget's own SetValue(), so the window hears of the change as it would
    // from a drag or a tap. The assertion leaves only this helper when the id is missing; the
    // calling test goes on.
    static void setValue(tb::TBWidget* window, const char* id, int value) {
        tb::TBWidget* control = byId(window, id);
        ASSERT_NE(control, nullptr) << id;
        control->SetValue(value);
    }
    // Gives -1 when there is no sound system, no such bus, or no volume to be read. A silent bus
    // gives 0, so a failed lookup cannot pass for silence.
    float busVolume(const char* path) const {
        FMOD::Studio::Bus* bus = nullptr;
        if (sounds->getStudioSystem() == nullptr || sounds->getStudioSystem()->getBus(path, &bus) != FMOD_OK) return -1;
        float volume = -1;
        bus->getVolume(&volume);
        return volume;
    }

    LastSetSettings lastSet;
};

// Follows the settings in both directions: from the state to the controls on opening, then from
// the controls to the state and the buses. A second window at the end shows that what the first
// one wrote is read back.
TEST_F(OptionsWindowTest, EachControlShowsAndWritesItsSetting) {
    GameState& game = *installed.gameState;
    // 0.537 falls between two steps of the slider. It shows as 53, cut and not rounded to 54, and
    // a window that wrote its controls back while opening would leave 0.53 in the state.
    game.setSensitivity(0.537f);
    game.setHudOpacity(0.5f);
    game.m_autofire = true;
    OptionsWindow* window = open();
    EXPECT_EQ(byId(window, "slider_sound_effects")->GetValue(), 100);
    EXPECT_EQ(byId(window, "slider_music")->GetValue(), 100);
    EXPECT_EQ(byId(window, "slider_sensitivity")->GetValue(), 53);
    EXPECT_EQ(byId(window, "slider_opacity")->GetValue(), 50);
    EXPECT_EQ(byId(window, "checkbox_vertical")->GetValue(), 0);
    EXPECT_EQ(byId(window, "checkbox_autofire")->GetValue(), 1);
    EXPECT_EQ(byId(window, "checkbox_notifications")->GetValue(), 1);
    EXPECT_FLOAT_EQ(game.getSensitivity(), 0.537f) << "showing a value writes nothing back";

    struct Case {
        const char* control;
        int value;
    };
    // Each value differs from the one checked above, because a control given the value it already
    // has reports no change.
    for (const Case& c : {Case{"slider_music", 0}, Case{"slider_sound_effects", 40}, Case{"slider_sensitivity", 80},
                          Case{"slider_opacity", 5}, Case{"checkbox_vertical", 1}, Case{"checkbox_autofire", 0},
                          Case{"checkbox_notifications", 0}}) {
        setValue(window, c.control, c.value);
    }
    EXPECT_EQ(game.getMusicVolume(), 0);
    EXPECT_EQ(busVolume("bus:/Music"), 0.0f) << "silent at once";
    EXPECT_EQ(game.getSoundVolume(), 40);
    // The slider counts in hundredths: 40 on the control is 0.4 on the bus.
    EXPECT_FLOAT_EQ(busVolume("bus:/SFX"), 0.4f);
    EXPECT_FLOAT_EQ(game.getSensitivity(), 0.8f);
    // 5 on the slider would be 0.05, which the setter raises to 0.1.
    EXPECT_FLOAT_EQ(game.m_hudOpacity, 0.1f) << "the setter's minimum";
    EXPECT_TRUE(game.getInvertVertical());
    EXPECT_FALSE(game.m_autofire);
    EXPECT_FALSE(game.m_sendNotifications);
    EXPECT_EQ(flow.saves, 0) << "saved only when it closes";
    window->Close();
    frames(2);
    EXPECT_EQ(flow.saves, 1);

    // This window opens on music at 0, as the first one left it, and 1 is the smallest step up
    // from silence.
    setValue(open(), "slider_music", 1);
    EXPECT_EQ(game.getMusicVolume(), 1);
    OptionsWindow* again = all<OptionsWindow>().front();
    // The conversion that cuts 0.537 to 53 must still give 10 here and not 9.
    EXPECT_EQ(byId(again, "slider_opacity")->GetValue(), 10) << "0.1 shows as 10";
    // Escape has to end the window the same way Close() does, with a save: the count goes from 1
    // to 2.
    keyUp(tb::TB_KEY_ESC);
    frames(2);
    EXPECT_TRUE(all<OptionsWindow>().empty());
    EXPECT_EQ(flow.saves, 2) << "closing without a change saves too";
}

// The second game state is never installed; it only runs initNewGame(). Music at 30 and inverted
// steering are not what a new window shows by default (100 and off, as in the test above), so
// finding them there means they were carried over.
TEST_F(OptionsWindowTest, AutomaticFireDoesNotCarryIntoANewGameTheOtherSettingsDo) {
    OptionsWindow* window = open();
    setValue(window, "checkbox_autofire", 1);
    setValue(window, "slider_music", 30);
    setValue(window, "checkbox_vertical", 1);
    window->Close();
    frames(2);
    GameState fresh;
    fresh.initNewGame();
    EXPECT_FALSE(fresh.m_autofire);
    EXPECT_EQ(fresh.getMusicVolume(), 30);
    EXPECT_TRUE(fresh.getInvertVertical());
}

TEST_F(OptionsWindowTest, SavingIsOfferedOnlyFromTheHangarAndTheGalaxyMap) {
    // Each window is closed and given its frames before the next one opens, so the later check
    // that no options window is left speaks of the hangar's window alone.
    for (int from : {OptionsWindow::kFromPauseMenu, OptionsWindow::kFromMainMenu}) {
        OptionsWindow* window = open(from);
        EXPECT_TRUE(byId(window, "btn_savegame")->GetDisabled()) << from;
        window->Close();
        frames(2);
    }
    OptionsWindow* window = open(OptionsWindow::kFromHangar);
    tb::TBWidget* save = byId(window, "btn_savegame");
    EXPECT_FALSE(save->GetDisabled());
    // The click swaps one window for another: the options close and a single SaveLoadWindow comes
    // up in save mode.
    save->InvokeClick();
    frames(2);
    EXPECT_TRUE(all<OptionsWindow>().empty());
    ASSERT_EQ(all<SaveLoadWindow>().size(), 1u);
    EXPECT_TRUE(all<SaveLoadWindow>().front()->isSaveMode());
}

// What each way of playing is told and offered: the prompts and the first
// battle's lesson in its own words, and the Controls tab's settings that
// apply to it (the steering choice with its opacity where a touch screen or
// an accelerometer is, the pad's help with a pad; sensitivity, inversion and
// automatic fire everywhere).
TEST_F(OptionsWindowTest, EachSchemeIsToldItsOwnWordsAndOfferedItsOwnControls) {
    // The machine's name serves only the trace of a failure. The lesson holds just the opening
    // words of the expected text, while the prompt has to match in full.
    struct Case {
        const char* machine;
        bool pad;
        bool touched;
        bool accelerometer;
        ControlScheme scheme;
        const char* prompt;
        const char* lesson;
        bool steeringChoice;
        bool padHelp;
    };
    const Case cases[] = {
        {"a desktop", false, false, false, ControlScheme::MOUSE_AND_KEYS, "Click to continue", "Steer with the mouse",
         false, false},
        {"a desktop with a pad", true, false, false, ControlScheme::PAD, "Press A to continue", "Left stick: steer",
         false, true},
        {"a touched touch screen", false, true, false, ControlScheme::TOUCH, "Tap to continue",
         "Steer with the stick on the left", true, false},
        {"a desktop with an accelerometer", false, false, true, ControlScheme::MOUSE_AND_KEYS, "Click to continue",
         "Steer with the mouse", true, false},
    };
    // The language is handed over once, before the loop, and show() then changes the words for
    // each scheme. The last case expects the mouse's words again after the touch screen's, so a
    // change must be reversible.
    ControlSchemeTexts texts;
    texts.languageLoaded(*tb::g_tb_lng, currentControlScheme());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        if (c.pad) {
            grelt::svc().inputManager().controllerConnected(kPad, 1);
        } else {
            // The cases share one fixture, so the pad of the case before has to go, or the touch
            // case would start with a pad still connected.
            grelt::svc().inputManager().controllerDisconnected(kPad);
        }
        grelt::platform::setTouchScreenUsed(c.touched);
        accelerometer.setAvailable(c.accelerometer);
        // The last case shows that an accelerometer adds the steering choice without changing the
        // scheme, which stays mouse and keys.
        ASSERT_EQ(currentControlScheme(), c.scheme);
        texts.show(*tb::g_tb_lng, currentControlScheme());
        EXPECT_EQ(translate(tb::TBID("TAP_TO_CONTINUE")), c.prompt);
        // rfind() with position 0 can match only at the very start, so a result of 0 means that
        // the text begins with the lesson.
        EXPECT_EQ(translate(tb::TBID("TUTORIAL_INFO_FIRST_ACTION")).rfind(c.lesson, 0), 0u)
            << translate(tb::TBID("TUTORIAL_INFO_FIRST_ACTION"));

        OptionsWindow* window = open();
        // Brings the Controls page to the front. GetVisibilityCombined() also asks the parents, so
        // on a page that is not showing, the checks below would find its controls hidden whatever
        // the scheme.
        setValue(window, "tabcontainer", 1);
        frames(2);
        const auto shown = [window](const char* id) { return byId(window, id)->GetVisibilityCombined(); };
        EXPECT_EQ(shown("touch_controls_layout"), c.steeringChoice);
        EXPECT_EQ(shown("accel_controls_layout"), c.steeringChoice);
        EXPECT_EQ(shown("btn_calibrate"), c.steeringChoice);
        EXPECT_EQ(shown("slider_opacity"), c.steeringChoice);
        EXPECT_EQ(shown("btn_help"), c.padHelp);
        for (const char* id : {"slider_sensitivity", "checkbox_vertical", "checkbox_autofire"}) {
            EXPECT_TRUE(shown(id)) << id;
        }
        window->Close();
        frames(6);
    }
}

// Walks through three choices of tilt: refused without an accelerometer, accepted with a first
// calibration, and accepted again with the old calibration kept. The calibrate button is enabled
// only while tilt is chosen.
TEST_F(OptionsWindowTest, TiltNeedsAnAccelerometerAndOnlyTheFirstChoiceCalibratesQuietly) {
    grelt::platform::setTouchScreenUsed(true);  // where the choice is offered
    OptionsWindow* window = open();
    ControlSelectButton* touch = window->getTouchControlsButton();
    ControlSelectButton* tilt = window->getTiltControlsButton();
    tb::TBWidget* calibrate = byId(window, "btn_calibrate");
    EXPECT_TRUE(touch->isSelected());
    EXPECT_FALSE(tilt->isSelected());
    EXPECT_TRUE(calibrate->GetDisabled());

    // No accelerometer: a note, and touch stays.
    byId(tilt->getLayout(), "img")->InvokeClick();
    ASSERT_EQ(all<InformationPopup>().size(), 1u);
    EXPECT_STREQ(textOf(byId(all<InformationPopup>().front(), "txt_info")).c_str(),
                 "Tilt steering needs an accelerometer; none was found.");
    EXPECT_TRUE(touch->isSelected());
    EXPECT_FALSE(installed.gameState->m_tiltControls);
    all<InformationPopup>().front()->Close();
    // The note needs these frames to go; the check further down expects no InformationPopup at
    // all.
    frames(6);

    accelerometer.setAvailable(true);
    // The reading is in place before tilt is chosen, since it is the one the calibration is
    // expected to store.
    accelerometer.onAccelerometerData(0.1f, -0.7f, -0.7f);
    byId(tilt->getLayout(), "img")->InvokeClick();
    // The selection, the setting and the button change within the click itself; the calibration is
    // looked for only after the frames below.
    EXPECT_TRUE(tilt->isSelected());
    EXPECT_FALSE(touch->isSelected());
    EXPECT_FALSE(calibrate->GetDisabled());
    EXPECT_TRUE(installed.gameState->m_tiltControls);
    EXPECT_TRUE(all<InformationPopup>().empty()) << "no popup";
    EXPECT_TRUE(all<AccelerometerCalibrationPopup>().empty());
    frames(11);  // 0.5 s and a frame
    EXPECT_TRUE(installed.gameState->m_hasEverBeenCalibrated);
    EXPECT_EQ(installed.gameState->m_tiltCalibration, glm::vec3(0.1f, -0.7f, -0.7f));

    // Back to touch and to tilt again: calibrated before, so no reading.
    byId(touch->getLayout(), "img")->InvokeClick();
    EXPECT_TRUE(calibrate->GetDisabled());
    EXPECT_FALSE(installed.gameState->m_tiltControls);
    // A reading far from the first one, followed by the same 11 frames. A second calibration would
    // have had time to happen and would show as 0.9, 0, 0.
    accelerometer.onAccelerometerData(0.9f, 0.0f, 0.0f);
    byId(tilt->getLayout(), "img")->InvokeClick();
    frames(11);
    EXPECT_EQ(installed.gameState->m_tiltCalibration, glm::vec3(0.1f, -0.7f, -0.7f));
}

TEST_F(OptionsWindowTest, TheButtonsOpenTheirPopupsAndTheGameServicesPages) {
    // Starts at -1, which is neither of the two pages, so that page 0 is seen to have been asked
    // for.
    int shownPage = -1;
    platformHooks.setGameCenterPresenter([&shownPage](int page) { shownPage = page; });
    OptionsWindow* window = open();
    // This platform is always signed in: no sign-in button or warning, the
    // game-services buttons in their iOS looks.
    EXPECT_EQ(byId(window, "btn_sign_in_google")->GetVisibility(), tb::WIDGET_VISIBILITY_GONE);
    EXPECT_EQ(byId(window, "txt_warning_sign_in")->GetVisibility(), tb::WIDGET_VISIBILITY_GONE);
    EXPECT_EQ(byId(window, "layout_google_social")->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE);
    EXPECT_EQ(byId(window, "btn_leaderboards")->GetSkinBg(), tb::TBID("BtnIOSLeaderboard"));
    EXPECT_EQ(byId(window, "btn_achievements")->GetSkinBg(), tb::TBID("BtnIOSAchievement"));
    EXPECT_EQ(byId(window, "layout_help")->GetVisibility(), tb::WIDGET_VISIBILITY_GONE);

    byId(window, "btn_leaderboards")->InvokeClick();
    EXPECT_EQ(shownPage, 0);
    byId(window, "btn_achievements")->InvokeClick();
    EXPECT_EQ(shownPage, 1);
    // InvokeClick() sends the event straight to the widget, with no pointer and no hit test, so
    // the button's page need not be in front.
    byId(window, "btn_help")->InvokeClick();
    EXPECT_EQ(all<GamepadHelpPopup>().size(), 1u);
    all<GamepadHelpPopup>().front()->Close();
    byId(window, "btn_about")->InvokeClick();
    EXPECT_EQ(all<AboutWindow>().size(), 1u);
    all<AboutWindow>().front()->Close();
    byId(window, "btn_language")->InvokeClick();
    ASSERT_EQ(all<LanguageChangePopup>().size(), 1u);
    EXPECT_FALSE(all<LanguageChangePopup>().front()->isFromGameplay());
    all<LanguageChangePopup>().front()->Close();
    // Tilt has to be chosen first, as the calibrate button is disabled until then, and without an
    // accelerometer the choice would bring up a note instead.
    accelerometer.setAvailable(true);
    byId(window->getTiltControlsButton()->getLayout(), "img")->InvokeClick();
    byId(window, "btn_calibrate")->InvokeClick();
    EXPECT_EQ(all<AccelerometerCalibrationPopup>().size(), 1u);
}

// Two windows report to one list. The first is closed with nothing chosen and reports an empty id;
// the second reports the confirmed language. The exact list also shows that each window calls back
// once.
TEST_F(OptionsWindowTest, OpenTellsTheCallerTheLanguageConfirmedInIt) {
    std::vector<grelt::Id> told;
    OptionsWindow::open(OptionsWindow::kFromPauseMenu, [&told](grelt::Id language) { told.push_back(language); });
    frames(6);
    all<OptionsWindow>().front()->Close();
    frames(2);
    OptionsWindow::open(OptionsWindow::kFromPauseMenu, [&told](grelt::Id language) { told.push_back(language); });
    frames(6);
    OptionsWindow* window = all<OptionsWindow>().front();
    byId(window, "btn_language")->InvokeClick();
    LanguageChangePopup* languages = all<LanguageChangePopup>().front();
    // Opened from the pause menu the popup knows it is in a mission, and its question therefore
    // warns of the restart.
    EXPECT_TRUE(languages->isFromGameplay());
    byId(languages, "btn_lang_ja")->InvokeClick();
    InformationPopup* confirm = all<InformationPopup>().back();
    EXPECT_STREQ(textOf(byId(confirm, "txt_info")).c_str(),
                 "Change the language? The mission will start again from the beginning.");
    // One confirmation closes the language popup and the options window together.
    byId(confirm, "btn_ok")->InvokeClick();
    frames(2);
    EXPECT_TRUE(all<OptionsWindow>().empty());
    EXPECT_TRUE(all<LanguageChangePopup>().empty());
    EXPECT_EQ(told, (std::vector<grelt::Id>{grelt::Id(), LANG_JA}));
    // One save for each of the two windows.
    EXPECT_EQ(flow.saves, 2);
}

} // namespace
} // namespace zorva::test
