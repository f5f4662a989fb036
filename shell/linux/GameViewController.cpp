#include "shell/linux/GameViewController.h"

#include "engine/platform/Platform.h"

namespace shell {

namespace {

// Standard gravity in m/s^2, the unit SDL's pad sensors report in.
constexpr double kStandardGravity = 9.80665;

} // namespace

GameViewController::GameViewController() {
    grelt::platform::setAccelerometerHandlers([this] { startAccelerometerListener(); },
                                              [this] { stopAccelerometerListener(); });
}

GameViewController::~GameViewController() {
    m_metalView.reset();
    grelt::platform::setAccelerometerHandlers({}, {});
}

bool GameViewController::viewDidLoad(int width, int height, double screenScale) {
    m_metalView = GreltView::create(MTK::Rect{0, 0, width / screenScale, height / screenScale},
                                    MTL::CreateSystemDefaultDevice(), screenScale);
    if (!m_metalView) {
        return false;
    }
    m_metalView->setDrawableSize({static_cast<double>(width), static_cast<double>(height)});
    return m_metalView->startupEngine(width, height);
}

void GameViewController::startAccelerometerListener() { m_listeningAccelerometer = true; }

void GameViewController::stopAccelerometerListener() { m_listeningAccelerometer = false; }

void GameViewController::setAccelerometerReceiver(AccelerometerReceiver receiver) {
    m_accelerometer = std::move(receiver);
    if (m_accelerometer.availability) {
        m_accelerometer.availability(accelerometerAvailable());
    }
}

void GameViewController::padConnected(const os::Event& pad) {
    if (!pad.hasAccelerometer || !m_sensorPads.insert(pad.pad).second) {
        return;
    }
    if (m_sensorPads.size() == 1 && m_accelerometer.availability) {
        m_accelerometer.availability(true);
    }
}

void GameViewController::padDisconnected(const os::Event& pad) {
    if (m_sensorPads.erase(pad.pad) == 0) {
        return;
    }
    if (m_sensorPads.empty() && m_accelerometer.availability) {
        m_accelerometer.availability(false);
    }
}

void GameViewController::processAccelerometer(const os::Event& sample) {
    if (!m_listeningAccelerometer || m_sensorPads.count(sample.pad) == 0 || !m_accelerometer.sample) {
        return;
    }
    const auto [x, y, z] = deviceAcceleration(sample.x, sample.y, sample.z);
    m_accelerometer.sample(x, y, z);
}

std::array<double, 3> GameViewController::deviceAcceleration(double padX, double padY, double padZ) {
    // A pad held in front of the player is a landscape-left device held up:
    // the pad's up is the device's +x, its right the device's -y, and both
    // face the player (+z). The device reports gravity pulling, the pad the
    // floor pushing, hence the change of sign.
    return {-padY / kStandardGravity, padX / kStandardGravity, -padZ / kStandardGravity};
}

} // namespace shell
