#pragma once

#include <memory>

#include "shell/linux/GreltView.h"

namespace shell {

// The root controller: owns the drawing view and the accelerometer switch
// (the desktop has no accelerometer, so listening only flips the flag).
class GameViewController {
public:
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

private:
    std::unique_ptr<GreltView> m_metalView;
    bool m_listeningAccelerometer = false;
};

} // namespace shell
