#pragma once

#include <cstdint>
#include <string>

namespace os {

// One platform event, from the window system or from a script of events.
struct Event {
    enum class Kind : std::uint8_t {
        Touch,            // touchId, x, y (view points), phase
        MouseMove,        // x, y (view points): the pointer moved with the left button up
        MouseButton,      // button (1 right, 2 middle), down, x, y
        MouseWheel,       // value: notches away from the user, positive
        Key,              // scancode, key (a name for people), down
        PadButton,        // pad, name (game-controller button name), down
        PadAxis,          // pad, name (game-controller axis name), value -1..1
        PadAccelerometer, // pad, x, y, z: m/s^2 along the pad's axes, gravity included
        PadConnected,     // pad, name, hasAccelerometer
        PadDisconnected,  // pad, name
        Minimise,         // the application leaves the screen
        Restore,          // and comes back
        Close,            // the window is closed: terminate
        AudioInterruption, // down: the sound output went away (began) or came back (ended)
        Lost,             // name: why the window, or the display it was on, is gone: terminate
    };
    // The mouse's left button is the touch of this id; fingers on a touch
    // screen have others.
    static constexpr std::int64_t kMouseTouchId = 1;
    // The shell's touch phases, numbered as the input manager takes them.
    enum class Phase : std::uint8_t { Ended = 0, Began = 1, Moved = 2, Cancelled = 3 };

    Kind kind = Kind::Touch;
    std::int64_t touchId = 0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    Phase phase = Phase::Began;
    std::int32_t button = 0;
    // The physical key as a USB HID keyboard usage (SDL's scancode numbers).
    std::int32_t scancode = 0;
    std::string key;
    bool down = false;
    std::int32_t pad = 0;
    std::string name;
    float value = 0.0f;
    bool hasAccelerometer = false;
};

} // namespace os
