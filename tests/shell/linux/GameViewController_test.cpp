#include "shell/linux/GameViewController.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/Platform.h"

namespace shell {
namespace {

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
    controller.processAccelerometer(sample(4, 0, g, 0));
    EXPECT_TRUE(samples.empty());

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

TEST(GameViewController, ItsAccelerometerSwitchGoesWithIt) {
    {
        GameViewController controller;
        grelt::platform::startAccelerometer();
        EXPECT_TRUE(controller.listeningAccelerometer());
    }
    grelt::platform::startAccelerometer();  // nobody left to start: nothing happens
    GameViewController later;
    EXPECT_FALSE(later.listeningAccelerometer());
}

} // namespace
} // namespace shell
