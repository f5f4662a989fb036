#include "os/Window.h"

#include <SDL.h>

#include <cstdlib>
#include <memory>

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

TEST_F(WindowEvents, TheLeftButtonAndFingersAreTouchesInWindowPoints) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 5;
    e.button.y = 6;
    push(e);
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    push(e);
    e = SDL_Event{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 7;
    e.motion.y = 8;
    push(e);
    e.motion.which = SDL_TOUCH_MOUSEID;  // a finger's echo
    push(e);
    e = SDL_Event{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 3;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.25f;
    push(e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 9;
    e.button.y = 10;
    push(e);
    e = SDL_Event{};
    e.type = SDL_MOUSEMOTION;  // the button is up: no touch
    push(e);

    const auto events = window->pollEvents();
    struct Want {
        std::int64_t id;
        double x, y;
        Event::Phase phase;
    };
    const Want want[] = {
        {1, 5, 6, Event::Phase::Began},
        {1, 7, 8, Event::Phase::Moved},
        {1003, 32, 8, Event::Phase::Began},
        {1, 9, 10, Event::Phase::Ended},
    };
    ASSERT_EQ(events.size(), std::size(want));
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, Event::Kind::Touch) << i;
        EXPECT_EQ(events[i].touchId, want[i].id) << i;
        EXPECT_DOUBLE_EQ(events[i].x, want[i].x) << i;
        EXPECT_DOUBLE_EQ(events[i].y, want[i].y) << i;
        EXPECT_EQ(events[i].phase, want[i].phase) << i;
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
