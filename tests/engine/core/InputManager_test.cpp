#include "engine/core/InputManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tb/TBWidget.h"
#include "tb/TBWidgetEvent.h"
#include "tb/TBWidgetListener.h"

namespace grelt {
namespace {

struct SeenEvent {
    tb::EVENT_TYPE type;
    int slot;
    int count;
};

// Records every pointer and touch event the toolkit dispatches.
class EventLog : public tb::TBWidgetListener {
public:
    EventLog() { AddGlobalListener(this); }
    ~EventLog() override { RemoveGlobalListener(this); }
    bool OnWidgetInvokeEvent(tb::TBWidget*, const tb::TBWidgetEvent& ev) override {
        if (ev.IsPointerEvent() || ev.IsTouchEvent()) events.push_back({ev.type, ev.touch_id, ev.count});
        return false;
    }
    std::vector<SeenEvent> events;
};

class InputManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InputManager::takenSlots(), 0u) << "an earlier test left touch slots taken";
        root.SetRect(tb::TBRect(0, 0, 200, 200));
        input = std::make_unique<InputManager>();
        input->setGuiRootSource([this] { return &root; });
    }
    void TearDown() override {
        input.reset();
        EXPECT_EQ(InputManager::takenSlots(), 0u);
    }

    tb::TBWidget root;
    EventLog log;
    std::unique_ptr<InputManager> input;
};

TEST_F(InputManagerTest, FifteenTouchesReachTheRootWithTheirSlotsAndASixteenthIsIgnored) {
    for (int i = 0; i < 15; ++i) input->onTouch(100 + i, 10 + i, 20, InputManager::kTouchBegan);
    ASSERT_EQ(log.events.size(), 15u);
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log.events[i].slot, i);
        EXPECT_EQ(log.events[i].type, i == 0 ? tb::EVENT_TYPE_POINTER_DOWN : tb::EVENT_TYPE_TOUCH_DOWN);
        EXPECT_EQ(log.events[i].count, i == 0 ? 1 : 0);
        EXPECT_EQ(input->touches().at(100 + i).slot, i);
    }
    EXPECT_EQ(InputManager::takenSlots(), 0x7FFFu);

    // The sixteenth finger: not recorded, and its later phases are unknown too.
    for (int phase : {InputManager::kTouchBegan, InputManager::kTouchMoved, InputManager::kTouchEnded}) {
        input->onTouch(999, 50, 50, phase);
    }
    EXPECT_EQ(log.events.size(), 15u);
    EXPECT_EQ(input->touches().count(999), 0u);

    // Slot 7 lifts; moves of slot 3; then cancel of slot 9; each reaches the GUI with its slot.
    log.events.clear();
    input->onTouch(107, 1, 1, InputManager::kTouchEnded);
    input->onTouch(103, 5, 5, InputManager::kTouchMoved);
    input->onTouch(109, 5, 5, InputManager::kTouchCancelled);
    ASSERT_EQ(log.events.size(), 3u);
    EXPECT_EQ(log.events[0].type, tb::EVENT_TYPE_TOUCH_UP);
    EXPECT_EQ(log.events[0].slot, 7);
    EXPECT_EQ(log.events[1].type, tb::EVENT_TYPE_TOUCH_MOVE);
    EXPECT_EQ(log.events[1].slot, 3);
    EXPECT_EQ(log.events[2].type, tb::EVENT_TYPE_TOUCH_CANCEL);
    EXPECT_EQ(log.events[2].slot, 9);

    // The freed slots go to the next fingers, lowest first.
    input->onTouch(500, 0, 0, InputManager::kTouchBegan);
    input->onTouch(501, 0, 0, InputManager::kTouchBegan);
    EXPECT_EQ(input->touches().at(500).slot, 7);
    EXPECT_EQ(input->touches().at(501).slot, 9);
    for (auto id : {100, 101, 102, 103, 104, 105, 106, 108, 110, 111, 112, 113, 114, 500, 501})
        input->onTouch(id, 0, 0, InputManager::kTouchEnded);
    EXPECT_TRUE(input->touches().empty());
}

