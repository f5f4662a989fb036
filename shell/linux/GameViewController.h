#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include "os/Event.h"
#include "shell/linux/GreltView.h"

namespace shell {

// The root controller: owns the drawing view and the accelerometer. A
// desktop has no accelerometer of its own; game pads with a motion sensor
// stand in for one, held in front of the player the way a phone is held in
// landscape-left.
class GameViewController {
public:
    // The game's side of the accelerometer: whether one is present (told at
    // once and at every change) and each sample while listening, in g along
    // the device's axes.
    struct AccelerometerReceiver {
        std::function<void(bool available)> availability;
        std::function<void(double x, double y, double z)> sample;
    };

    GameViewController();
    ~GameViewController();
    GameViewController(const GameViewController&) = delete;
    GameViewController& operator=(const GameViewController&) = delete;

    // Makes the view on the system default device with a drawable of
    // width x height pixels and starts the engine in it. False when there is
    // no device (the view logs it) or start-up failed.
    bool viewDidLoad(int width, int height, double screenScale);

    GreltView* view() const { return m_metalView.get(); }

    void startAccelerometerListener();
    void stopAccelerometerListener();
    bool listeningAccelerometer() const { return m_listeningAccelerometer; }

    void setAccelerometerReceiver(AccelerometerReceiver receiver);
    bool accelerometerAvailable() const { return !m_sensorPads.empty(); }
    // Pads come and go; those with a sensor make the accelerometer available.
    void padConnected(const os::Event& pad);
    void padDisconnected(const os::Event& pad);
    // A pad's sample; reaches the game only while listening.
    void processAccelerometer(const os::Event& sample);

    // A pad's reading (m/s^2 along its own axes, up while at rest) as the
    // device's accelerometer reports it: g along the axes of a device in
    // landscape-left, gravity pulling negative.
    static std::array<double, 3> deviceAcceleration(double padX, double padY, double padZ);

private:
    std::unique_ptr<GreltView> m_metalView;
    bool m_listeningAccelerometer = false;
    std::set<std::int32_t> m_sensorPads;
    AccelerometerReceiver m_accelerometer;
};

} // namespace shell
