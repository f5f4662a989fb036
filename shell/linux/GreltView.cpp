#include "shell/linux/GreltView.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/controller/AppDelegate.h"
#include "engine/controller/EngineController.h"
#include "engine/platform/Platform.h"
#include "os/AudioSession.h"

namespace shell {

namespace {

// Truncation as the platform converts points; out-of-range values (a touch
// far outside any screen) are pinned instead of overflowing.
int toPixel(double value) {
    const double t = std::trunc(value);
    if (!(t > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (!(t < std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(t);
}

} // namespace

std::unique_ptr<GreltView> GreltView::create(MTK::Rect frame, MTL::DevicePtr device, double screenScale) {
    if (!device) {
        std::fprintf(stderr, "Failed to init View. Metal device is not available\n");
        return nullptr;
    }
    return std::unique_ptr<GreltView>(new GreltView(frame, std::move(device), screenScale));
}

GreltView::GreltView(MTK::Rect frame, MTL::DevicePtr device, double screenScale)
    : MTK::View(frame, std::move(device)), m_screenScale(screenScale) {
    setMultipleTouchEnabled(true);
    setPreferredFramesPerSecond(60);
    setColorPixelFormat(MTL::PixelFormat::BGRA8Unorm);
    setDepthStencilPixelFormat(MTL::PixelFormat::Depth32Float);
    setUserInteractionEnabled(true);
}

bool GreltView::startupEngine(int pixelWidth, int pixelHeight) {
    grelt::AppDelegate* game = grelt::getAppDelegate();
    if (game == nullptr) {
        return false;
    }
    grelt::EngineInitParams params = game->getInitParams();
    params.windowWidth = pixelWidth;
    params.windowHeight = pixelHeight;
    params.nativeView = static_cast<MTK::View*>(this);
    if (!grelt::startEngine(params)) {
        return false;
    }
    if (!game->onAppStarted()) {
        return false;
    }
    os::AudioSession& audio = os::AudioSession::shared();
    audio.setCategory(os::AudioSession::Category::Ambient);
    audio.setActive(true);
    setDelegate(this);
    drawableSizeWillChange(*this, drawableSize());
    return true;
}

void GreltView::drawInMTKView(MTK::View&) { grelt::svc().step(); }

void GreltView::drawableSizeWillChange(MTK::View&, MTK::Size size) {
    m_viewportX = toPixel(size.width);
    m_viewportY = toPixel(size.height);
}

void GreltView::processTouch(const os::Event& touch) {
    const int x = toPixel(touch.x * m_screenScale);
    const int y = toPixel(touch.y * m_screenScale);
    if (m_sink.touch) {
        m_sink.touch(touch.touchId, x, y, static_cast<int>(touch.phase));
    }
}

void GreltView::controllerWasConnected(const os::Event& pad) {
    std::printf("Controller connected\nName: %s\n", pad.name.c_str());
    // Every pad has the standard layout through SDL's game-controller API.
    if (m_sink.controllerConnected) {
        m_sink.controllerConnected(pad.pad, true);
    }
}

void GreltView::controllerWasDisconnected(const os::Event& pad) {
    std::printf("Controller disconnected:\n%s\n", pad.name.c_str());
    if (m_sink.controllerDisconnected) {
        m_sink.controllerDisconnected(pad.pad);
    }
}

} // namespace shell
