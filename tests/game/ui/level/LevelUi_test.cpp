#include "game/ui/level/LevelUi.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/app/GlobalIds.h"
#include "game/database/LanguageText.h"
#include "game/scenes/SceneCreationParams.h"
#include "game/app/GameWorlds.h"
#include "game/state/GameState.h"
#include "game/ui/common/FreehuntEliteEnemyWidget.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/SpeedControlTutorialAnimation.h"
#include "game/ui/common/ControlScheme.h"
#include "game/ui/controls/Joystick.h"
#include "game/ui/controls/Touch.h"
#include "game/ui/level/LevelHud.h"
#include "tests/game/ui/level/LevelUiFixture.h"

namespace zorva::test {
namespace {

TEST_F(LevelUiTest, TheSchemeIsThePadElseATouchScreenElseTiltWithAnAccelerometerElseTheDesktop) {
    struct Case {
        const char* name;
        bool pad;
        bool touch;
        bool tilt;
        bool sensor;
        int kind;
    };
    const Case cases[] = {
        {"nothing", false, false, false, false, LevelUi::DESKTOP},
        {"a pad", true, true, true, true, LevelUi::GAMEPAD},
        {"a touch screen", false, true, true, true, LevelUi::TOUCH},
        {"tilt", false, false, true, true, LevelUi::TILT},
        {"tilt without an accelerometer", false, false, true, false, LevelUi::DESKTOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pad) input().addController(kPad, 1); else input().removeController(kPad);
        grelt::platform::setTouchScreenUsed(c.touch);
        state->m_tiltControls = c.tilt;
        accelerometer.setAvailable(c.sensor);
        LevelUi& level = start();
        EXPECT_EQ(level.getControlKind(), c.kind);
        ui.reset();
    }
}

TEST_F(LevelUiTest, DisabledControlsGiveTheNeutralStateWhileTheHudKeepsUpdating) {
    LevelUi& level = start();
    input().onMouseMove(kWidth, kHeight / 2);  // the right edge: full right
    PlayerShipControlsState s = play(20);
    EXPECT_FLOAT_EQ(s.steerX, 1.0f);
    const float pushed = level.getHud()->getCrosshairPosition().x;
    EXPECT_GT(pushed, kWidth / 2.0f + 5.0f);
    level.controlsEnabled = false;
    s = play(20);
    EXPECT_EQ(s.steerX, 0.0f);
    EXPECT_FALSE(s.fire || s.boost || s.launchMissile || s.launchProbe || s.throttleChanged);
    EXPECT_LT(level.getHud()->getCrosshairPosition().x, pushed) << "the crosshair drifts back: the HUD ran";
}

// Before the HUD's first frame (an intro hides it, and the first lesson
// pauses the game the moment it shows) the crosshair already waits in the
// middle of the screen, not where the layout drew it.
TEST_F(LevelUiTest, TheCrosshairStartsInTheMiddleOfTheScreen) {
    for (const char* mission : {"ss_flamy_battle_1", "ss_flamy_mining"}) {
        SCOPED_TRACE(mission);
        LevelUi& level = start(mission);
        tb::TBWidget* aim = level.getHudRoot()->GetWidgetByID(tb::TBID("aim_image"));
        ASSERT_NE(aim, nullptr);
        const tb::TBRect& r = aim->GetRect();
        ASSERT_GT(r.w, 0);
        EXPECT_NEAR(r.x + r.w / 2, kWidth / 2, 1);
        EXPECT_NEAR(r.y + r.h / 2, kHeight / 2, 1);
    }
}

// A full deflection of the mouse, in the screen's corners, and of a pad's
// stick pushed into the corners of its square (a deflection of up to 1.41,
// past the ellipse unless it is held to it), each held for two seconds: the
// crosshair comes to rest on the ellipse's rim, never past it.
TEST_F(LevelUiTest, TheCrosshairNeverLeavesItsEllipse) {
    const glm::vec2 centre(kWidth / 2.0f, kHeight / 2.0f);
    const glm::ivec2 diagonals[] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "a pad's stick" : "the mouse");
        if (pad) input().addController(kPad, 1);
        state->setSensitivity(1.0f);
        LevelUi& level = start();
        ASSERT_EQ(level.getControlKind(), pad ? LevelUi::GAMEPAD : LevelUi::DESKTOP);
        float reach = 0.0f;
        for (const glm::ivec2 diagonal : diagonals) {
            if (pad) {
                ASSERT_NE(flow.receiver, nullptr);
                flow.receiver->onLeftStick(static_cast<float>(diagonal.x), static_cast<float>(diagonal.y));
            } else {
                input().onMouseMove(diagonal.x > 0 ? kWidth : 0, diagonal.y > 0 ? 0 : kHeight);
            }
            float farthest = 0.0f;
            for (int i = 0; i < 120; ++i) {
                play(1);
                const glm::vec2 half = 0.5f * 0.9f * level.getHud()->getCrosshairAreaSize();
                const glm::vec2 d = level.getHud()->getCrosshairPosition() - centre;
                farthest = std::max(farthest, (d.x / half.x) * (d.x / half.x) + (d.y / half.y) * (d.y / half.y));
            }
            EXPECT_LE(farthest, 1.0f + 1e-4f) << "toward " << diagonal.x << "," << diagonal.y;
            reach = std::max(reach, farthest);
        }
        EXPECT_GT(reach, 0.98f) << "a full deflection takes the crosshair to the rim";
        ui.reset();
        input().removeController(kPad);
    }
}

