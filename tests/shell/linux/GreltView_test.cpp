/*
 * Checks how a GreltView turns os::Event values into engine input: touches and the mouse scaled
 * from points to pixels, keys translated to engine codes, and pad events turned into listener
 * calls. The fixture joins a view at scale 3 to an InputManager and a trace; each test pushes
 * events in and reads the result from the manager's state, the trace lines or a ListenerLog.
 * Pressed, released and delta queries are relative to a frame, which endFrame() closes. Touch
 * slots are shared by all InputManagers, so tests that begin touches also end them.
 */
#include "shell/linux/GreltView.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/controller/AppDelegate.h"
#include "engine/core/InputManager.h"
#include "engine/platform/Platform.h"
#include "shell/linux/KeyMap.h"

namespace shell {
namespace {

using grelt::InputManager;

// Writes every listener call as one line, values to two decimals.
class ListenerLog final : public grelt::MFiControllerListener {
public:
    std::vector<std::string> calls;

    void onControllerConnected() override { calls.push_back("connected"); }
    void onControllerDisconnected() override { calls.push_back("disconnected"); }
    void onButtonA(bool p) override { add("A", p); }
    void onButtonX(bool p) override { add("X", p); }
    void onButtonY(bool p) override { add("Y", p); }
    void onButtonB(bool p) override { add("B", p); }
    // This operation carries no pressed state, so the log shows one bare line for each call.
    void onPauseButton() override { calls.push_back("pause"); }
    void onDpadLeft(bool p) override { add("dpad left", p); }
    void onDpadRight(bool p) override { add("dpad right", p); }
    void onDpadUp(bool p) override { add("dpad up", p); }
    void onDpadDown(bool p) override { add("dpad down", p); }
    void onLeftShoulder(bool p, float v) override { add("left shoulder", p, v); }
    void onRightShoulder(bool p, float v) override { add("right shoulder", p, v); }
    void onLeftTrigger(bool p, float v) override { add("left trigger", p, v); }
    void onRightTrigger(bool p, float v) override { add("right trigger", p, v); }
    // A negated zero prints as "-0.00" here, and the stick test expects exactly that text.
    void onLeftThumbstick(float x, float y) override { calls.push_back("left stick " + f(x) + " " + f(y)); }
    void onRightThumbstick(float x, float y) override { calls.push_back("right stick " + f(x) + " " + f(y)); }

private:
    static std::string f(float v) {
        char text[32];
        // snprintf cuts the text off at the buffer's end, so even a huge value cannot run past it.
        std::snprintf(text, sizeof text, "%.2f", v);
        return text;
    }
    // The overloads differ by the value: plain buttons log "A down", while shoulders and triggers
    // add their pressure, as in "left trigger down 0.50".
    void add(const char* what, bool pressed) { calls.push_back(std::string(what) + (pressed ? " down" : " up")); }
    void add(const char* what, bool pressed, float v) {
        calls.push_back(std::string(what) + (pressed ? " down " : " up ") + f(v));
    }
};

class GreltViewInput : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the view
    // without checking it for null.
    void SetUp() override {
        view = GreltView::create({0, 0, 100, 100}, MTL::CreateSystemDefaultDevice(), 3.0);
        ASSERT_NE(view, nullptr);
        // The view gets a plain pointer; the fixture keeps ownership of the manager.
        view->setInputManager(&input);
        view->setTrace([this](const std::string& line) { trace.push_back(line); });
    }

    static os::Event touch(std::int64_t id, double x, double y, os::Event::Phase phase) {
        os::Event e;
        e.kind = os::Event::Kind::Touch;
        e.touchId = id;
        e.x = x;
        e.y = y;
        e.phase = phase;
        return e;
    }
    static os::Event key(const char* name, bool down) {
        os::Event e;
        e.kind = os::Event::Kind::Key;
        e.key = name;
        // A name KeyMap does not know becomes scancode 0, so a misspelt name does not stop the
        // test by itself.
        e.scancode = KeyMap::scancodeFromName(name).value_or(0);
        e.down = down;
        return e;
    }
    static os::Event pad(os::Event::Kind kind, std::int32_t id, const std::string& name = "", float value = 0.0f,
                         bool down = false) {
        os::Event e;
        e.kind = kind;
        e.pad = id;
        e.name = name;
        e.value = value;
        e.down = down;
        return e;
    }
    void connect(std::int32_t id) { view->controllerWasConnected(pad(os::Event::Kind::PadConnected, id, "Pad")); }

