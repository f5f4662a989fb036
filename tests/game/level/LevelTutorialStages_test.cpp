#include "game/level/LevelTutorialStages.h"

#include <string>

#include "engine/controller/EngineController.h"
#include "engine/gui/GuiManager.h"
#include "engine/core/ITimeListener.h"
#include "engine/platform/Platform.h"
#include "engine/world/World.h"
#include "game/ui/common/UiHelpers.h"
#include "tb/TBCore.h"
#include "tb/TBLanguage.h"
#include "game/level/GamepadTutorialOverlay.h"
#include "game/state/Tutorial.h"
#include "game/ui/common/Dimmer.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/SpeedControlTutorialAnimation.h"
#include "game/ui/level/HudInfoManager.h"
#include "game/ui/level/LevelUi.h"
#include "game/level/LevelScene.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

constexpr int kPad = 4;
constexpr std::int32_t kLevelScreen = 3;

// The level's lessons as a level's script asks for them: queued for the
// level's screen and polled, through the stage shower the root installs.
class LevelTutorialStagesTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        startLevelGame();
    }
    void TearDown() override {
        input().removeController(kPad);
        grelt::platform::setTouchScreenUsed(false);
        LevelTest::TearDown();
    }
    bool show(const char* stage) {
        Tutorial& tutorial = *state().m_tutorial;
        tutorial.tryEnqueue(grelt::Id(stage), kLevelScreen);
        const bool shown = tutorial.tryShow(kLevelScreen);
        EXPECT_TRUE(tutorial.isStageCompleted(grelt::Id(stage)));
        EXPECT_TRUE(tutorial.getQueue().empty());
        return shown;
    }
    static tb::TBWidget* guiRoot() { return grelt::svc().guiManager().getRoot(); }
    template <class T>
    static T* open() {
        for (tb::TBWidget* child = guiRoot()->GetFirstChild(); child != nullptr; child = child->GetNext()) {
            if (auto* found = dynamic_cast<T*>(child); found != nullptr && !child->GetIsDying()) return found;
        }
        return nullptr;
    }
    // Whether the widget or one inside it shows the text.
    static bool shows(tb::TBWidget* widget, const std::string& text) {
        if (widget->GetText().CStr() == text) return true;
        for (tb::TBWidget* child = widget->GetFirstChild(); child != nullptr; child = child->GetNext()) {
            if (shows(child, text)) return true;
        }
        return false;
    }
    // Counts the level's frames: the updates of its world, which stand still
    // while the game is held.
    struct LevelFrames final : grelt::ITimeListener {
        explicit LevelFrames(grelt::World& world) : world(world) { world.timeManager().registerTimeListener(this); }
        ~LevelFrames() override { world.timeManager().unregisterTimeListener(this); }
        void onUpdate() override { ++count; }
        grelt::World& world;
        int count = 0;
    };
    // The lesson up over the level, if any.
    static tb::TBWidget* lessonUp() {
        for (tb::TBWidget* child = guiRoot()->GetFirstChild(); child != nullptr; child = child->GetNext()) {
            if (!child->GetIsDying() && (dynamic_cast<SpeedControlTutorialAnimation*>(child) != nullptr ||
                                         dynamic_cast<GamepadTutorialOverlay*>(child) != nullptr ||
                                         dynamic_cast<InformationPopup*>(child) != nullptr ||
                                         dynamic_cast<HudNotification*>(child) != nullptr)) {
                return child;
            }
        }
        return nullptr;
    }
    // Put away as the player puts it away: OK on a popup, the close of a
    // hint, a click on the pad's overlay, a turn of the wheel on the speed
    // lesson; each once it takes input.
    void putAway(tb::TBWidget* lesson) {
        frames(50);
        tb::TBWidget* button = nullptr;
        if (dynamic_cast<InformationPopup*>(lesson) != nullptr) button = lesson->GetWidgetByID(tb::TBID("btn_ok"));
        if (dynamic_cast<HudNotification*>(lesson) != nullptr) button = lesson->GetWidgetByID(tb::TBID("btn_close"));
        if (dynamic_cast<SpeedControlTutorialAnimation*>(lesson) != nullptr) {
            tb::TBWidgetEvent wheel(tb::EVENT_TYPE_WHEEL);
            wheel.delta_y = 1;
            lesson->InvokeEvent(wheel);
        } else {
            tb::TBWidgetEvent click(tb::EVENT_TYPE_CLICK);
            click.target = button != nullptr ? button : lesson;
            click.target->InvokeEvent(click);
        }
        frames(2);
    }
    static std::string lessonText(tb::TBWidget* lesson) {
        tb::TBWidget* panel = lesson->GetWidgetByID(tb::TBID("tutorial_rect"));
        tb::TBWidget* text = panel != nullptr ? panel->GetFirstChild() : nullptr;
        return text != nullptr ? text->GetText().CStr() : "(none)";
    }
};