TEST_F(LevelUiTest, APadConnectedMidLevelOpensTheMenuAndContinueHandsThePadTheShip) {
    LevelUi& level = start();
    ASSERT_EQ(level.getControlKind(), LevelUi::DESKTOP);
    input().addController(kPad, 1);
    event(events::simple_event::GAMEPAD_CONNECTED);
    ASSERT_TRUE(level.isPauseMenuOpen());
    EXPECT_TRUE(flow.paused);
    EXPECT_FALSE(level.isUiVisible()) << "the menu hides the HUD";
    frames(8);
    tapOn(inMenu("btn_continue"));
    frames(2);
    EXPECT_FALSE(level.isPauseMenuOpen());
    EXPECT_FALSE(flow.paused);
    EXPECT_TRUE(level.isUiVisible());
    EXPECT_EQ(level.getControlKind(), LevelUi::GAMEPAD);
    EXPECT_EQ(flow.receiver, dynamic_cast<controls::Joystick*>(level.getControls()));
}

// A finger on the screen of a battle played with the mouse: the lessons
// now name the touch controls (the game's texts follow the scheme in use
// from the next frame), and the level shows those controls from its next
// frame, before anything else of it runs; under the pause menu the change
// waits for the menu to close, as a pad's does.
TEST_F(LevelUiTest, AFingerOnTheScreenBringsTheTouchControlsTheLessonsThenName) {
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "under the pause menu" : "in play");
        LevelUi& level = start();
        ASSERT_EQ(level.getControlKind(), LevelUi::DESKTOP);
        ControlSchemeTexts texts;
        texts.languageLoaded(*tb::g_tb_lng, currentControlScheme());
        tb::TBWidget* touchControls = level.getHudRoot()->GetWidgetByID(tb::TBID("mobile_controls_layout"));
        ASSERT_NE(touchControls, nullptr);
        EXPECT_FALSE(touchControls->GetVisibilityCombined());
        const std::string fire = translate(tb::TBID("HUD_BTN_FIRE"));
        EXPECT_EQ(translate(tb::TBID("TUTORIAL_INFO_FIRST_ACTION")).find(fire), std::string::npos) << "the mouse's lesson";
        if (paused) {
            level.openPauseMenu();
            frames(8);
        }
        grelt::platform::setTouchScreenUsed(true);  // as the shell does at a finger's first touch
        texts.show(*tb::g_tb_lng, currentControlScheme());
        EXPECT_NE(translate(tb::TBID("TUTORIAL_INFO_FIRST_ACTION")).find(fire), std::string::npos) << "the touch lesson";
        play(3);
        if (paused) {
            EXPECT_EQ(level.getControlKind(), LevelUi::DESKTOP) << "the menu is still up";
            tapOn(inMenu("btn_continue"));
            frames(2);
            play(1);
        }
        EXPECT_EQ(level.getControlKind(), LevelUi::TOUCH);
        EXPECT_NE(dynamic_cast<controls::Touch*>(level.getControls()), nullptr);
        EXPECT_TRUE(touchControls->GetVisibilityCombined()) << "the stick and the buttons the lesson names";
        EXPECT_TRUE(logged("controls desktop") && logged("controls touch")) << logText.str();
        ui.reset();
        grelt::platform::setTouchScreenUsed(false);
    }
}