    // Members are destroyed in reverse order, so the view goes before the manager and the listener
    // declared above it.
    InputManager input;
    ListenerLog listener;
    std::unique_ptr<GreltView> view;
    std::vector<std::string> trace;
};

TEST(GreltView, NoDeviceMakesNoView) {
    // A null device gives a null view, which the caller has to check for.
    EXPECT_EQ(GreltView::create({0, 0, 10, 10}, nullptr, 1.0), nullptr);
}

TEST(GreltView, ReportsTheDrawableSizeInWholePixels) {
    auto view = GreltView::create({0, 0, 10, 10}, MTL::CreateSystemDefaultDevice(), 1.0);
    ASSERT_NE(view, nullptr);
    // The viewport is zero until a drawable size is reported, even though the view was made with a
    // 10 by 10 frame.
    EXPECT_EQ(view->viewportX(), 0);
    // Fractions are cut off, not rounded: 64.9 becomes 64.
    view->drawableSizeWillChange(*view, {64.9, 32.2});
    EXPECT_EQ(view->viewportX(), 64);
    EXPECT_EQ(view->viewportY(), 32);
}

// Interruptions are observed only once the game has started: before, the
// game has no mixer to suspend.
TEST_F(GreltViewInput, AudioInterruptionsBeforeTheGameStartedAreNotObserved) {
    std::vector<bool> heard;
    view->setAudioInterruptionHandler([&](bool began) { heard.push_back(began); });
    os::Event interruption;
    interruption.kind = os::Event::Kind::AudioInterruption;
    interruption.down = true;
    // Neither the handler nor the trace hears of it; the event is dropped as a whole.
    view->audioSessionInterrupted(interruption);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(trace.empty());
}

// A trace line holds the touch's id, its pixel position and its phase as a number: 1 began, 2
// moved, 3 cancelled.
TEST_F(GreltViewInput, TouchesArriveInPixelsTruncatedWithTheirPhase) {
    using Phase = os::Event::Phase;
    struct Case {
        double x, y;
        Phase phase;
        const char* delivered;
    };
    // Points are multiplied by 3, then cut toward zero: 10.6 gives 31.8 and so 31, and -0.5 gives
    // -1.5 and so -1, where rounding down would give -2. Values outside the 32-bit range stop at
    // its limits, since converting them directly would be undefined behaviour.
    const Case cases[] = {
        {10.6, 20.2, Phase::Began, "touch 42 31 60 1"},
        {10.6, 20.2, Phase::Moved, "touch 42 31 60 2"},
        {0.2, 0.3, Phase::Moved, "touch 42 0 0 2"},
        {-0.5, 1.0, Phase::Moved, "touch 42 -1 3 2"},
        {1e300, -1e300, Phase::Moved, "touch 42 2147483647 -2147483648 2"},
        {1.0, 2.0, Phase::Cancelled, "touch 42 3 6 3"},
    };
    for (const Case& c : cases) {
        // The same id runs through all the rows, so the touch begun first is the one moved and at
        // last cancelled, which gives its slot back.
        view->processTouch(touch(42, c.x, c.y, c.phase));
        EXPECT_EQ(trace.back(), c.delivered);
    }
}

// The first finger down also acts as mouse button 0, so game code that only reads the mouse works
// by touch.
TEST_F(GreltViewInput, TheFirstTouchIsTheMouseInPixels) {
    view->processTouch(touch(7, 10.6, 20.2, os::Event::Phase::Began));
    ASSERT_EQ(input.touches().count(7), 1u);
    EXPECT_EQ(input.touches().at(7).x, 31);
    EXPECT_EQ(input.touches().at(7).y, 60);
    EXPECT_EQ(input.getMousePositionX(), 31);
    EXPECT_EQ(input.getMousePositionY(), 60);
    EXPECT_TRUE(input.mouseButtonWasPressed(0));
    // The end of a touch still moves the mouse before letting the button go: x 11.0 becomes 33.
    view->processTouch(touch(7, 11.0, 21.0, os::Event::Phase::Ended));
    EXPECT_TRUE(input.touches().empty());
    EXPECT_FALSE(input.isMouseButtonPressed(0));
    EXPECT_EQ(input.getMousePositionX(), 33);
}

// Slots run from 0 to 14. A finger that finds none free is never recorded, so its later moves and
// its end must not touch the mouse or another finger's slot.
TEST_F(GreltViewInput, FingersTakeSlotsInOrderAndASixteenthIsIgnored) {
    for (std::int64_t finger = 1; finger <= 16; ++finger) {
        view->processTouch(touch(1000 + finger, 1.0 * finger, 1.0, os::Event::Phase::Began));
    }
    EXPECT_EQ(input.touches().at(1001).slot, 0);
    EXPECT_EQ(input.touches().at(1002).slot, 1);
    EXPECT_EQ(input.touches().size(), 15u);
    EXPECT_EQ(input.touches().count(1016), 0u);
    // Its later phases are ignored too: the mouse stays with finger one.
    view->processTouch(touch(1016, 50.0, 50.0, os::Event::Phase::Moved));
    view->processTouch(touch(1016, 50.0, 50.0, os::Event::Phase::Ended));
    // Finger one began at x 1.0, which is pixel 3; the sixteenth finger at 50.0 would have put the
    // mouse at 150.
    EXPECT_EQ(input.getMousePositionX(), 3);
    EXPECT_TRUE(input.isMouseButtonPressed(0));
    // Lifting the first finger frees slot 0 for the next one.
    view->processTouch(touch(1001, 1.0, 1.0, os::Event::Phase::Ended));
    view->processTouch(touch(2000, 5.0, 5.0, os::Event::Phase::Began));
    EXPECT_EQ(input.touches().at(2000).slot, 0);
    // Cancelling frees a slot just as ending does. Finger 2000 holds slot 0 and is lifted
    // separately below.
    for (std::int64_t finger = 2; finger <= 15; ++finger) {
        view->processTouch(touch(1000 + finger, 0.0, 0.0, os::Event::Phase::Cancelled));
    }
    view->processTouch(touch(2000, 0.0, 0.0, os::Event::Phase::Ended));
    // takenSlots() is static, so a slot left taken here would be missing in the tests that run
    // after this one.
    EXPECT_EQ(InputManager::takenSlots(), 0u);
}

TEST_F(GreltViewInput, TheMouseTurnsTheCameraWithItsRightButtonAndItsWheelAddsUpPerFrame) {
    // Positions are in points, as the window reports them; the wheel events below leave theirs at
    // zero.
    auto mouse = [](os::Event::Kind kind, double x, double y, int button = 0, bool down = false, float value = 0) {
        os::Event e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.button = button;
        e.down = down;
        e.value = value;
        return e;
    };
    using Kind = os::Event::Kind;
    view->processMouse(mouse(Kind::MouseMove, 10.0, 20.0));
    // Closing the frame makes pixel (30, 60) the point from which the next delta is measured.
    input.endFrame();
    view->processMouse(mouse(Kind::MouseButton, 11.0, 20.0, 1, true));
    EXPECT_TRUE(input.mouseButtonWasPressed(1));
    EXPECT_FALSE(input.isMouseButtonPressed(0));
    view->processMouse(mouse(Kind::MouseMove, 12.0, 19.0));
    std::int32_t dx = 0, dy = 0;
    // The delta covers the whole frame, the button event's own move included: x goes from 30 to 33
    // to 36, and y from 60 to 57.
    input.getMouseDelta(dx, dy);
    EXPECT_EQ(dx, 6);  // pixels since the last frame, at scale 3
    EXPECT_EQ(dy, -3);
    view->processMouse(mouse(Kind::MouseWheel, 0, 0, 0, false, 1.5f));
    view->processMouse(mouse(Kind::MouseWheel, 0, 0, 0, false, -0.25f));
    // Wheel steps within a frame are summed, here 1.5 - 0.25, and endFrame() sets the sum back to
    // zero.
    EXPECT_FLOAT_EQ(input.getMouseWheelDelta(), 1.25f);
    input.endFrame();
    EXPECT_FLOAT_EQ(input.getMouseWheelDelta(), 0.0f);
    view->processMouse(mouse(Kind::MouseButton, 12.0, 19.0, 1, false));
    EXPECT_TRUE(input.mouseButtonWasReleased(1));
    view->processMouse(mouse(Kind::MouseButton, 12.0, 19.0, 2, true));
    EXPECT_TRUE(input.isMouseButtonPressed(2));
    EXPECT_EQ(trace.back(), "mouse button 2 down 36 57");

    // Disabled input hears none of it.
    input.setEnabled(false);
    view->processMouse(mouse(Kind::MouseButton, 1.0, 1.0, 1, true));
    view->processMouse(mouse(Kind::MouseWheel, 0, 0, 0, false, 3.0f));
    EXPECT_FALSE(input.isMouseButtonPressed(1));
    EXPECT_EQ(input.getMousePositionX(), 0);
    EXPECT_FLOAT_EQ(input.getMouseWheelDelta(), 0.0f);
}

TEST_F(GreltViewInput, KeysSetTheirEngineCodes) {
    view->processKey(key("W", true));
    view->processKey(key("Up", true));
    // 44 and 64 are the engine's codes for W and Up, written as numbers so that a change in the
    // key table shows up here.
    EXPECT_TRUE(input.isKeyPressed(44));
    EXPECT_TRUE(input.isKeyPressed(64));
    // A held key stays down across frames; a release is reported in the frame it happens in.
    input.endFrame();
    view->processKey(key("W", false));
    EXPECT_FALSE(input.isKeyPressed(44));
    EXPECT_TRUE(input.keyWasReleased(44));
    EXPECT_TRUE(input.isKeyPressed(64));
    EXPECT_EQ(trace, (std::vector<std::string>{"key W down", "key Up down", "key W up"}));
}

// Both shift keys share one engine code, so the view has to remember which physical keys hold it.
// Clearing the code at the first release would drop shift while the other key is still held.
TEST_F(GreltViewInput, AKeySharedByTwoPhysicalKeysStaysDownUntilBothAreUp) {
    view->processKey(key("LeftShift", true));
    view->processKey(key("RightShift", true));
    view->processKey(key("LeftShift", false));
    EXPECT_TRUE(input.isKeyPressed(KeyMap::kShift));
    view->processKey(key("RightShift", false));
    EXPECT_FALSE(input.isKeyPressed(KeyMap::kShift));
}

TEST_F(GreltViewInput, KeysWithoutAnEngineCodeChangeNothing) {
    os::Event unmapped = key("A", true);
    // The event keeps the name "A" but carries another scancode. That no key goes down shows the
    // lookup goes by scancode, not by name.
    unmapped.scancode = 104;  // F13
    view->processKey(unmapped);
    // Goes through the whole key range, so a press landing on some unrelated code would be caught
    // too.
    for (int code = 0; code < InputManager::kKeyCount; ++code) {
        EXPECT_FALSE(input.isKeyPressed(code)) << code;
    }
}

// Records the back button; the other members are there because AppDelegate requires them, and do
// nothing.
class BackButtonLog final : public grelt::AppDelegate {
public:
    grelt::EngineInitParams getInitParams() override { return {}; }
    bool onAppStarted() override { return true; }
    void onAppEnded() override {}
    void onAppWillResignActive() override {}
    void onAppDidEnterBackground() override {}
    void onAppWillEnterForeground() override {}
    void onAppDidBecomeActive() override {}
    void onBackButton(bool pressed) override { presses.push_back(pressed); }
    std::vector<bool> presses;
};

TEST_F(GreltViewInput, EscapeIsTheGamesBackButton) {
    BackButtonLog game;
    // The delegate is global to the program, so the earlier one is put back before the local game
    // object goes out of scope.
    grelt::AppDelegate* before = grelt::getAppDelegate();
    grelt::setAppDelegate(&game);
    view->processKey(key("Escape", true));
    // Space between the two Escape events shows that other keys go to the input manager and not to
    // the back button.
    view->processKey(key("Space", true));
    view->processKey(key("Escape", false));
    grelt::setAppDelegate(before);
    EXPECT_EQ(game.presses, (std::vector<bool>{true, false}));
    EXPECT_TRUE(input.isKeyPressed(KeyMap::kSpace));
}

TEST_F(GreltViewInput, ControllersRegisterThenTellTheListener) {
    using Kind = os::Event::Kind;
    input.setControllerListener(&listener);
    view->controllerWasDisconnected(pad(Kind::PadDisconnected, 9));  // never connected
    EXPECT_TRUE(listener.calls.empty());
    connect(3);
    connect(3);  // the same pad again changes nothing
    EXPECT_TRUE(input.hasControllers());
    EXPECT_EQ(input.getControllersCount(1), 1);
    connect(4);
    EXPECT_EQ(input.getControllersCount(1), 2);
    view->controllerWasDisconnected(pad(Kind::PadDisconnected, 3));
    EXPECT_TRUE(input.hasControllers());
    view->controllerWasDisconnected(pad(Kind::PadDisconnected, 4));
    EXPECT_FALSE(input.hasControllers());
    // Four calls for six events: the unknown pad 9 and the second connect of pad 3 left no trace.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"connected", "connected", "disconnected", "disconnected"}));
}

// Registration and tracing must not depend on a listener: the pad is counted, and its button press
// passes through with nobody to tell.
TEST_F(GreltViewInput, ControllersAreRegisteredWithoutAListener) {
    connect(1);
    EXPECT_TRUE(input.hasControllers());
    view->processPadButton(pad(os::Event::Kind::PadButton, 1, "a", 0.0f, true));
    EXPECT_EQ(trace.back(), "pad 1 button a down");
}

TEST_F(GreltViewInput, ButtonsReachTheirListenerOperations) {
    input.setControllerListener(&listener);
    connect(0);
    // Drops the "connected" line; the loop clears the log again for each row.
    listener.calls.clear();
    struct Case {
        const char* button;
        bool down;
        const char* heard;  // empty: nothing
    };
    // SDL's shoulder buttons are on or off, so the pressure passed on is 1 or 0. Start and guide
    // both pause, on the press only; back and the stick clicks have no listener operation and stay
    // silent.
    const Case cases[] = {
        {"a", true, "A down"},
        {"b", false, "B up"},
        {"x", true, "X down"},
        {"y", true, "Y down"},
        {"dpleft", true, "dpad left down"},
        {"dpright", false, "dpad right up"},
        {"dpup", true, "dpad up down"},
        {"dpdown", true, "dpad down down"},
        {"leftshoulder", true, "left shoulder down 1.00"},
        {"rightshoulder", false, "right shoulder up 0.00"},
        {"start", true, "pause"},
        {"guide", true, "pause"},
        {"start", false, ""},
        {"back", true, ""},
        {"leftstick", true, ""},
    };
    for (const Case& c : cases) {
        listener.calls.clear();
        view->processPadButton(pad(os::Event::Kind::PadButton, 0, c.button, 0.0f, c.down));
        // An empty string begins with the terminating zero, so the test on its first character
        // tells "nothing heard" from a line to compare.
        const std::vector<std::string> want = *c.heard ? std::vector<std::string>{c.heard}
                                                       : std::vector<std::string>{};
        EXPECT_EQ(listener.calls, want) << c.button << (c.down ? " down" : " up");
    }
}

// SDL reports one axis per event, but the listener takes x and y together, so the view keeps each
// pad's last values and sends the pair at every change. SDL's y grows downward and is negated for
// the listener.
TEST_F(GreltViewInput, SticksCombineTheirAxesPerPadWithYUpAndTriggersPressPastTheThreshold) {
    using Kind = os::Event::Kind;
    input.setControllerListener(&listener);
    connect(0);
    connect(1);
    listener.calls.clear();
    view->processPadAxis(pad(Kind::PadAxis, 0, "leftx", 0.5f));
    view->processPadAxis(pad(Kind::PadAxis, 1, "lefty", 1.0f));  // the other pad's stick
    view->processPadAxis(pad(Kind::PadAxis, 0, "lefty", 0.25f));
    view->processPadAxis(pad(Kind::PadAxis, 0, "righty", -1.0f));
    view->processPadAxis(pad(Kind::PadAxis, 0, "rightx", -0.75f));
    // 0.05 still counts as up and 0.5 as down, so the threshold lies between them; the value is
    // passed on either way.
    view->processPadAxis(pad(Kind::PadAxis, 0, "lefttrigger", 0.05f));
    view->processPadAxis(pad(Kind::PadAxis, 0, "lefttrigger", 0.5f));
    view->processPadAxis(pad(Kind::PadAxis, 0, "righttrigger", 1.0f));
    view->processPadAxis(pad(Kind::PadAxis, 0, "righttrigger", 0.0f));
    // Pad 1 sends (0.00, -1.00), without pad 0's x of 0.50. Pad 0's y of 0.25 then arrives as
    // (0.50, -0.25), keeping its own x. The first line's -0.00 is the untouched y, negated.
    const std::vector<std::string> want = {
        "left stick 0.50 -0.00",  "left stick 0.00 -1.00",  "left stick 0.50 -0.25",
        "right stick 0.00 1.00",  "right stick -0.75 1.00", "left trigger up 0.05",
        "left trigger down 0.50", "right trigger down 1.00", "right trigger up 0.00",
    };
    EXPECT_EQ(listener.calls, want);

    // A pad that comes back starts from a centred stick.
    view->controllerWasDisconnected(pad(Kind::PadDisconnected, 0));
    connect(0);
    listener.calls.clear();
    view->processPadAxis(pad(Kind::PadAxis, 0, "lefty", -0.5f));
    // The x of 0.50 from before the disconnect is gone; only the new y shows, with its sign
    // turned.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"left stick 0.00 0.50"}));
}

// Covers a pad never seen and one already gone, so a late event cannot reach the game after its
// "disconnected" call.
TEST_F(GreltViewInput, EventsOfAPadThatIsNotConnectedAreDropped) {
    input.setControllerListener(&listener);
    view->processPadButton(pad(os::Event::Kind::PadButton, 5, "a", 0.0f, true));
    view->processPadAxis(pad(os::Event::Kind::PadAxis, 5, "leftx", 1.0f));
    connect(5);
    view->controllerWasDisconnected(pad(os::Event::Kind::PadDisconnected, 5));
    view->processPadButton(pad(os::Event::Kind::PadButton, 5, "a", 0.0f, true));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"connected", "disconnected"}));
}

TEST_F(GreltViewInput, NoInputManagerMeansNothingIsDelivered) {
    // The engine is not running in this test: nothing to deliver to, and
    // nothing breaks.
    view->setInputManager(nullptr);
    view->processTouch(touch(1, 1.0, 1.0, os::Event::Phase::Began));
    view->processKey(key("A", true));
    connect(2);
    // The fixture's manager still exists and must stay untouched, which shows that the view let go
    // of the pointer it was given in SetUp.
    EXPECT_TRUE(input.touches().empty());
    EXPECT_FALSE(input.isKeyPressed(KeyMap::kLetterA));
    EXPECT_FALSE(input.hasControllers());
    // The touch began but was never ended, so it must not have taken a slot from the shared set.
    EXPECT_EQ(InputManager::takenSlots(), 0u);
}

} // namespace
} // namespace shell