TEST_F(InputManagerTest, EmulatedMouseFollowsTheFirstFingerOnly) {
    input->onTouch(1, 30, 40, InputManager::kTouchBegan);
    input->onTouch(2, 90, 90, InputManager::kTouchBegan);
    std::int32_t x = 0, y = 0, dx = 0, dy = 0;
    input->getMousePosition(x, y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_TRUE(input->isMouseButtonPressed(0));
    EXPECT_TRUE(input->mouseButtonWasPressed(0));

    input->endFrame();
    EXPECT_TRUE(input->isMouseButtonPressed(0));
    EXPECT_FALSE(input->mouseButtonWasPressed(0)) << "only in the frame the finger went down";
    input->getMouseDelta(dx, dy);
    EXPECT_EQ(dx, 0);

    input->onTouch(2, 10, 10, InputManager::kTouchMoved);  // second finger: GUI only
    input->getMousePosition(x, y);
    EXPECT_EQ(x, 30);
    input->onTouch(1, 35, 30, InputManager::kTouchMoved);
    input->getMousePosition(x, y);
    input->getMouseDelta(dx, dy);
    EXPECT_EQ(x, 35);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(dy, -10);

    input->endFrame();
    input->onTouch(1, 36, 30, InputManager::kTouchEnded);
    EXPECT_FALSE(input->isMouseButtonPressed(0));
    EXPECT_TRUE(input->mouseButtonWasReleased(0));
    input->onTouch(3, 0, 0, InputManager::kTouchBegan);
    EXPECT_EQ(input->touches().at(3).slot, 0) << "the next new finger takes slot 0 again";
    EXPECT_EQ(input->touches().at(2).slot, 1);
    EXPECT_TRUE(input->isMouseButtonPressed(0));
    input->onTouch(2, 0, 0, InputManager::kTouchEnded);
    input->onTouch(3, 0, 0, InputManager::kTouchEnded);
}

TEST_F(InputManagerTest, RepeatedBeganAndUnknownPhasesChangeNothing) {
    input->onTouch(1, 30, 40, InputManager::kTouchBegan);
    input->onTouch(1, 70, 70, InputManager::kTouchBegan);
    input->onTouch(1, 70, 70, 4);
    input->onTouch(1, 70, 70, -1);
    EXPECT_EQ(log.events.size(), 1u);
    EXPECT_EQ(input->touches().at(1).x, 30);
    EXPECT_EQ(InputManager::takenSlots(), 1u);
    input->onTouch(1, 0, 0, InputManager::kTouchEnded);
}

TEST_F(InputManagerTest, DisabledInputTracksTouchesWithoutReachingTheGuiOrTheMouse) {
    input->setEnabled(false);
    input->onTouch(1, 30, 40, InputManager::kTouchBegan);
    input->onTouch(1, 35, 45, InputManager::kTouchMoved);
    EXPECT_TRUE(log.events.empty());
    EXPECT_FALSE(input->isMouseButtonPressed(0));
    EXPECT_EQ(input->touches().at(1).slot, 0);
    EXPECT_EQ(input->touches().at(1).x, 35);

    // Enabled again before the finger lifts: the release is handled as
    // usual (the GUI, which never saw the press, has nothing captured).
    input->setEnabled(true);
    input->endFrame();
    input->onTouch(1, 36, 46, InputManager::kTouchEnded);
    EXPECT_EQ(input->getMousePositionX(), 36);
    EXPECT_FALSE(input->isMouseButtonPressed(0));
    EXPECT_FALSE(input->mouseButtonWasReleased(0)) << "the press was never seen";
    EXPECT_TRUE(input->touches().empty());
    EXPECT_EQ(InputManager::takenSlots(), 0u);
}

TEST_F(InputManagerTest, TheEnterKeyClicksTheFocusedButtonUnlessInputIsOff) {
    struct Clickable : tb::TBWidget {
        Clickable() {
            SetIsFocusable(true);
            SetClickByKey(true);
        }
        bool OnEvent(const tb::TBWidgetEvent& ev) override {
            if (ev.type == tb::EVENT_TYPE_CLICK) ++clicks;
            return ev.type == tb::EVENT_TYPE_CLICK;
        }
        int clicks = 0;
    };
    auto* button = new Clickable;
    root.AddChild(button);
    ASSERT_TRUE(button->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN));
    input->setEnabled(false);
    EXPECT_FALSE(input->onGuiKey(tb::TB_KEY_ENTER, true));
    EXPECT_EQ(button->clicks, 0);
    input->setEnabled(true);
    EXPECT_TRUE(input->onGuiKey(tb::TB_KEY_ENTER, true));
    input->onGuiKey(tb::TB_KEY_ENTER, false);
    EXPECT_EQ(button->clicks, 1);
}