TEST_F(LevelUiTest, ResigningWithAWindowOpenPausesTheSchemeButOpensNoMenu) {
    std::vector<bool> pointer;
    grelt::platform::setPointerHook([&](bool release) { pointer.push_back(release); });
    LevelUi& level = start();
    ASSERT_EQ(flow.listeners.size(), 1u);
    pointer.clear();
    InformationPopup::createInfoWithKey(tb::TBID("GAME_SAVED"));
    EXPECT_EQ(pointer, std::vector<bool>{true}) << "the desktop scheme gives the pointer to the popup";
    flow.resign();
    EXPECT_FALSE(level.isPauseMenuOpen());
    EXPECT_EQ(pointer, std::vector<bool>{true}) << "and keeps it given back";
    EXPECT_TRUE(flow.paused);
    grelt::platform::setPointerHook({});
}

TEST_F(LevelUiTest, ResigningWithNothingOpenLeavesThePauseMenuBehind) {
    LevelUi& level = start();
    flow.resign();
    EXPECT_TRUE(level.isPauseMenuOpen());
    EXPECT_TRUE(flow.paused);
}

TEST_F(LevelUiTest, AMenuRequestWhileAPopupPausedTheGameDoesNothing) {
    LevelUi& level = start();
    flow.setPaused(true);
    level.onPauseRequested();
    EXPECT_FALSE(level.isPauseMenuOpen());
}

// Escape as the shell and the game controller deliver it: the key to the
// GUI, then the back button's release as the pause request.
TEST_F(LevelUiTest, EscapeOpensOrClosesThePauseMenuNeverBothInOnePress) {
    LevelUi& level = start();
    const auto escape = [&level] {
        root()->InvokeKey(0, tb::TB_KEY_ESC, tb::TB_MODIFIER_NONE, true);
        root()->InvokeKey(0, tb::TB_KEY_ESC, tb::TB_MODIFIER_NONE, false);
        level.onPauseRequested();
    };
    escape();
    EXPECT_TRUE(level.isPauseMenuOpen());
    frames(8);
    escape();
    EXPECT_FALSE(level.isPauseMenuOpen()) << "closed, and not opened again by the same press";
    EXPECT_FALSE(flow.paused);
    frames(2);
    escape();
    EXPECT_TRUE(level.isPauseMenuOpen()) << "the next press opens it";
}

TEST_F(LevelUiTest, LeavingGoesToTheMenuWithoutSplashBeforeTheFirstMissionAndToTheHangarAfter) {
    for (const bool firstDone : {false, true}) {
        SCOPED_TRACE(firstDone ? "after" : "before");
        if (firstDone) state->m_completeMissions.insert(grelt::Id("ss_flamy_battle_1"));
        flow.scenes.clear();
        LevelUi& level = start();
        level.openPauseMenu();
        frames(8);
        tapOn(inMenu("btn_leave"));
        frames(8);
        const std::vector<InformationPopup*> asked = all<InformationPopup>();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(textOf(asked.front()->GetWidgetByID(tb::TBID("txt_info"))),
                  translate(tb::TBID("YOU_SURE_ABANDON_MISSION")));
        tapOn(asked.front()->GetWidgetByID(tb::TBID("btn_ok")));
        EXPECT_TRUE(flow.scenes.empty()) << "the change waits for the next engine update";
        frames(2);
        ASSERT_EQ(flow.scenes.size(), 1u);
        if (firstDone) {
            EXPECT_EQ(flow.scenes[0].id, HANGAR);
            EXPECT_EQ(flow.scenes[0].params, nullptr);
        } else {
            EXPECT_EQ(flow.scenes[0].id, MAIN_MENU);
            const auto* menu = dynamic_cast<const MainMenuCreationParams*>(flow.scenes[0].params.get());
            ASSERT_NE(menu, nullptr);
            EXPECT_FALSE(menu->showSplash);
        }
        EXPECT_TRUE(logged("analytics mission_dropped id=ss_flamy_battle_1"));
        ui.reset();
        grelt::svc().guiManager().replaceRoot();
    }
}

