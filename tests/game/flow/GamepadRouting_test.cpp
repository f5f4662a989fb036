/*
 * Feeds pad, back and pause reports to a running GameController and compares what comes out: calls
 * on the pad receiver, key events in the GUI, events on the bus and pause requests to the scene.
 * SetUp lets the first scene switch finish before it attaches the recorders, and TearDown detaches
 * them before the controller goes. The reports take effect within the call, so the recorded lists
 * can be compared without running a frame. Tests that change scenes call settle() first.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/InputManager.h"
#include "game/app/Events.h"
#include "game/app/GlobalIds.h"
#include "game/flow/GameController.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/GamepadListener.h"
#include "game/scenes/SceneRegistry.h"
#include "game/ui/common/ReviewPromptPopup.h"
#include "game/ui/common/UiHelpers.h"
#include "tb/TBButton.h"
#include "tb/TBWidgetEvent.h"
#include "tb/TBWidgetSafePointer.h"
#include "tb/TBWindow.h"
#include "tb/TBWidgetListener.h"
#include "tests/game/flow/GameFlowFixture.h"

namespace zorva::test {
namespace {

// Everything the pad receiver hears, as text.
struct PadRecorder : GamepadListener {
    std::vector<std::string> heard;
    void add(const std::string& what) { heard.push_back(what); }
    // Hundredths as a whole number, cut toward zero, so that expected texts stay short: 0.25
    // becomes "25" and -0.5 becomes "-50".
    static std::string f(float v) { return std::to_string(static_cast<int>(v * 100)); }
    void onButtonA(bool p) override { add(std::string("A ") + (p ? "down" : "up")); }
    void onButtonX(bool p) override { add(std::string("X ") + (p ? "down" : "up")); }
    void onButtonB(bool p) override { add(std::string("B ") + (p ? "down" : "up")); }
    // The bool is promoted to int, so a press at half way reads "LS 1 50" and a release at zero
    // "LS 0 0".
    void onLeftShoulder(bool p, float v) override { add("LS " + std::to_string(p) + " " + f(v)); }
    void onRightShoulder(bool p, float v) override { add("RS " + std::to_string(p) + " " + f(v)); }
    void onLeftTrigger(bool p, float v) override { add("LT " + std::to_string(p) + " " + f(v)); }
    void onRightTrigger(bool p, float v) override { add("RT " + std::to_string(p) + " " + f(v)); }
    void onLeftStick(float x, float y) override { add("L " + f(x) + " " + f(y)); }
    void onRightStick(float x, float y) override { add("R " + f(x) + " " + f(y)); }
};

// Every key event the GUI gets, as text.
struct GuiKeyRecorder : tb::TBWidgetListener {
    std::vector<std::string> keys;
    // A global listener hears events for whichever widget they are sent to, so the tests need not
    // know where the focus is. The destructor has to take it off again, since the toolkit keeps
    // the pointer.
    GuiKeyRecorder() { AddGlobalListener(this); }
    ~GuiKeyRecorder() override { RemoveGlobalListener(this); }
    // Returning false leaves the event unhandled, so it travels on to the widget and recording
    // does not change the outcome.
    bool OnWidgetInvokeEvent(tb::TBWidget*, const tb::TBWidgetEvent& ev) override {
        if (ev.type != tb::EVENT_TYPE_KEY_DOWN && ev.type != tb::EVENT_TYPE_KEY_UP) return false;
        std::string name;
        switch (ev.special_key) {
        case tb::TB_KEY_ENTER: name = "Enter"; break;
        case tb::TB_KEY_ESC: name = "Esc"; break;
        case tb::TB_KEY_LEFT: name = "Left"; break;
        case tb::TB_KEY_RIGHT: name = "Right"; break;
        // Other keys are named by their character, which is how the d-pad's keys come out as "a",
        // "d", "w" and "s".
        default: name = std::string(1, static_cast<char>(ev.key));
        }
        keys.push_back(name + (ev.type == tb::EVENT_TYPE_KEY_DOWN ? " down" : " up"));
        return false;
    }
};

class GamepadRoutingTest : public GameFlowTest {
protected:
    void SetUp() override {
        GameFlowTest::SetUp();
        startGame();
        // The first scene has to be in place before the receiver is set and the tests begin.
        settle();
        game->setGamepadListener(&pad);
        events = game->getEventBus()->subscribe<events::SimpleEvent>(
            [this](const events::SimpleEvent& e) { published.push_back(e.id); });
    }
    void TearDown() override {
        // The subscription and the receiver are let go while the controller still exists; the base
        // TearDown destroys it.
        events.unsubscribe();
        game->setGamepadListener(nullptr);
        GameFlowTest::TearDown();
    }
    // Back pressed and let go: the pad's B, or Escape on the keyboard.
    void pressBack(bool pad) {
        if (pad) {
            game->onButtonB(true);
            game->onButtonB(false);
        } else {
            game->onBackButton(true);
            game->onBackButton(false);
        }
    }
    // The main menu and the hangar, as the controller knows them, become
    // scenes that count the pause requests they get.
    void recordPauses() {
        // A scene that loads nothing and leaves the other requests unanswered, so the count is its
        // one visible effect. It writes through a reference to the fixture's counter, which
        // outlives it.
        struct Recording final : GameScene {
            Recording(grelt::Id id, int& pauses) : GameScene(id), m_pauses(pauses) {}
            void loadResources() override {}
            void onResourcesLoaded() override {}
            void onDestroy() override {}
            void onPauseRequested() override { ++m_pauses; }
            int& m_pauses;
        };
        // The registered description is copied and put back under the same id with no packages and
        // a new maker. A scene that already exists is not touched, so a test has to go to the
        // scene after this call to get the recording one.
        for (const grelt::Id id : {MAIN_MENU, HANGAR}) {
            SceneDescription description = *root->scenes().find(id);
            description.packages.clear();
            description.make = [this, id](const std::shared_ptr<SceneCreationParams>&) {
                return std::make_unique<Recording>(id, pauses);
            };
            root->scenes().add(description);
        }
    }

    // Shared by both recording scenes, so a test that visits both resets it in between.
    int pauses = 0;
    PadRecorder pad;
    GuiKeyRecorder gui;
    std::vector<int> published;
    EventBus::Subscription events;
};

TEST_F(GamepadRoutingTest, EachReportReachesTheGuiAsKeysAndTheReceiver) {
    struct Case {
        const char* name;
        std::function<void(GameController&)> report;
        std::vector<std::string> receiver;
        std::vector<std::string> keys;
    };
    // Each row holds the calls, then what the receiver and the GUI should have heard. For the
    // d-pad's left, the press gives x = -1, read as "L -100 0" with "a down", and the release
    // gives "L 0 0" with "a up".
    const std::vector<Case> cases = {
        {"dpad left", [](GameController& g) { g.onDpadLeft(true); g.onDpadLeft(false); },
         {"L -100 0", "L 0 0"}, {"a down", "a up"}},
        {"dpad right", [](GameController& g) { g.onDpadRight(true); }, {"L 100 0"}, {"d down"}},
        {"dpad up", [](GameController& g) { g.onDpadUp(true); }, {"L 0 100"}, {"w down"}},
        {"dpad down", [](GameController& g) { g.onDpadDown(false); }, {"L 0 0"}, {"s up"}},
        {"a", [](GameController& g) { g.onButtonA(true); }, {"A down"}, {"Enter down"}},
        {"b", [](GameController& g) { g.onButtonB(false); }, {"B up"}, {"Esc up"}},
        {"x", [](GameController& g) { g.onButtonX(true); }, {"X down"}, {}},
        {"y", [](GameController& g) { g.onButtonY(true); }, {}, {}},
        {"shoulders and triggers",
         [](GameController& g) {
             g.onLeftShoulder(true, 0.5f);
             g.onRightShoulder(false, 0.0f);
             g.onLeftTrigger(true, 0.25f);
             g.onRightTrigger(true, 1.0f);
         },
         {"LS 1 50", "RS 0 0", "LT 1 25", "RT 1 100"}, {}},
        {"left stick", [](GameController& g) { g.onLeftThumbstick(0.5f, -0.5f); }, {"L 50 -50"}, {}},
        // Every report off centre is one more key press.
        {"right stick", [](GameController& g) {
             g.onRightThumbstick(-0.5f, 0.0f);
             g.onRightThumbstick(-0.6f, 0.1f);
             // Straight up has no sideways part and adds no key, though the receiver still hears
             // it. The four reports thus give two Left pairs and one Right pair.
             g.onRightThumbstick(0.0f, 0.9f);
             g.onRightThumbstick(0.3f, 0.0f);
         },
         {"R -50 0", "R -60 10", "R 0 90", "R 30 0"}, {"Left down", "Left up", "Left down", "Left up", "Right down", "Right up"}},
    };
    for (const Case& c : cases) {
        // Emptied for each row, so that a row is compared with its own reports alone.
        pad.heard.clear();
        gui.keys.clear();
        c.report(*game);
        EXPECT_EQ(pad.heard, c.receiver) << c.name;
        EXPECT_EQ(gui.keys, c.keys) << c.name;
    }
    // None of the reports in the table publishes a simple event.
    EXPECT_TRUE(published.empty());
}

TEST_F(GamepadRoutingTest, WithoutAReceiverAAndBStillReachTheGui) {
    game->setGamepadListener(nullptr);
    game->onButtonA(true);
    game->onButtonB(true);
    EXPECT_EQ(gui.keys, (std::vector<std::string>{"Enter down", "Esc down"}));
    EXPECT_TRUE(pad.heard.empty());
}

TEST_F(GamepadRoutingTest, DisabledInputLetsNothingThrough) {
    input().setEnabled(false);
    game->onButtonA(true);
    game->onDpadLeft(true);
    game->onRightThumbstick(-1.0f, 0.0f);
    // The pause button still returns true with input disabled, yet sends no Escape and publishes
    // nothing.
    EXPECT_TRUE(game->pauseButton());
    input().setEnabled(true);
    EXPECT_TRUE(pad.heard.empty());
    EXPECT_TRUE(gui.keys.empty());
    EXPECT_TRUE(published.empty());
}

TEST_F(GamepadRoutingTest, PauseAsksTheSceneEverywhereButOnTheActiveMainMenu) {
    ASSERT_EQ(game->getScene()->getId(), MAIN_MENU);
    recordPauses();
    // The menu on screen was made before recordPauses(), so it is entered again to have the
    // counting one in its place.
    game->gotoScene(MAIN_MENU, nullptr);
    settle();
    gui.keys.clear();
    game->pauseButton();
    EXPECT_EQ(gui.keys, (std::vector<std::string>{"Esc down", "Esc up"}));
    EXPECT_EQ(pauses, 0);

    // The main menu still loading: the pause is the game's, Escape pressed
    // and let go whatever answers it.
    game->gotoScene(MAIN_MENU, nullptr);
    // settle() would run until the switch has ended, so plain frames are stepped here instead.
    frame();
    frame();
    gui.keys.clear();
    EXPECT_TRUE(game->pauseButton());
    EXPECT_EQ(gui.keys, (std::vector<std::string>{"Esc down", "Esc up"}));
    settle();
    // The pause during loading may or may not have been counted, so the hangar's check starts from
    // zero.
    pauses = 0;
    game->gotoScene(HANGAR, nullptr);
    settle();
    EXPECT_TRUE(game->pauseButton());
    EXPECT_EQ(pauses, 1);
}

TEST_F(GamepadRoutingTest, ConnectionsAreAnnouncedAndAPadJoiningMidSceneReachesTheReceiver) {
    input().controllerConnected(1, 1);
    input().controllerConnected(2, 1);
    input().controllerConnected(3, 0);  // not a gamepad, but gamepads are present
    input().controllerDisconnected(1);
    input().controllerDisconnected(3);
    // Five calls have given three events. Disconnecting 1 does not publish 29 because 2 is still
    // there; 29 comes once 2 has gone as well.
    EXPECT_EQ(published, (std::vector<int>{28, 28, 28}));
    input().controllerDisconnected(2);
    EXPECT_EQ(published, (std::vector<int>{28, 28, 28, 29}));

    // The receiver set in SetUp is not set again: it hears the new pad although the earlier ones
    // have gone.
    input().controllerConnected(4, 1);
    game->onButtonX(true);
    EXPECT_EQ(pad.heard, std::vector<std::string>{"X down"});
}

TEST_F(GamepadRoutingTest, TheBackButtonIsEscapeAndItsReleaseAsksTheSceneToPause) {
    recordPauses();
    game->gotoScene(HANGAR, nullptr);
    settle();
    gui.keys.clear();
    // Press and release are sent apart, unlike in pressBack(), so the count can be read between
    // them.
    game->onBackButton(true);
    EXPECT_EQ(pauses, 0) << "not on the press";
    game->onBackButton(false);
    EXPECT_EQ(gui.keys, (std::vector<std::string>{"Esc down", "Esc up"}));
    EXPECT_EQ(pauses, 1);
}

// Back, from the keyboard or the pad, closes the window on top even when
// the focus was left on a button of the window under it.
TEST_F(GamepadRoutingTest, BackClosesTheWindowOnTopWhereverTheFocusWasLeft) {
    recordPauses();
    game->gotoScene(HANGAR, nullptr);
    settle();
    tb::TBWidget* gui = grelt::svc().guiManager().getRoot();
    for (const bool pad : {false, true}) {
        // The GUI tree owns the widgets once they are added. The window added last lies on top.
        auto* under = new tb::TBWindow;
        auto* button = new tb::TBButton;
        under->AddChild(button);
        gui->AddChild(under);
        auto* top = new tb::TBWindow;
        gui->AddChild(top);
        button->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
        // Without the focus on the lower window's button the test would prove nothing, so this is
        // checked first.
        ASSERT_EQ(tb::TBWidget::focused_widget, button);
        // A safe pointer turns null when its widget is deleted, so it can still be asked after the
        // press. The plain pointer to the top window might then be dangling.
        const tb::TBWidgetSafePointer closed(top);
        const tb::TBWidgetSafePointer kept(under);
        pressBack(pad);
        // A closed window may be deleted already or still be dying, and both count as closed.
        EXPECT_TRUE(closed.Get() == nullptr || closed.Get()->GetIsDying()) << (pad ? "the pad's B" : "Escape");
        ASSERT_NE(kept.Get(), nullptr);
        EXPECT_FALSE(under->GetIsDying()) << (pad ? "the pad's B" : "Escape");
        // The lower window is removed by hand so that the pad's round does not start with it in
        // the tree.
        under->Die();
        settle();
    }
}

// Back on the rate-the-game prompt over the hangar answers the prompt
// ("later", as backing out of a question does), whatever the focus was left
// on, and goes no further: the hangar does not ask whether to leave it.
TEST_F(GamepadRoutingTest, BackOnTheRateTheGamePromptAnswersItAndAsksNothingElse) {
    // The real hangar is used, without recordPauses(), so a Back that got past the prompt could
    // bring up its question.
    game->gotoScene(HANGAR, nullptr);
    settle();
    tb::TBWidget* gui = grelt::svc().guiManager().getRoot();
    // No window may be open beforehand, or the same check after the press would say nothing about
    // the prompt.
    ASSERT_EQ(utils::topWindow(gui), nullptr);
    for (const bool pad : {false, true}) {
        auto* prompt = new ReviewPromptPopup(game->getShownWorld());
        settle();
        const tb::TBWidgetSafePointer held(prompt);
        pressBack(pad);
        // The null test comes first, so the cast is reached only while the prompt still exists.
        EXPECT_TRUE(held.Get() == nullptr || static_cast<ReviewPromptPopup*>(held.Get())->isClosing())
            << (pad ? "the pad's B" : "Escape");
        // settle() returns at once unless a scene switch is running. Had the press started one, it
        // would end here and the scene check below would show it.
        settle();
        EXPECT_EQ(utils::topWindow(gui), nullptr) << (pad ? "the pad's B" : "Escape") << ": no question of leaving";
        EXPECT_EQ(game->getShownScene(), HANGAR);
        // A prompt that is still closing is ended now, so the second round begins without it.
        if (tb::TBWidget* fading = held.Get()) fading->Die();
        settle();
    }
}

} // namespace
} // namespace zorva::test
