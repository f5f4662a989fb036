#pragma once
#include "Metal/Metal.h"

#include <mutex>

namespace MTK {

struct Size {
    double width = 0.0;
    double height = 0.0;
};

struct Rect {
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
};

class View;

class ViewDelegate {
public:
    virtual ~ViewDelegate() = default;
    virtual void drawInMTKView(View& view) = 0;
    virtual void drawableSizeWillChange(View& view, Size size) = 0;
};

// A view whose drawables are in-memory textures. Presenting hands the
// finished colour texture to a pluggable presenter (a window on the desktop)
// and keeps it for read-back.
class View {
public:
    // Called on the execution thread once a presented frame has been drawn.
    using Presenter = std::function<void(const MTL::Texture& colour)>;

    View(Rect frame, MTL::DevicePtr device);
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    MTL::DevicePtr device() const { return m_device; }
    void setDevice(MTL::DevicePtr device) { m_device = std::move(device); }

    MTL::PixelFormat colorPixelFormat() const { return m_colorFormat; }
    void setColorPixelFormat(MTL::PixelFormat format) { m_colorFormat = format; }
    MTL::PixelFormat depthStencilPixelFormat() const { return m_depthFormat; }
    void setDepthStencilPixelFormat(MTL::PixelFormat format) { m_depthFormat = format; }
    MTL::UInteger sampleCount() const { return m_sampleCount; }
    void setSampleCount(MTL::UInteger count) { m_sampleCount = count; }
    int preferredFramesPerSecond() const { return m_framesPerSecond; }
    void setPreferredFramesPerSecond(int fps) { m_framesPerSecond = fps; }
    MTL::ClearColor clearColor() const { return m_clearColor; }
    void setClearColor(MTL::ClearColor colour) { m_clearColor = colour; }
    double clearDepth() const { return m_clearDepth; }
    void setClearDepth(double depth) { m_clearDepth = depth; }
    bool isMultipleTouchEnabled() const { return m_multipleTouch; }
    void setMultipleTouchEnabled(bool on) { m_multipleTouch = on; }
    bool isUserInteractionEnabled() const { return m_userInteraction; }
    void setUserInteractionEnabled(bool on) { m_userInteraction = on; }
    Rect frame() const { return m_frame; }

    ViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(ViewDelegate* delegate) { m_delegate = delegate; }

    // In pixels; setting a different size tells the delegate.
    Size drawableSize() const { return m_drawableSize; }
    void setDrawableSize(Size size);

    // The drawable of the current draw: the same one until draw() returns.
    // Null while drawables are switched off (test switch) or the size is 0.
    MTL::DrawablePtr currentDrawable();
    // Colour = current drawable (load clear, store), depth = the view's
    // depth texture when the depth format is Depth32Float (load clear).
    MTL::RenderPassDescriptorPtr currentRenderPassDescriptor();

    // One frame: the delegate's drawInMTKView, then the current drawable is let go.
    void draw();

    void setPresenter(Presenter presenter);
    void setDrawablesAvailable(bool available) { m_drawablesAvailable = available; }

    // The colour texture presented last (after its command buffer completed).
    MTL::TexturePtr lastPresentedTexture() const;
    // PNG of the last presented frame; false when there is none or writing fails.
    bool captureFrame(const std::string& path) const;

    struct Shared; // state that presented drawables reach after the view is gone

private:
    void ensureTextures();

    Rect m_frame;
    MTL::DevicePtr m_device;
    MTL::PixelFormat m_colorFormat = MTL::PixelFormat::BGRA8Unorm;
    MTL::PixelFormat m_depthFormat = MTL::PixelFormat::Invalid;
    MTL::UInteger m_sampleCount = 1;
    int m_framesPerSecond = 60;
    MTL::ClearColor m_clearColor{0.0, 0.0, 0.0, 1.0};
    double m_clearDepth = 1.0;
    bool m_multipleTouch = false;
    bool m_userInteraction = true;
    ViewDelegate* m_delegate = nullptr;
    Size m_drawableSize;
    bool m_drawablesAvailable = true;

    static constexpr int kDrawables = 3;
    MTL::TexturePtr m_colour[kDrawables];
    MTL::TexturePtr m_depth;
    int m_next = 0;
    MTL::DrawablePtr m_current;
    MTL::RenderPassDescriptorPtr m_currentPass;
    std::shared_ptr<Shared> m_shared;
};

// Writes level 0 of an RGBA8 or BGRA8 texture as a PNG file.
bool writePNG(const MTL::Texture& texture, const std::string& path);

} // namespace MTK