TEST_F(LevelUiTest, RetryAndALanguageChangeBothRelaunchWithTheSameExtraParameters) {
    std::function<void(grelt::Id)> optionsClosed;
    installed.optionsWindow = [&](int openedFrom, std::function<void(grelt::Id)> closed) {
        EXPECT_EQ(openedFrom, 0) << "opened from the pause menu";
        optionsClosed = std::move(closed);
    };
    Json::Value extra(Json::objectValue);
    extra["freehunt_duration"] = 120;
    LevelUi& level = start("ss_flamy_freehunt", extra);
    level.openPauseMenu();
    frames(8);
    tapOn(inMenu("btn_retry"));
    frames(8);
    ASSERT_EQ(all<InformationPopup>().size(), 1u);
    tapOn(all<InformationPopup>().front()->GetWidgetByID(tb::TBID("btn_ok")));
    frames(2);
    ASSERT_EQ(flow.launches.size(), 1u);
    EXPECT_EQ(flow.launches[0].mission->m_idText, "ss_flamy_freehunt");
    EXPECT_EQ(flow.launches[0].extraParameters, extra);
    EXPECT_TRUE(logged("analytics mission_restarted id=ss_flamy_freehunt"));

    ASSERT_TRUE(inMenu("btn_options") != nullptr && inMenu("btn_options")->GetVisibility() ==
                                                        tb::WIDGET_VISIBILITY_VISIBLE);
    tapOn(inMenu("btn_options"));
    ASSERT_TRUE(optionsClosed);
    optionsClosed(state->m_languageId);  // the same language: nothing
    frames(2);
    EXPECT_EQ(flow.launches.size(), 1u);
    optionsClosed(LANG_RU);
    frames(2);
    ASSERT_EQ(flow.launches.size(), 2u);
    EXPECT_EQ(state->m_languageId, LANG_RU);
    EXPECT_EQ(flow.launches[1].extraParameters, extra) << "the free hunt keeps its duration";
    installed.optionsWindow = nullptr;
}

TEST_F(LevelUiTest, WithoutTheOptionsWindowThereIsNoOptionsButton) {
    LevelUi& level = start();
    level.openPauseMenu();
    ASSERT_NE(inMenu("btn_options"), nullptr);
    EXPECT_EQ(inMenu("btn_options")->GetVisibility(), tb::WIDGET_VISIBILITY_GONE);
    EXPECT_NE(inMenu("btn_continue"), nullptr);
}

TEST_F(LevelUiTest, TheMissileWarningLoopsOnceAndEndsWithOrWithoutItsAllClear) {
    LevelUi& level = start();
    event(events::simple_event::MISSILE_VOLLEY_AT_PLAYER);
    event(events::simple_event::MISSILE_VOLLEY_AT_PLAYER);
    EXPECT_TRUE(level.isMissileWarningPlaying());
    EXPECT_EQ(soundInstances(LevelUi::kMissileWarning), 1);
    event(events::simple_event::NO_MISSILE_AT_PLAYER_LEFT);
    EXPECT_FALSE(level.isMissileWarningPlaying());
    EXPECT_FALSE(logged("sound " + std::string(LevelUi::kMissileDone)));
    event(events::simple_event::BOOST_BROKE_MISSILE_LOCK);
    EXPECT_FALSE(logged("sound " + std::string(LevelUi::kMissileDone))) << "no warning was playing";
    event(events::simple_event::MISSILE_VOLLEY_AT_PLAYER);
    event(events::simple_event::BOOST_BROKE_MISSILE_LOCK);
    EXPECT_FALSE(level.isMissileWarningPlaying());
    EXPECT_TRUE(logged("sound " + std::string(LevelUi::kMissileDone)));
}

TEST_F(LevelUiTest, APauseMenuThatOutlivesTheInterfaceNeverCallsIt) {
    start().openPauseMenu();
    tb::TBWidget* menu = pauseMenu();
    ASSERT_NE(menu, nullptr);
    ui.reset();
    menu->Die();
    frames(2);
    EXPECT_EQ(pauseMenu(), nullptr);
}

// The level's world goes after its interface, while the elite banner may
// still be up: the banner no longer reads that world and runs out its time.
TEST_F(LevelUiTest, AnEliteBannerThatOutlivesTheInterfaceAndItsWorldRunsOut) {
    start().showNewEliteEnemyWidget(grelt::Entity());
    const std::vector<FreehuntEliteEnemyWidget*> banners = all<FreehuntEliteEnemyWidget>();
    ASSERT_EQ(banners.size(), 1u);
    tb::TBWidgetSafePointer banner(banners[0]);
    ui.reset();
    createGenericWorld();
    frames(90);
    EXPECT_EQ(banner.Get(), nullptr) << "its 3 s ran out and it faded away";
}