// Without a pad the speed lesson pauses the game and teaches the throttle
// of the controls the level takes: the swipe after a touch screen was used,
// the mouse wheel on the desktop; with a pad it is completed and nothing
// shows.
TEST_F(LevelTutorialStagesTest, TheSpeedLessonFitsTheControlsAndAPadSkipsItSilently) {
    struct Case {
        const char* name;
        bool pad;
        bool touch;
        const char* textKey;  // null: nothing shows
    };
    const Case cases[] = {
        {"touch", false, true, "TUTORIAL_INFO_SPEED_CONTROL"},
        {"desktop", false, false, "TUTORIAL_INFO_SPEED_CONTROL_WHEEL"},
        {"pad", true, false, nullptr},
        {"pad and touch", true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state().m_tutorial->fromJson(Json::Value(Json::objectValue));
        if (c.pad) input().addController(kPad, 1); else input().removeController(kPad);
        grelt::platform::setTouchScreenUsed(c.touch);
        EXPECT_TRUE(show("TUTORIAL_STAGE_SPEED_CONTROL"));
        auto* lesson = open<SpeedControlTutorialAnimation>();
        if (c.textKey == nullptr) {
            EXPECT_EQ(lesson, nullptr);
            EXPECT_FALSE(game->isPaused());
            continue;
        }
        ASSERT_NE(lesson, nullptr);
        EXPECT_EQ(lessonText(lesson), tb::g_tb_lng->GetString(tb::TBID(c.textKey)));
        EXPECT_TRUE(game->isPaused());
        frames(21);
        guiRoot()->InvokePointerDown(160, 90, 1, tb::TB_MODIFIER_NONE, true);
        guiRoot()->InvokePointerUp(160, 90, tb::TB_MODIFIER_NONE, true);
        frames(2);
        EXPECT_EQ(open<SpeedControlTutorialAnimation>(), nullptr);
        EXPECT_FALSE(game->isPaused()) << "its closing resumes the game";
    }
}

// The first action: a pad player gets the pad's overlay once, the flag
// remembering it; without a pad, an information popup that only its own
// button closes.
TEST_F(LevelTutorialStagesTest, TheFirstActionShowsThePadOnceOrAPopupOnlyItsButtonCloses) {
    input().addController(kPad, 1);
    ASSERT_FALSE(state().m_playerProgressState->gamepadTutorialActionShown);
    show("TUTORIAL_STAGE_FIRST_ACTION");
    GamepadTutorialOverlay* overlay = open<GamepadTutorialOverlay>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(game->isPaused());
    EXPECT_TRUE(state().m_playerProgressState->gamepadTutorialActionShown);
    overlay->Close();
    EXPECT_FALSE(game->isPaused());

    // A later saved game queues it again (a new stage record, the flag kept).
    state().m_tutorial->fromJson(Json::Value(Json::objectValue));
    show("TUTORIAL_STAGE_FIRST_ACTION");
    EXPECT_EQ(open<GamepadTutorialOverlay>(), nullptr);
    EXPECT_FALSE(game->isPaused());

    input().removeController(kPad);
    state().m_tutorial->fromJson(Json::Value(Json::objectValue));
    show("TUTORIAL_STAGE_FIRST_ACTION");
    InformationPopup* popup = open<InformationPopup>();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(game->isPaused());
    ASSERT_NE(popup->getDimmer(), nullptr);
    EXPECT_FALSE(popup->getDimmer()->closeOnClick);
    popup->Close();
    frames(1);
    EXPECT_FALSE(game->isPaused());
}

// Where to aim, in the words of the controls in use: a hint under the
// battle HUD's health bar that holds the level (paused, shaded, with its own
// close) until the player closes it.
TEST_F(LevelTutorialStagesTest, TheAimLessonHoldsTheLevelInTheWordsOfTheControls) {
    struct Case {
        const char* name;
        bool pad;
        const char* textKey;
    };
    ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
    ASSERT_FALSE(game->isPaused());
    for (const Case& c : {Case{"desktop", false, "TUTORIAL_INFO_AIM_MOUSE"}, Case{"pad", true, "TUTORIAL_INFO_AIM_PAD"}}) {
        SCOPED_TRACE(c.name);
        state().m_tutorial->fromJson(Json::Value(Json::objectValue));
        if (c.pad) input().addController(kPad, 1); else input().removeController(kPad);
        frames(1);
        // A target marked while a new objective still slides in: the lesson
        // keeps clear of where the objective comes to rest.
        HudInfoManager* info = level()->getUi()->getInfo();
        ASSERT_NE(info, nullptr);
        info->newObjective("", "Destroy the three raiders before they reach the station");
        EXPECT_TRUE(show("TUTORIAL_STAGE_AIM"));
        HudNotification* lesson = open<HudNotification>();
        ASSERT_NE(lesson, nullptr);
        EXPECT_TRUE(game->isPaused());
        EXPECT_TRUE(lesson->holdsScreen());
        ASSERT_NE(lesson->getDimmer(), nullptr);
        const std::string words = tb::g_tb_lng->GetString(tb::TBID(c.textKey));
        EXPECT_NE(words.find(c.pad ? "left stick" : "mouse"), std::string::npos) << words;
        EXPECT_TRUE(shows(lesson, words));
        frames(10);
        tb::TBWidget* bars = guiRoot()->GetWidgetByID(tb::TBID("progress_bar_health_layout"));
        ASSERT_NE(bars, nullptr);
        EXPECT_GE(lesson->GetRect().y, bars->GetRect().y + bars->GetRect().h) << "under the health bar";
        // The bracket the lesson speaks of stays in sight beside it.
        tb::TBWidget* aimArea = guiRoot()->GetWidgetByID(tb::TBID("hint_keep_clear"));
        ASSERT_NE(aimArea, nullptr);
        int x = 0;
        int y = 0;
        aimArea->ConvertToRoot(x, y);
        const tb::TBRect area(x, y, aimArea->GetRect().w, aimArea->GetRect().h);
        EXPECT_GT(area.w, 0);
        EXPECT_GT(area.h, 0);
        EXPECT_TRUE(lesson->GetRect().Clip(area).IsEmpty()) << "clear of the crosshair's area";
        frames(20);
        tb::TBWidget* objective = info->objectiveText();
        ASSERT_NE(objective, nullptr);
        ASSERT_TRUE(objective->GetVisibilityCombined());
        int ox = 0;
        int oy = 0;
        objective->ConvertToRoot(ox, oy);
        EXPECT_GE(ox, 0) << "the objective has come to rest on the screen";
        const tb::TBRect objectiveRect(ox, oy, objective->GetRect().w, objective->GetRect().h);
        EXPECT_TRUE(lesson->GetRect().Clip(objectiveRect).IsEmpty()) << "clear of the objective";
        lesson->Close();
        frames(1);
        EXPECT_FALSE(game->isPaused()) << "its closing resumes the game";
    }
}

TEST_F(LevelTutorialStagesTest, ThePadsRadarLessonPausesUnderItsOwnOverlay) {
    show("TUTORIAL_STAGE_GAMEPAD_RADAR");
    GamepadTutorialOverlay* overlay = open<GamepadTutorialOverlay>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(game->isPaused());
    EXPECT_TRUE(shows(overlay, tb::g_tb_lng->GetString(tb::TBID("GAMEPAD_TUTORIAL_RADAR_TEXT"))));
    EXPECT_FALSE(shows(overlay, tb::g_tb_lng->GetString(tb::TBID("GAMEPAD_TUTORIAL_TEXT"))));
    overlay->Close();
    EXPECT_FALSE(game->isPaused());
}

// Every lesson of a level holds the game until the player is done with it;
// the back key (Escape) and the pad's pause open the pause menu over it
// instead of doing nothing or waving it away. The pause closes again on
// the next press, the lesson is still there with the game paused, and the
// lesson's own end resumes the game.
TEST_F(LevelTutorialStagesTest, EscapeOrThePadsPauseOpenThePauseOverAnyLessonWhichStaysForAfterIt) {
    ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
    LevelUi* ui = level()->getUi();
    ASSERT_NE(ui, nullptr);
    struct Case {
        const char* name;
        const char* stage;
        bool pad;
        bool touch;
        bool byPausePress;  // the pad's pause rather than the back key
    };
    const Case cases[] = {
        {"speed, wheel", "TUTORIAL_STAGE_SPEED_CONTROL", false, false, false},
        {"speed, swipe", "TUTORIAL_STAGE_SPEED_CONTROL", false, true, false},
        {"first action", "TUTORIAL_STAGE_FIRST_ACTION", false, false, false},
        {"first action, pad", "TUTORIAL_STAGE_FIRST_ACTION", true, false, true},
        {"radar, pad", "TUTORIAL_STAGE_GAMEPAD_RADAR", true, false, true},
        {"radar, back key", "TUTORIAL_STAGE_GAMEPAD_RADAR", false, false, false},
        {"first mining", "TUTORIAL_STAGE_FIRST_MINING", false, false, false},
        {"aim", "TUTORIAL_STAGE_AIM", false, false, false},
        {"aim, pad", "TUTORIAL_STAGE_AIM", true, false, true},
    };
    LevelFrames level(*grelt::svc().world());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const grelt::Id aim("TUTORIAL_STAGE_AIM");
        state().m_tutorial->fromJson(Json::Value(Json::objectValue));
        // The lesson on aiming waits for its case: the battle's first target
        // would give it on its own.
        state().m_tutorial->markStageCompleted(aim);
        state().m_playerProgressState->gamepadTutorialActionShown = false;
        if (c.pad) input().addController(kPad, 1); else input().removeController(kPad);
        grelt::platform::setTouchScreenUsed(c.touch);
        frames(2);
        if (ui->isPauseMenuOpen()) {
            ui->getPauseMenu()->Die();  // the pad's coming opened it
            frames(2);
        }
        ASSERT_FALSE(game->isPaused());
        if (grelt::Id(c.stage) == aim) state().m_tutorial->fromJson(Json::Value(Json::objectValue));
        show(c.stage);
        tb::TBWidget* lesson = lessonUp();
        ASSERT_NE(lesson, nullptr);
        ASSERT_TRUE(game->isPaused());
        const int heldAt = level.count;
        frames(5);
        const auto press = [&] {
            if (c.byPausePress) {
                game->pauseButton();
            } else {
                game->onBackButton(true);
                game->onBackButton(false);
            }
        };
        press();
        EXPECT_TRUE(ui->isPauseMenuOpen());
        EXPECT_EQ(lessonUp(), lesson) << "the lesson is not put away";
        EXPECT_TRUE(game->isPaused());
        frames(8);
        press();
        frames(2);
        EXPECT_FALSE(ui->isPauseMenuOpen()) << "the next press closes the pause";
        EXPECT_EQ(lessonUp(), lesson);
        EXPECT_TRUE(game->isPaused()) << "the lesson still holds the game";
        frames(2);
        press();
        EXPECT_TRUE(ui->isPauseMenuOpen()) << "and the pause opens again over it";
        ui->getPauseMenu()->Die();
        frames(50);  // the lessons that wait a moment before taking a tap
        EXPECT_TRUE(game->isPaused());
        if (auto* window = dynamic_cast<tb::TBWindow*>(lesson)) {
            window->Close();
        } else {
            guiRoot()->InvokePointerDown(160, 90, 1, tb::TB_MODIFIER_NONE, true);
            guiRoot()->InvokePointerUp(160, 90, tb::TB_MODIFIER_NONE, true);
        }
        EXPECT_EQ(level.count, heldAt) << "no frame of the level under the lesson or the pause";
        frames(2);
        EXPECT_EQ(lessonUp(), nullptr);
        EXPECT_FALSE(game->isPaused()) << "the lesson's end resumes the game";
        EXPECT_GT(level.count, heldAt);
        press();
        EXPECT_TRUE(ui->isPauseMenuOpen()) << "over the level itself, as ever";
        ui->getPauseMenu()->Die();
        frames(2);
    }
}

