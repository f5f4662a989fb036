/*
 * Checks how a pad's accelerometer readings travel through a GameViewController to the game:
 * converted from the pad's axes in m/s² to the device's axes in g, announced as available or not
 * while pads come and go, and passed on only after the platform's start call. The fixture records
 * what the two receiver callbacks hear. A longer test joins the controller to a
 * zorva::Accelerometer and feeds it both events polled from an SDL window with a virtual pad and
 * events made by hand. The last test checks that the listening state ends with its controller.
 */
#include "shell/linux/GameViewController.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/platform/Platform.h"
#include "game/online/Accelerometer.h"
#include "os/Window.h"

namespace shell {
namespace {

// Standard gravity in m/s², the unit SDL gives accelerometer data in, so a pad at rest reads about
// 1 g once divided by it.
constexpr double g = 9.80665;

os::Event padEvent(os::Event::Kind kind, std::int32_t pad, bool hasAccelerometer = false) {
    os::Event e;
    e.kind = kind;
    e.pad = pad;
    e.hasAccelerometer = hasAccelerometer;
    return e;
}

os::Event sample(std::int32_t pad, double x, double y, double z) {
    os::Event e = padEvent(os::Event::Kind::PadAccelerometer, pad);
    e.x = x;
    e.y = y;
    e.z = z;
    return e;
}

TEST(GameViewController, PadReadingsBecomeLandscapeLeftDeviceReadingsInG) {
    struct Case {
        std::array<double, 3> pad;
        std::array<double, 3> device;
    };
    // The rows together fix the mapping: device = (-pad y, pad x, -pad z) / g. For the last one,
    // (0, -g/2, g/2) gives (0.5, 0, -0.5).
    const Case cases[] = {
        {{0, g, 0}, {-1, 0, 0}},         // held up in front: the device's left edge is down
        {{0, 0, g}, {0, 0, -1}},         // lying face up: the screen faces the sky
        {{g, 0, 0}, {0, 1, 0}},          // standing on its left end
        {{-2 * g, 0, 0}, {0, -2, 0}},    // a shake to the right
        {{0, -g / 2, g / 2}, {0.5, 0, -0.5}},
    };
    for (const Case& c : cases) {
        const auto got = GameViewController::deviceAcceleration(c.pad[0], c.pad[1], c.pad[2]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[i], c.device[i], 1e-9) << "axis " << i << " of pad (" << c.pad[0] << ", " << c.pad[1]
                                                   << ", " << c.pad[2] << ")";
        }
    }
}

class Accelerometer : public ::testing::Test {
protected:
    void SetUp() override {
        // Registering the receiver reports the current state at once, so the availability log
        // begins with false before any pad is connected.
        controller.setAccelerometerReceiver(
            {[this](bool available) { availability.push_back(available); },
             [this](double x, double y, double z) { samples.push_back({x, y, z}); }});
    }