// The HUD's pause button, tapped on a touch screen or clicked with the
// desktop's mouse while the pointer steers (the button sits in the corner
// the confined pointer runs into), opens the menu once; the press on it is
// the button's, neither a shot nor a turn into the corner.
TEST_F(LevelUiTest, TheHudPauseButtonOpensTheMenuOnceAndItsPressNeitherFiresNorSteers) {
    for (const bool touch : {true, false}) {
        SCOPED_TRACE(touch ? "tapped" : "clicked while the pointer steers");
        std::vector<bool> pointer;
        grelt::platform::setPointerHook([&](bool release) { pointer.push_back(release); });
        grelt::platform::setTouchScreenUsed(touch);
        LevelUi& level = start();
        ASSERT_EQ(level.getControlKind(), touch ? LevelUi::TOUCH : LevelUi::DESKTOP);
        frames(2);
        tb::TBWidget* button = level.getHudRoot()->GetWidgetByID(tb::TBID("btn_pause"));
        ASSERT_NE(button, nullptr);
        int x = button->GetRect().w / 2;
        int y = button->GetRect().h / 2;
        button->ConvertToRoot(x, y);
        ASSERT_GT(x, kWidth / 2);
        ASSERT_LT(y, kHeight / 2) << "the top right corner: a full turn for a pointer that steers";
        input().onTouch(7, x, y, grelt::InputManager::kTouchBegan);
        for (int i = 0; i < 3; ++i) {
            const PlayerShipControlsState held = play(1);
            EXPECT_FALSE(held.fire);
            EXPECT_EQ(held.steerX, 0.0f);
            EXPECT_EQ(held.steerY, 0.0f);
        }
        EXPECT_FALSE(level.isPauseMenuOpen()) << "a click opens it as it is let go";
        input().onTouch(7, x, y, grelt::InputManager::kTouchEnded);
        EXPECT_TRUE(level.isPauseMenuOpen());
        EXPECT_TRUE(flow.paused);
        if (!touch) {
            EXPECT_EQ(pointer, (std::vector<bool>{false, true})) << "the pointer given back to the menu";
        }
        level.openPauseMenu();
        int menus = 0;
        for (tb::TBWidget* w = root()->GetFirstChild(); w != nullptr; w = w->GetNext()) {
            menus += w->GetID() == tb::TBID(LevelUi::kPauseMenuId) && !w->GetIsDying() ? 1 : 0;
        }
        EXPECT_EQ(menus, 1);
        grelt::platform::setPointerHook({});
        ui.reset();
        grelt::svc().guiManager().replaceRoot();
        flow.setPaused(false);
    }
}

// The desktop's pointer steers while nothing is over the level: a window
// (a lesson's popup) gets it back until it closes, and the pause menu
// keeps it until it closes.
TEST_F(LevelUiTest, TheDesktopPointerIsFreeWhileAWindowIsOverTheLevel) {
    std::vector<bool> pointer;
    grelt::platform::setPointerHook([&](bool release) { pointer.push_back(release); });
    LevelUi& level = start();
    EXPECT_EQ(pointer, std::vector<bool>{false}) << "taken for steering";
    InformationPopup* lesson = InformationPopup::createInfoWithKey(tb::TBID("TUTORIAL_INFO_FIRST_ACTION"));
    EXPECT_EQ(pointer, (std::vector<bool>{false, true}));
    lesson->Close();
    frames(2);
    EXPECT_EQ(pointer, (std::vector<bool>{false, true, false}));
    level.openPauseMenu();
    frames(8);
    level.getPauseMenu()->Die();
    frames(2);
    EXPECT_EQ(pointer, (std::vector<bool>{false, true, false, true, false}));
    grelt::platform::setPointerHook({});
}

// The speed lesson is closed with the mouse (its wheel, or a click): the
// pointer is the player's while it is up, and steers again once it goes.
TEST_F(LevelUiTest, TheDesktopPointerIsFreeWhileTheSpeedLessonIsUp) {
    std::vector<bool> pointer;
    grelt::platform::setPointerHook([&](bool release) { pointer.push_back(release); });
    start();
    ASSERT_EQ(pointer, std::vector<bool>{false});
    auto* lesson = new SpeedControlTutorialAnimation(SpeedControlTutorialAnimation::kWheelLayout);
    EXPECT_EQ(pointer, (std::vector<bool>{false, true}));
    lesson->Die();
    frames(2);
    EXPECT_EQ(pointer, (std::vector<bool>{false, true, false}));
    grelt::platform::setPointerHook({});
}

} // namespace
} // namespace zorva::test
