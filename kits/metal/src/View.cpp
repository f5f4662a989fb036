/*
 * Hands out one drawable per frame from a ring of colour textures, together with a render pass
 * that clears it, and can save the last presented frame as a PNG. The drawable and the pass are
 * made on first request and stay the same until draw() returns from the delegate and drops them.
 * Presenting records the texture and passes it to the presenter through state that the view and
 * its drawables own jointly.
 */
#include "MetalKit/MTKView.h"

#include <cmath>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if __has_include(<stb/stb_image_write.h>)
#include <stb/stb_image_write.h>
#else
#include <stb_image_write.h>
#endif

namespace MTK {

// Kept apart from the view and held by shared_ptr, so a drawable presented after the view is gone
// still finds its mutex and presenter. The mutex guards both other fields.
struct View::Shared {
    std::mutex mutex;
    Presenter presenter;
    MTL::TexturePtr last;
};

namespace {

class ViewDrawable : public MTL::Drawable {
public:
    ViewDrawable(MTL::TexturePtr texture, std::shared_ptr<View::Shared> shared)
        : m_texture(std::move(texture)), m_shared(std::move(shared))
    {
    }
    MTL::TexturePtr texture() const override { return m_texture; }
    void present() override
    {
        // The presenter is copied under the lock but called after it is released, so it can call
        // setPresenter or lastPresentedTexture without deadlocking.
        View::Presenter presenter;
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->last = m_texture;
            presenter = m_shared->presenter;
        }
        if (presenter)
            presenter(*m_texture);
    }

private:
    MTL::TexturePtr m_texture;
    std::shared_ptr<View::Shared> m_shared;
};

} // namespace

View::View(Rect frame, MTL::DevicePtr device)
    : m_frame(frame), m_device(std::move(device)), m_shared(std::make_shared<Shared>())
{
    m_drawableSize = Size{std::floor(frame.width), std::floor(frame.height)};
}

View::~View() = default;

void View::setDrawableSize(Size size)
{
    // Sizes are whole pixels and never negative. Going from 640.2 to 640.7 stays at 640 and
    // returns below without telling the delegate.
    size.width = std::floor(std::max(0.0, size.width));
    size.height = std::floor(std::max(0.0, size.height));
    if (size.width == m_drawableSize.width && size.height == m_drawableSize.height)
        return;
    // Stored before the delegate is called, so a delegate that asks the view for its size gets the
    // new one.
    m_drawableSize = size;
    if (m_delegate)
        m_delegate->drawableSizeWillChange(*this, size);
}

void View::ensureTextures()
{
    const auto w = static_cast<MTL::UInteger>(m_drawableSize.width);
    const auto h = static_cast<MTL::UInteger>(m_drawableSize.height);
    // Only the slot about to be used is checked. After a resize the other slots keep their old
    // textures until their turn comes. There is a single depth texture for all slots.
    MTL::TexturePtr& c = m_colour[m_next];
    if (!c || c->width() != w || c->height() != h || c->pixelFormat() != m_colorFormat)
        c = m_device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(m_colorFormat, w, h, false));
    if (m_depthFormat == MTL::PixelFormat::Depth32Float) {
        if (!m_depth || m_depth->width() != w || m_depth->height() != h)
            m_depth = m_device->newTexture(MTL::TextureDescriptor::texture2DDescriptor(m_depthFormat, w, h, false));
    } else {
        m_depth.reset();
    }
}

MTL::DrawablePtr View::currentDrawable()
{
    if (!m_drawablesAvailable || !m_device || m_drawableSize.width < 1 || m_drawableSize.height < 1)
        return nullptr;
    // Repeated calls within a frame return the same drawable, and the ring moves on only when a
    // new one is made. If no texture could be had, m_next stays put and the next call tries the
    // same slot.
    if (!m_current) {
        ensureTextures();
        if (!m_colour[m_next])
            return nullptr;
        m_current = std::make_shared<ViewDrawable>(m_colour[m_next], m_shared);
        m_next = (m_next + 1) % kDrawables;
    }
    return m_current;
}

MTL::RenderPassDescriptorPtr View::currentRenderPassDescriptor()
{
    // A kept pass counts only while its drawable is current, because it points at that drawable's
    // texture.
    if (m_currentPass && m_current)
        return m_currentPass;
    MTL::DrawablePtr d = currentDrawable();
    if (!d)
        return nullptr;
    auto pass = std::make_shared<MTL::RenderPassDescriptor>();
    pass->colorAttachments[0].texture = d->texture();
    pass->colorAttachments[0].loadAction = MTL::LoadAction::Clear;
    pass->colorAttachments[0].storeAction = MTL::StoreAction::Store;
    pass->colorAttachments[0].clearColor = m_clearColor;
    if (m_depth) {
        pass->depthAttachment.texture = m_depth;
        pass->depthAttachment.loadAction = MTL::LoadAction::Clear;
        // Depth is cleared at the start of each such pass, so nothing needs its contents
        // afterwards.
        pass->depthAttachment.storeAction = MTL::StoreAction::DontCare;
        pass->depthAttachment.clearDepth = m_clearDepth;
    }
    m_currentPass = pass;
    return pass;
}

void View::draw()
{
    if (m_delegate)
        m_delegate->drawInMTKView(*this);
    // Ends the frame even without a delegate. If the drawable were kept, the next frame would draw
    // into the same texture again. Anyone still holding the old drawable keeps it alive.
    m_current.reset();
    m_currentPass.reset();
}

void View::setPresenter(Presenter presenter)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->presenter = std::move(presenter);
}

MTL::TexturePtr View::lastPresentedTexture() const
{
    std::lock_guard lock(m_shared->mutex);
    // The texture is still part of the view's ring, so a later frame may draw over it.
    return m_shared->last;
}

bool View::captureFrame(const std::string& path) const
{
    MTL::TexturePtr t = lastPresentedTexture();
    // False until something has been presented.
    return t && writePNG(*t, path);
}

bool writePNG(const MTL::Texture& texture, const std::string& path)
{
    if (texture.pixelFormat() != MTL::PixelFormat::RGBA8Unorm && texture.pixelFormat() != MTL::PixelFormat::BGRA8Unorm)
        return false;
    const auto w = texture.width(), h = texture.height();
    std::vector<std::uint8_t> pixels(w * h * 4);
    texture.getBytes(pixels.data(), w * 4, MTL::Region::Make2D(0, 0, w, h), 0);
    // PNG wants red first, so bytes 0 and 2 of each texel change places: 10, 20, 30, 255 becomes
    // 30, 20, 10, 255. This works on the copy, leaving the texture alone.
    if (texture.pixelFormat() == MTL::PixelFormat::BGRA8Unorm)
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            std::swap(pixels[i], pixels[i + 2]);
    return stbi_write_png(path.c_str(), static_cast<int>(w), static_cast<int>(h), 4, pixels.data(),
                          static_cast<int>(w * 4)) != 0;
}

} // namespace MTK