TEST_F(InputManagerTest, DisablingResetsPointerAndKeys) {
    input->onTouch(1, 30, 40, InputManager::kTouchBegan);
    input->setKeyState(5, InputManager::kPressed);
    input->setEnabled(false);
    std::int32_t x = -1, y = -1;
    input->getMousePosition(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_FALSE(input->isMouseButtonPressed(0));
    EXPECT_FALSE(input->isKeyPressed(5));
    input->onTouch(1, 0, 0, InputManager::kTouchEnded);
}

TEST_F(InputManagerTest, KeyStatesPressedZeroReleasedOne) {
    EXPECT_EQ(InputManager::kPressed, 0);
    EXPECT_EQ(InputManager::kReleased, 1);
    input->setKeyState(80, InputManager::kPressed);
    EXPECT_TRUE(input->isKeyPressed(80));
    EXPECT_FALSE(input->keyWasReleased(80));
    input->endFrame();
    input->setKeyState(80, InputManager::kReleased);
    EXPECT_FALSE(input->isKeyPressed(80));
    EXPECT_TRUE(input->keyWasReleased(80));
    input->endFrame();
    EXPECT_FALSE(input->keyWasReleased(80)) << "only in the frame it went up";

    // Codes and buttons outside the arrays read as released and are not stored.
    for (int bad : {-1, 81, 1000}) {
        input->setKeyState(bad, InputManager::kPressed);
        EXPECT_FALSE(input->isKeyPressed(bad));
        EXPECT_FALSE(input->keyWasReleased(bad));
        EXPECT_FALSE(input->isMouseButtonPressed(bad));
        EXPECT_FALSE(input->mouseButtonWasPressed(bad));
    }
}

// A press and release that both come between two frames (a quick click on
// a desktop, a tap shorter than a frame) is seen by the frame that follows
// as one press and one release, for the touch's button, the mouse's other
// buttons and the keys alike; the next frame sees neither.
TEST_F(InputManagerTest, APressAndReleaseBetweenTwoFramesIsOneClick) {
    struct Case {
        const char* name;
        std::function<void(InputManager&, bool down)> press;
        std::function<bool(const InputManager&)> wentDown;  // null: no such query
        std::function<bool(const InputManager&)> wentUp;
        std::function<bool(const InputManager&)> held;
    };
    const std::vector<Case> cases = {
        {"first touch",
         [](InputManager& in, bool down) {
             in.onTouch(7, 10, 10, down ? InputManager::kTouchBegan : InputManager::kTouchEnded);
         },
         [](const InputManager& in) { return in.mouseButtonWasPressed(0); },
         [](const InputManager& in) { return in.mouseButtonWasReleased(0); },
         [](const InputManager& in) { return in.isMouseButtonPressed(0); }},
        {"right button",
         [](InputManager& in, bool down) {
             in.setMouseButtonState(1, down ? InputManager::kPressed : InputManager::kReleased);
         },
         [](const InputManager& in) { return in.mouseButtonWasPressed(1); },
         [](const InputManager& in) { return in.mouseButtonWasReleased(1); },
         [](const InputManager& in) { return in.isMouseButtonPressed(1); }},
        {"key",
         [](InputManager& in, bool down) {
             in.setKeyState(26, down ? InputManager::kPressed : InputManager::kReleased);
         },
         nullptr, [](const InputManager& in) { return in.keyWasReleased(26); },
         [](const InputManager& in) { return in.isKeyPressed(26); }},
    };
    for (const Case& c : cases) {
        c.press(*input, true);
        c.press(*input, false);
        EXPECT_FALSE(c.held(*input)) << c.name;
        if (c.wentDown) {
            EXPECT_TRUE(c.wentDown(*input)) << c.name;
        }
        EXPECT_TRUE(c.wentUp(*input)) << c.name << ": the release of this frame's quick click";
        input->endFrame();
        if (c.wentDown) {
            EXPECT_FALSE(c.wentDown(*input)) << c.name;
        }
        EXPECT_FALSE(c.wentUp(*input)) << c.name << ": one click, not two";

        // Released and pressed again between two frames: the button is
        // held, and the frame still sees the release of the first press.
        c.press(*input, true);
        input->endFrame();
        c.press(*input, false);
        c.press(*input, true);
        EXPECT_TRUE(c.held(*input)) << c.name;
        EXPECT_TRUE(c.wentUp(*input)) << c.name;
        if (c.wentDown) {
            EXPECT_TRUE(c.wentDown(*input)) << c.name;
        }
        // A second report of a state already held is no new edge.
        input->endFrame();
        c.press(*input, true);
        if (c.wentDown) {
            EXPECT_FALSE(c.wentDown(*input)) << c.name;
        }
        c.press(*input, false);
        input->endFrame();
        c.press(*input, false);
        EXPECT_FALSE(c.wentUp(*input)) << c.name;
    }
    // Turning input off forgets the edges of the frame.
    input->setMouseButtonState(2, InputManager::kPressed);
    input->setMouseButtonState(2, InputManager::kReleased);
    input->setEnabled(false);
    EXPECT_FALSE(input->mouseButtonWasReleased(2));
    EXPECT_FALSE(input->mouseButtonWasPressed(2));
}

// A widget of the GUI that closes (dies) on one kind of event.
class ClosesOn : public tb::TBWidget {
public:
    explicit ClosesOn(tb::EVENT_TYPE type) : m_type(type) {}
    bool OnEvent(const tb::TBWidgetEvent& ev) override {
        if (ev.type != m_type) return false;
        Die();
        return true;
    }

private:
    tb::EVENT_TYPE m_type;
};

// A press of the first touch that closed what it landed on (on its click,
// or on the press itself) was the GUI's: neither its press nor its release
// is the game's, whether they came in one frame or two, so a quick click
// that closes a window taps nothing beneath it. One that closes nothing is
// the game's as before; the button's state follows the finger either way.
TEST_F(InputManagerTest, APressThatClosesWhatItLandedOnIsTheGuisAlone) {
    struct Case {
        const char* name;
        tb::EVENT_TYPE closesOn;
        bool oneFrame;  // pressed and released before one frame
        bool closes;
    };
    const Case cases[] = {
        {"closed by its click, in one frame", tb::EVENT_TYPE_CLICK, true, true},
        {"closed by its click, released a frame later", tb::EVENT_TYPE_CLICK, false, true},
        {"closed by the press", tb::EVENT_TYPE_POINTER_DOWN, true, true},
        {"closing nothing, in one frame", tb::EVENT_TYPE_KEY_DOWN, true, false},
        {"closing nothing, released a frame later", tb::EVENT_TYPE_KEY_DOWN, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* window = new ClosesOn(c.closesOn);
        window->SetRect(tb::TBRect(20, 20, 100, 100));
        root.AddChild(window);
        const tb::TBWidgetSafePointer alive(window);
        input->onTouch(7, 50, 50, InputManager::kTouchBegan);
        EXPECT_TRUE(input->isMouseButtonPressed(0));
        if (!c.oneFrame) {
            // Pressed on a window still open: the game sees the press, as
            // it always has (a screen under a window reads none while one is
            // up).
            EXPECT_TRUE(input->mouseButtonWasPressed(0));
            input->endFrame();
        }
        input->onTouch(7, 50, 50, InputManager::kTouchEnded);
        EXPECT_FALSE(input->isMouseButtonPressed(0));
        EXPECT_EQ(alive.Get() == nullptr, c.closes);
        EXPECT_EQ(input->mouseButtonWasPressed(0), c.oneFrame && !c.closes);
        EXPECT_EQ(input->mouseButtonWasReleased(0), !c.closes);
        input->endFrame();
        if (tb::TBWidget* left = alive.Get()) {
            root.RemoveChild(left);
            delete left;
        }
        // The next press, on nothing of the GUI, is the game's again.
        input->onTouch(7, 150, 150, InputManager::kTouchBegan);
        input->onTouch(7, 150, 150, InputManager::kTouchEnded);
        EXPECT_TRUE(input->mouseButtonWasPressed(0));
        EXPECT_TRUE(input->mouseButtonWasReleased(0));
        input->endFrame();
    }
}

class ListenerProbe : public MFiControllerListener {
public:
    explicit ListenerProbe(InputManager& in) : input(in) {}
    void onControllerConnected() override { calls.push_back("connected:" + std::to_string(input.getControllersCount(1))); }
    void onControllerDisconnected() override {
        calls.push_back("disconnected:" + std::to_string(input.getControllersCount(1)));
    }
    void onButtonA(bool) override {}
    void onButtonX(bool) override {}
    void onButtonY(bool) override {}
    void onButtonB(bool) override {}
    void onPauseButton() override {}
    void onDpadLeft(bool) override {}
    void onDpadRight(bool) override {}
    void onDpadUp(bool) override {}
    void onDpadDown(bool) override {}
    void onLeftShoulder(bool, float) override {}
    void onRightShoulder(bool, float) override {}
    void onLeftTrigger(bool, float) override {}
    void onRightTrigger(bool, float) override {}
    void onLeftThumbstick(float, float) override {}
    void onRightThumbstick(float, float) override {}
    InputManager& input;
    std::vector<std::string> calls;
};

TEST_F(InputManagerTest, ControllersReachTheListenerAfterTheRegistryChanged) {
    ListenerProbe probe(*input);
    // Without a listener the registry is still kept.
    input->controllerConnected(0x1000, 0);
    EXPECT_TRUE(input->hasControllers());
    EXPECT_TRUE(probe.calls.empty());

    input->setControllerListener(&probe);
    input->controllerConnected(0x2000, 1);
    input->controllerConnected(0xAB00002000ull, 1);  // same low 32 bits: the same entry
    EXPECT_EQ(input->getControllersCount(1), 1);
    EXPECT_EQ(input->getControllersCount(0), 1);
    input->controllerDisconnected(0x2000);
    input->controllerDisconnected(0x1000);
    EXPECT_FALSE(input->hasControllers());
    EXPECT_EQ((std::vector<std::string>{"connected:1", "connected:1", "disconnected:0", "disconnected:0"}),
              probe.calls);

    input->setControllerListener(nullptr);
    input->controllerConnected(0x3000, 1);
    EXPECT_EQ(probe.calls.size(), 4u);
    EXPECT_EQ(input->getControllersCount(1), 1);
}

TEST_F(InputManagerTest, AManagerDestroyedWithFingersDownGivesTheirSlotsBack) {
    input->onTouch(1, 0, 0, InputManager::kTouchBegan);
    input->onTouch(2, 0, 0, InputManager::kTouchBegan);
    EXPECT_EQ(InputManager::takenSlots(), 3u);
    input.reset();
    EXPECT_EQ(InputManager::takenSlots(), 0u);
    InputManager next;
    next.onTouch(7, 0, 0, InputManager::kTouchBegan);
    EXPECT_EQ(next.touches().at(7).slot, 0);
    next.onTouch(7, 0, 0, InputManager::kTouchEnded);
}

// Records where wheel turns land in the GUI and how far they went.
class WheelProbe : public tb::TBWidget {
public:
    bool OnEvent(const tb::TBWidgetEvent& ev) override {
        if (ev.type != tb::EVENT_TYPE_WHEEL) return false;
        turns.push_back(ev.delta_y);
        return true;
    }
    std::vector<int> turns;  // notches, in the toolkit's direction
};

// The wheel turns the GUI under the pointer in whole notches, the fractions
// of a smooth wheel adding up, and away from the user is up the list; the
// game still reads the plain amount. Nothing while input is off.
TEST_F(InputManagerTest, TheWheelReachesTheGuiUnderThePointerInWholeNotches) {
    auto* lower = new WheelProbe;
    lower->SetRect(tb::TBRect(0, 100, 200, 100));
    root.AddChild(lower);
    auto* upper = new WheelProbe;
    upper->SetRect(tb::TBRect(0, 0, 200, 100));
    root.AddChild(upper);

    input->onMouseMove(50, 150);
    input->addMouseWheelDelta(-2.0f);
    EXPECT_FLOAT_EQ(input->getMouseWheelDelta(), -2.0f);
    ASSERT_EQ(lower->turns.size(), 1u);
    EXPECT_EQ(lower->turns[0], 2) << "towards the user: on down the list";
    EXPECT_TRUE(upper->turns.empty());

    input->onMouseMove(50, 20);
    input->addMouseWheelDelta(0.5f);
    EXPECT_TRUE(upper->turns.empty()) << "half a notch is not yet one";
    input->addMouseWheelDelta(0.75f);
    ASSERT_EQ(upper->turns.size(), 1u);
    EXPECT_EQ(upper->turns[0], -1);

    input->setEnabled(false);
    input->addMouseWheelDelta(3.0f);
    input->setEnabled(true);
    input->onMouseMove(50, 20);
    input->addMouseWheelDelta(0.75f);
    EXPECT_EQ(upper->turns.size(), 1u) << "the quarter left over went with the input";
    EXPECT_EQ(lower->turns.size(), 1u);
}

TEST_F(InputManagerTest, NoGuiRootStillMovesTheMouse) {
    input->setGuiRootSource({});
    input->onTouch(1, 12, 13, InputManager::kTouchBegan);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(input->getMousePositionX(), 12);
    input->onTouch(1, 12, 13, InputManager::kTouchEnded);
}

}  // namespace
}  // namespace grelt
