#include "os/Window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace os {
namespace {

// SDL's dummy video driver: a real window object without a screen. Events
// are pushed into SDL's queue as the system would post them.
class WindowEvents : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // A dummy window never has the focus that pad input otherwise needs.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        std::string error;
        window = Window::create("test", 64, 32, error);
        ASSERT_NE(window, nullptr) << error;
        window->pollEvents();  // whatever the window's creation posted
    }
    void TearDown() override {
        if (joystick != nullptr) SDL_JoystickClose(joystick);
        if (virtualIndex >= 0) SDL_JoystickDetachVirtual(virtualIndex);
        window.reset();
    }

    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

    static SDL_Event keyEvent(Uint32 type, SDL_Scancode scancode, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        e.key.repeat = repeat;
        return e;
    }

    // A virtual game pad; its Window-side id once the window has seen it.
    SDL_JoystickID attachPad() {
        virtualIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
        EXPECT_GE(virtualIndex, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(virtualIndex);
        EXPECT_NE(joystick, nullptr) << SDL_GetError();
        return joystick != nullptr ? SDL_JoystickInstanceID(joystick) : -1;
    }

    std::unique_ptr<Window> window;
    int virtualIndex = -1;
    SDL_Joystick* joystick = nullptr;
};

// The dummy driver's renderer has no display to wait for: the shell must
// pace the frames itself.
TEST_F(WindowEvents, ASoftwareWindowDoesNotWaitForTheDisplay) {
    EXPECT_FALSE(window->presentWaitsForSync());
}

TEST_F(WindowEvents, KeysCarryTheirScancodeAndRepeatsAreDropped) {
    push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_W));
    push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_W, 1));
    push(keyEvent(SDL_KEYUP, SDL_SCANCODE_LSHIFT));
    const auto events = window->pollEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Event::Kind::Key);
    EXPECT_EQ(events[0].scancode, SDL_SCANCODE_W);
    EXPECT_EQ(events[0].key, "W");
    EXPECT_TRUE(events[0].down);
    EXPECT_EQ(events[1].scancode, SDL_SCANCODE_LSHIFT);
    EXPECT_FALSE(events[1].down);
}

// One line per pointer event, for comparing sequences.
std::string describe(const Event& e) {
    char text[96];
    switch (e.kind) {
    case Event::Kind::Touch:
        std::snprintf(text, sizeof text, "touch %lld %g %g phase %d", static_cast<long long>(e.touchId), e.x, e.y,
                      static_cast<int>(e.phase));
        break;
    case Event::Kind::MouseMove:
        std::snprintf(text, sizeof text, "move %g %g", e.x, e.y);
        break;
    case Event::Kind::MouseButton:
        std::snprintf(text, sizeof text, "button %d %s %g %g", e.button, e.down ? "down" : "up", e.x, e.y);
        break;
    case Event::Kind::MouseWheel:
        std::snprintf(text, sizeof text, "wheel %g", e.value);
        break;
    default:
        std::snprintf(text, sizeof text, "other %d", static_cast<int>(e.kind));
        break;
    }
    return text;
}

// The opened sound output going away begins an audio interruption; the
// next output device added ends it. Devices named at start-up, capture
// devices and a second removal say nothing.
TEST_F(WindowEvents, AnOutputDeviceLeavingAndOneComingBackAreAnAudioInterruption) {
    auto device = [](Uint32 type, Uint8 capture) {
        SDL_Event e{};
        e.type = type;
        e.adevice.which = 2;
        e.adevice.iscapture = capture;
        return e;
    };
    push(device(SDL_AUDIODEVICEADDED, 0));    // present at start-up
    push(device(SDL_AUDIODEVICEREMOVED, 1));  // a microphone
    push(device(SDL_AUDIODEVICEREMOVED, 0));
    push(device(SDL_AUDIODEVICEREMOVED, 0));
    push(device(SDL_AUDIODEVICEADDED, 1));
    push(device(SDL_AUDIODEVICEADDED, 0));
    push(device(SDL_AUDIODEVICEADDED, 0));
    std::vector<bool> began;
    for (const Event& e : window->pollEvents()) {
        ASSERT_EQ(e.kind, Event::Kind::AudioInterruption);
        began.push_back(e.down);
    }
    EXPECT_EQ(began, (std::vector<bool>{true, false}));
}