    GameViewController controller;
    std::vector<bool> availability;
    std::vector<std::array<double, 3>> samples;
};

TEST_F(Accelerometer, IsAvailableWhileAPadWithASensorIsConnected) {
    using Kind = os::Event::Kind;
    controller.padConnected(padEvent(Kind::PadConnected, 1));  // no sensor
    controller.padConnected(padEvent(Kind::PadConnected, 2, true));
    controller.padConnected(padEvent(Kind::PadConnected, 3, true));
    EXPECT_TRUE(controller.accelerometerAvailable());
    // Pad 3 still has a sensor, so losing pad 2 changes nothing; pad 1 had none and does not count
    // when it goes.
    controller.padDisconnected(padEvent(Kind::PadDisconnected, 2));
    controller.padDisconnected(padEvent(Kind::PadDisconnected, 1));
    EXPECT_TRUE(controller.accelerometerAvailable());
    controller.padDisconnected(padEvent(Kind::PadDisconnected, 3));
    EXPECT_FALSE(controller.accelerometerAvailable());
    // Told at once, then at each change.
    EXPECT_EQ(availability, (std::vector<bool>{false, true, false}));
}

TEST_F(Accelerometer, SamplesReachTheGameOnlyWhileItListens) {
    controller.padConnected(padEvent(os::Event::Kind::PadConnected, 4, true));
    // The pad is connected but nothing has started listening yet, so this reading is dropped, not
    // kept for later.
    controller.processAccelerometer(sample(4, 0, g, 0));
    EXPECT_TRUE(samples.empty());

    // A free function with no controller argument: it reaches this controller through what the
    // controller set up when it was built.
    grelt::platform::startAccelerometer();
    EXPECT_TRUE(controller.listeningAccelerometer());
    controller.processAccelerometer(sample(4, 0, 0, g));
    controller.processAccelerometer(sample(7, 0, 0, g));  // no such pad
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_NEAR(samples[0][2], -1.0, 1e-9);

    grelt::platform::stopAccelerometer();
    controller.processAccelerometer(sample(4, 0, 0, g));
    EXPECT_EQ(samples.size(), 1u);
}

// The game's tilt over the desktop's pads. A pad whose accelerometer SDL
// reports stands in for the device's, and the game's filtered reading
// follows it while the game listens; SDL's virtual pads have no sensor, so
// with one of them alone there is no accelerometer, and its sensor reports
// change nothing.
TEST(GameViewController, TheGamesTiltFollowsAPadWithASensorAndNoOtherPad) {
    // SDL picks its video driver when video starts, so this has to come before the window is
    // created; the dummy driver needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // Without this hint SDL drops joystick events while no window of the program has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    std::string error;
    std::unique_ptr<os::Window> window = os::Window::create("tilt", 32, 32, error);
    ASSERT_NE(window, nullptr) << error;
    // Empties the queue of what creating the window put there, so later polls return what the test
    // causes.
    window->pollEvents();

    zorva::Accelerometer tilt;
    GameViewController controller;
    // The callbacks hold tilt by reference; it is declared before the controller and so outlives
    // it.
    controller.setAccelerometerReceiver(
        {[&](bool available) { tilt.setAvailable(available); },
         [&](double x, double y, double z) {
             tilt.onAccelerometerData(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
         }});
    // Nothing else in this test turns listening on, so the readings below arrive only if the
    // game's own start reaches the controller.
    tilt.start();
    const auto deliver = [&](const std::vector<os::Event>& events) {
        for (const os::Event& e : events) {
            if (e.kind == os::Event::Kind::PadConnected) controller.padConnected(e);
            if (e.kind == os::Event::Kind::PadDisconnected) controller.padDisconnected(e);
            if (e.kind == os::Event::Kind::PadAccelerometer) controller.processAccelerometer(e);
        }
    };

    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    deliver(window->pollEvents());
    EXPECT_FALSE(tilt.isAvailable());
    SDL_Event reading{};
    reading.type = SDL_CONTROLLERSENSORUPDATE;
    // Sensor events name a pad by its instance id, which is not the device index used to attach
    // and open it.
    reading.csensor.which = SDL_JoystickInstanceID(joystick);
    reading.csensor.sensor = SDL_SENSOR_ACCEL;
    reading.csensor.data[1] = static_cast<float>(g);
    ASSERT_EQ(SDL_PushEvent(&reading), 1);
    deliver(window->pollEvents());
    // Had the reading been accepted, g on the pad's y axis would have moved x away from zero.
    EXPECT_EQ(tilt.getFilteredAcceleration(), glm::vec3(0.0f));

    // A pad with a sensor, held up in front of the player.
    deliver({padEvent(os::Event::Kind::PadConnected, 90, true)});
    EXPECT_TRUE(tilt.isAvailable());
    deliver({sample(90, 0, g, 0)});
    // One sample moves the filtered value a thirteenth of the way from 0 to -1.
    EXPECT_NEAR(tilt.getFilteredAcceleration().x, -1.0f / 13.0f, 1e-6f);
    // With 121 samples in all, a gap shrinking by 12/13 each time is down to about 0.00006, well
    // within the tolerance.
    for (int i = 0; i < 120; ++i) deliver({sample(90, 0, g, 0)});
    EXPECT_NEAR(tilt.getFilteredAcceleration().x, -1.0f, 0.01f);
    EXPECT_NEAR(tilt.getFilteredAcceleration().z, 0.0f, 1e-6f);
    deliver({padEvent(os::Event::Kind::PadDisconnected, 90)});
    EXPECT_FALSE(tilt.isAvailable());

    tilt.stop();
    // The joystick is closed before its virtual device is detached, and both go while the window
    // still exists.
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(index);
    window.reset();
}

TEST(GameViewController, ItsAccelerometerSwitchGoesWithIt) {
    {
        // The inner scope destroys the controller while it is still listening.
        GameViewController controller;
        grelt::platform::startAccelerometer();
        EXPECT_TRUE(controller.listeningAccelerometer());
    }
    grelt::platform::startAccelerometer();  // nobody left to start: nothing happens
    GameViewController later;
    // The start call made while no controller existed is not remembered for the next one.
    EXPECT_FALSE(later.listeningAccelerometer());
}

} // namespace
} // namespace shell
