#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "MetalKit/MetalKit.h"
#include "os/Event.h"

namespace shell {

// The drawing view: a MetalKit view that is its own delegate once the engine
// has started, delivering one engine step per draw and turning touches (in
// view points) into input events in pixels.
class GreltView final : public MTK::View, public MTK::ViewDelegate {
public:
    // Where touches and controller notices go: the input manager's feed.
    struct InputSink {
        std::function<void(std::int64_t touchId, int x, int y, int state)> touch;
        std::function<void(std::int64_t key, bool gamepad)> controllerConnected;
        std::function<void(std::int64_t key)> controllerDisconnected;
    };

    // Null without a device, after logging why.
    static std::unique_ptr<GreltView> create(MTK::Rect frame, MTL::DevicePtr device, double screenScale);

    // Asks the game for its parameters, starts the engine at `pixelWidth` x
    // `pixelHeight`, starts the game, then begins taking frames. False when
    // the engine or the game did not start; then no frame is ever drawn.
    bool startupEngine(int pixelWidth, int pixelHeight);

    void drawInMTKView(MTK::View& view) override;
    void drawableSizeWillChange(MTK::View& view, MTK::Size size) override;

    // Every touch of one phase: point x scale, truncated.
    void processTouch(const os::Event& touch);
    void controllerWasConnected(const os::Event& pad);
    void controllerWasDisconnected(const os::Event& pad);

    void setInputSink(InputSink sink) { m_sink = std::move(sink); }

    int viewportX() const { return m_viewportX; }
    int viewportY() const { return m_viewportY; }
    double screenScale() const { return m_screenScale; }

private:
    GreltView(MTK::Rect frame, MTL::DevicePtr device, double screenScale);

    std::int32_t m_viewportX = 0;
    std::int32_t m_viewportY = 0;
    double m_screenScale = 1.0;
    InputSink m_sink;
};

} // namespace shell