TEST_F(WindowEvents, TheLeftButtonAndFingersAreTouchesTheRestIsTheMouse) {
    auto button = [](Uint32 type, Uint8 which, Sint32 x, Sint32 y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    };
    auto motion = [](Sint32 x, Sint32 y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    };
    auto wheel = [](float y, Uint32 direction) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.preciseY = y;
        e.wheel.direction = direction;
        return e;
    };
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 3;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;

    push(motion(1, 1));
    push(motion(2, 3));  // one pointer position per poll is enough
    push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6));
    push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 6));
    push(motion(7, 8));
    push(motion(9, 9, SDL_TOUCH_MOUSEID));  // a finger's echo
    push(finger);
    push(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 9, 10));
    push(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 9, 10));
    push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 9, 10));
    push(motion(11, 12));
    push(wheel(1.5f, SDL_MOUSEWHEEL_NORMAL));
    push(wheel(1.0f, SDL_MOUSEWHEEL_FLIPPED));

    std::vector<std::string> seen;
    for (const Event& e : window->pollEvents()) seen.push_back(describe(e));
    const std::vector<std::string> want = {
        "move 2 3",
        "touch 1 5 6 phase 1",
        "button 1 down 5 6",
        "touch 1 7 8 phase 2",
        "touch 1003 32 8 phase 1",  // normalised to the 64 x 32 window
        "touch 1 9 10 phase 0",
        "button 2 up 9 10",
        "move 11 12",
        "wheel 1.5",
        "wheel -1",
    };
    EXPECT_EQ(seen, want);
}

// A frame keeps its shape in a window of another: scaled by one factor to
// fit, centred between black bars. Window points map back to frame points
// through the same box, and the bars lie outside the frame.
TEST(Letterbox, AFrameFitsCentredAndPointsMapBackThroughTheSameScale) {
    struct Case {
        const char* name;
        double frameW, frameH, areaW, areaH;
        double x, y, scale, width, height;
    };
    const Case cases[] = {
        {"same size", 320, 180, 320, 180, 0, 0, 1, 320, 180},
        {"twice as large", 320, 180, 640, 360, 0, 0, 2, 640, 360},
        {"wider: bars left and right", 320, 180, 800, 360, 80, 0, 2, 640, 360},
        {"taller: bars above and below", 320, 180, 640, 600, 0, 120, 2, 640, 360},
        {"smaller", 1280, 720, 640, 480, 0, 60, 0.5, 640, 360},
        {"an empty window keeps the identity", 320, 180, 0, 0, 0, 0, 1, 320, 180},
    };
    for (const Case& c : cases) {
        const Letterbox box = Letterbox::fit(c.frameW, c.frameH, c.areaW, c.areaH);
        EXPECT_DOUBLE_EQ(box.x, c.x) << c.name;
        EXPECT_DOUBLE_EQ(box.y, c.y) << c.name;
        EXPECT_DOUBLE_EQ(box.scale, c.scale) << c.name;
        EXPECT_DOUBLE_EQ(box.width, c.width) << c.name;
        EXPECT_DOUBLE_EQ(box.height, c.height) << c.name;
        // The window point where the frame's point (100, 50) shows maps
        // back to it.
        double fx = 0.0, fy = 0.0;
        box.toFrame(c.x + 100 * c.scale, c.y + 50 * c.scale, fx, fy);
        EXPECT_DOUBLE_EQ(fx, 100.0) << c.name;
        EXPECT_DOUBLE_EQ(fy, 50.0) << c.name;
    }
    double fx = 0.0, fy = 0.0;
    Letterbox::fit(320, 180, 800, 360).toFrame(40, 10, fx, fy);
    EXPECT_LT(fx, 0.0) << "the left bar is left of the frame";
}