// The level runs only while nothing holds it. A lesson put away while the
// pause menu is up (and the options window over the menu), or one that
// comes while the menu is up and is put away under it, lets go of its own
// hold only: no frame of the level runs until the menu is closed too.
TEST_F(LevelTutorialStagesTest, ALessonGoingUnderThePauseLeavesTheLevelHeldUntilThePauseCloses) {
    ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
    LevelUi* ui = level()->getUi();
    ASSERT_NE(ui, nullptr);
    enum class Order { PUT_AWAY_UNDER_THE_PAUSE, PUT_AWAY_UNDER_THE_OPTIONS, COMES_UNDER_THE_PAUSE };
    struct Lesson {
        const char* name;
        const char* stage;
        bool pad;
        // Brought by the level itself rather than as a stage.
        bool byTheLevel = false;
    };
    const Lesson lessons[] = {
        {"speed", "TUTORIAL_STAGE_SPEED_CONTROL", false},
        {"first action", "TUTORIAL_STAGE_FIRST_ACTION", false},
        {"first action, pad", "TUTORIAL_STAGE_FIRST_ACTION", true},
        {"radar", "TUTORIAL_STAGE_GAMEPAD_RADAR", true},
        {"first mining", "TUTORIAL_STAGE_FIRST_MINING", false},
        {"aim", "TUTORIAL_STAGE_AIM", false},
        // The pad's controls, shown once after the first battle.
        {"pad controls after the first battle", "", true, true},
    };
    const std::pair<Order, const char*> orders[] = {
        {Order::PUT_AWAY_UNDER_THE_PAUSE, "put away under the pause"},
        {Order::PUT_AWAY_UNDER_THE_OPTIONS, "put away under the options over the pause"},
        {Order::COMES_UNDER_THE_PAUSE, "comes and goes under the pause"},
    };
    LevelFrames frameCount(*grelt::svc().world());
    const auto click = [](tb::TBWidget* widget) {
        ASSERT_NE(widget, nullptr);
        tb::TBWidgetEvent ev(tb::EVENT_TYPE_CLICK);
        ev.target = widget;
        widget->InvokeEvent(ev);
    };
    for (const Lesson& lesson : lessons) {
        for (const auto& [order, how] : orders) {
            SCOPED_TRACE(std::string(lesson.name) + ", " + how);
            state().m_tutorial->fromJson(Json::Value(Json::objectValue));
            state().m_tutorial->markStageCompleted(grelt::Id("TUTORIAL_STAGE_AIM"));
            state().m_playerProgressState->gamepadTutorialActionShown = false;
            if (lesson.pad) input().addController(kPad, 1); else input().removeController(kPad);
            frames(2);
            if (ui->isPauseMenuOpen()) {
                ui->getPauseMenu()->Die();  // the pad's coming opened it
                frames(2);
            }
            ASSERT_FALSE(game->isPaused());
            if (order == Order::COMES_UNDER_THE_PAUSE) {
                ui->openPauseMenu();
                ASSERT_TRUE(ui->isPauseMenuOpen());
            }
            const int heldAt = frameCount.count;
            if (grelt::Id(lesson.stage) == grelt::Id("TUTORIAL_STAGE_AIM")) {
                state().m_tutorial->fromJson(Json::Value(Json::objectValue));
            }
            if (lesson.byTheLevel) {
                ASSERT_TRUE(level()->showPadLesson());
            } else {
                show(lesson.stage);
            }
            tb::TBWidget* up = lessonUp();
            ASSERT_NE(up, nullptr);
            if (order != Order::COMES_UNDER_THE_PAUSE) {
                frames(3);
                game->onBackButton(true);
                game->onBackButton(false);
                ASSERT_TRUE(ui->isPauseMenuOpen()) << "Escape pauses over the lesson";
            }
            tb::TBWidget* options = nullptr;
            if (order == Order::PUT_AWAY_UNDER_THE_OPTIONS) {
                click(ui->getPauseMenu()->GetWidgetByID(tb::TBID("btn_options")));
                frames(3);
                options = utils::topWindow(guiRoot());
                ASSERT_NE(options, nullptr);
                ASSERT_NE(options, ui->getPauseMenu()) << "the options window over the pause";
            }
            putAway(up);
            EXPECT_EQ(lessonUp(), nullptr) << "put away";
            frames(10);
            EXPECT_TRUE(game->isPaused()) << "the pause still holds the level";
            if (auto* window = dynamic_cast<tb::TBWindow*>(options)) {
                window->Close();
                frames(10);
                EXPECT_TRUE(ui->isPauseMenuOpen()) << "closing the options leaves the pause up";
                EXPECT_TRUE(game->isPaused());
            }
            EXPECT_EQ(frameCount.count, heldAt) << "no frame of the level ran under the pause";
            ui->getPauseMenu()->Die();
            frames(3);
            EXPECT_FALSE(game->isPaused());
            EXPECT_GT(frameCount.count, heldAt) << "the level runs once the pause is closed";
        }
    }
}

// Nothing else that holds the level lets the pause through: a question the
// level asks is answered first.
TEST_F(LevelTutorialStagesTest, APopupThatIsNoLessonStillKeepsThePauseShut) {
    ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
    LevelUi* ui = level()->getUi();
    ASSERT_NE(ui, nullptr);
    game->setPaused(true);
    InformationPopup* question = InformationPopup::createConfirmationWithKey(tb::TBID("YOU_SURE_RETRY_MISSION"));
    ASSERT_NE(question, nullptr);
    const tb::TBWidgetSafePointer held(question);
    frames(5);
    game->onBackButton(true);
    game->onBackButton(false);
    EXPECT_FALSE(ui->isPauseMenuOpen());
    EXPECT_TRUE(held.Get() == nullptr || held.Get()->GetIsDying()) << "the back key answers the question as before";
    game->setPaused(false);
}

} // namespace
} // namespace zorva::test
