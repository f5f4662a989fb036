#include "shell/linux/GameViewController.h"

#include "engine/platform/Platform.h"

namespace shell {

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

} // namespace shell