// A window fits the screen it opens on, frame and all: as asked when it
// does, else at the largest size of the same shape that does, and centred,
// the frame with it.
TEST(FitWindow, AWindowFitsItsScreenWithItsFrameAtTheShapeAskedFor) {
    // Openbox's frame: a title bar of 20 points, edges of 1 and 5.
    const FrameBorders openbox{20, 1, 5, 1};
    struct Case {
        const char* name;
        int width, height;
        ScreenRect area;
        FrameBorders borders;
        ScreenRect fitted;
    };
    const Case cases[] = {
        {"fits: as asked", 640, 360, {0, 0, 1280, 720}, openbox, {320, 187, 640, 360}},
        {"a 1280x720 screen: the title bar takes its height", 1280, 720, {0, 0, 1280, 720}, openbox,
         {22, 20, 1235, 695}},
        {"no frame: the screen alone", 1280, 720, {0, 0, 1280, 720}, {}, {0, 0, 1280, 720}},
        {"a wide screen: the height decides", 1280, 720, {0, 0, 1920, 700}, {30, 0, 0, 0}, {364, 30, 1191, 670}},
        {"a tall screen: the width decides", 1280, 720, {0, 0, 800, 1000}, openbox, {1, 283, 798, 448}},
        {"a screen beside another", 320, 180, {1920, 100, 1280, 720}, openbox, {2400, 377, 320, 180}},
    };
    for (const Case& c : cases) {
        const ScreenRect fitted = fitWindow(c.width, c.height, c.area, c.borders);
        EXPECT_EQ(fitted.x, c.fitted.x) << c.name;
        EXPECT_EQ(fitted.y, c.fitted.y) << c.name;
        EXPECT_EQ(fitted.width, c.fitted.width) << c.name;
        EXPECT_EQ(fitted.height, c.fitted.height) << c.name;
        // Frame and all inside the area.
        EXPECT_GE(fitted.x - c.borders.left, c.area.x) << c.name;
        EXPECT_GE(fitted.y - c.borders.top, c.area.y) << c.name;
        EXPECT_LE(fitted.x + fitted.width + c.borders.right, c.area.x + c.area.width) << c.name;
        EXPECT_LE(fitted.y + fitted.height + c.borders.bottom, c.area.y + c.area.height) << c.name;
    }
    // A screen with no room at all still gets a window, if a dot.
    const ScreenRect dot = fitWindow(320, 180, {0, 0, 2, 2}, openbox);
    EXPECT_EQ(dot.width, 1);
    EXPECT_EQ(dot.height, 1);
}

// On SDL's dummy display (1024 x 768) a window asked for at 1280 x 720
// opens at the largest size of its shape there is room for.
TEST(FitWindow, AWindowLargerThanItsScreenOpensSmallerAtItsShape) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    std::unique_ptr<Window> window = Window::create("test", 1280, 720, error);
    ASSERT_NE(window, nullptr) << error;
    window->pollEvents();
    int width = 0, height = 0;
    window->size(width, height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 576);
}

// After the window changed its size (here: full screen on the dummy
// display, 1024 x 768) the pointer still lands where the frame shows:
// mouse positions come in the frame's view points, not the window's.
TEST_F(WindowEvents, PointerPositionsFollowTheFrameAfterTheWindowChangesItsSize) {
    int width = 0, height = 0;
    window->size(width, height);
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 32);
    window->setFullscreen(true);
    window->pollEvents();
    ASSERT_TRUE(window->isFullscreen());
    window->size(width, height);
    ASSERT_GT(width, 64) << "full screen grows the window";
    const Letterbox box = Letterbox::fit(64, 32, width, height);
    auto click = [](Uint32 type, double x, double y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<Sint32>(x);
        e.button.y = static_cast<Sint32>(y);
        return e;
    };
    // The frame's point (48, 8), where the window shows it.
    push(click(SDL_MOUSEBUTTONDOWN, box.x + 48 * box.scale, box.y + 8 * box.scale));
    push(click(SDL_MOUSEBUTTONUP, box.x + 48 * box.scale, box.y + 8 * box.scale));
    std::vector<std::string> seen;
    for (const Event& e : window->pollEvents()) seen.push_back(describe(e));
    EXPECT_EQ(seen, (std::vector<std::string>{"touch 1 48 8 phase 1", "touch 1 48 8 phase 0"}));

    // The content may be given in view points of its own (a scale of 2).
    window->setContentSize(32, 16);
    push(click(SDL_MOUSEBUTTONDOWN, box.x + 48 * box.scale, box.y + 8 * box.scale));
    seen.clear();
    for (const Event& e : window->pollEvents()) seen.push_back(describe(e));
    EXPECT_EQ(seen, (std::vector<std::string>{"touch 1 24 4 phase 1"}));

    window->setFullscreen(false);
    window->pollEvents();
    EXPECT_FALSE(window->isFullscreen());
}

// A frame of another shape than the window is scaled into it, centred,
// the rest black.
TEST_F(WindowEvents, AFrameOfAnotherShapeIsScaledIntoTheWindowBetweenBlackBars) {
    // White, half the window's width and a quarter of its height: twice
    // as large it fills the width, with bars of 8 points above and below.
    std::vector<std::uint8_t> frame(32 * 8 * 4, 0xff);
    window->present(frame.data(), 32, 8, 32 * 4);
    // The one window this process has open.
    SDL_Window* shown = nullptr;
    for (Uint32 id = 1; id < 4096 && shown == nullptr; ++id) shown = SDL_GetWindowFromID(id);
    ASSERT_NE(shown, nullptr);
    SDL_Surface* surface = SDL_GetWindowSurface(shown);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->w, 64);
    auto rgb = [surface](int x, int y) {
        Uint32 pixel = 0;
        std::memcpy(&pixel, static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
        Uint8 r = 0, g = 0, b = 0;
        SDL_GetRGB(pixel, surface->format, &r, &g, &b);
        return (r << 16) | (g << 8) | b;
    };
    for (int x : {0, 31, 63}) {
        EXPECT_EQ(rgb(x, 3), 0x000000) << x << ": the bar above";
        EXPECT_EQ(rgb(x, 8), 0xffffff) << x << ": the frame's first row";
        EXPECT_EQ(rgb(x, 23), 0xffffff) << x << ": its last";
        EXPECT_EQ(rgb(x, 24), 0x000000) << x << ": the bar below";
    }
}

TEST_F(WindowEvents, PadsConnectOnceAndReportButtonsAxesAndTheNewestAccelerometerSample) {
    const SDL_JoystickID id = attachPad();
    ASSERT_GE(id, 0);
    auto events = window->pollEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Event::Kind::PadConnected);
    EXPECT_EQ(events[0].pad, id);
    EXPECT_FALSE(events[0].hasAccelerometer);  // virtual pads have no sensors

    // SDL announces a pad a second time when it was present at start-up.
    SDL_Event again{};
    again.type = SDL_CONTROLLERDEVICEADDED;
    again.cdevice.which = virtualIndex;
    push(again);
    EXPECT_TRUE(window->pollEvents().empty());

    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickUpdate();
    auto sensor = [&](SDL_JoystickID pad, SDL_SensorType type, float y) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERSENSORUPDATE;
        e.csensor.which = pad;
        e.csensor.sensor = type;
        e.csensor.data[0] = 1.0f;
        e.csensor.data[1] = y;
        e.csensor.data[2] = 3.0f;
        push(e);
    };
    sensor(id, SDL_SENSOR_ACCEL, 1.0f);
    sensor(id, SDL_SENSOR_GYRO, 50.0f);
    sensor(id + 100, SDL_SENSOR_ACCEL, 60.0f);  // no such pad
    sensor(id, SDL_SENSOR_ACCEL, 2.0f);
    events = window->pollEvents();
    bool sawA = false, sawLeftX = false, sawTrigger = false;
    int samples = 0;
    for (const Event& e : events) {
        EXPECT_EQ(e.pad, id);
        if (e.kind == Event::Kind::PadButton && e.name == "a") sawA = e.down;
        if (e.kind == Event::Kind::PadAxis && e.name == "leftx") sawLeftX = e.value == -1.0f;
        if (e.kind == Event::Kind::PadAxis && e.name == "righttrigger") sawTrigger = e.value == 1.0f;
        if (e.kind == Event::Kind::PadAccelerometer) {
            ++samples;
            EXPECT_EQ(e.x, 1.0);
            EXPECT_EQ(e.y, 2.0);
            EXPECT_EQ(e.z, 3.0);
        }
    }
    EXPECT_TRUE(sawA);
    EXPECT_TRUE(sawLeftX);
    EXPECT_TRUE(sawTrigger);
    EXPECT_EQ(samples, 1);

    SDL_JoystickClose(joystick);
    joystick = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(virtualIndex), 0);
    virtualIndex = -1;
    events = window->pollEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, Event::Kind::PadDisconnected);
    EXPECT_EQ(events.back().pad, id);
}

} // namespace
} // namespace os
