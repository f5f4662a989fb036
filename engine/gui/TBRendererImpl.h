#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/IRenderBackend.h"
#include "engine/render/RenderPass.h"
#include "tb/TBRenderer.h"

namespace grelt {

class RenderManager;

// The GUI toolkit's renderer on the engine: a paint collects textured,
// coloured rectangles into one vertex array, cut into batches wherever the
// texture or the clip rectangle changes; the end of the paint uploads the
// vertices once and draws each batch as one render operation with its
// scissor rectangle. The render manager's GUI pass sets the pixel
// projection (origin top left, y down) before the paint. Main thread only.
class TBRendererImpl : public tb::TBRenderer {
public:
    static constexpr int kMaxVertices = 16384;
    static constexpr int kMaxIndices = 24576;
    // Floats per vertex: position 3, texcoord 2, colour 4.
    static constexpr int kVertexFloats = 9;

    struct Rect {
        std::int32_t x = 0, y = 0, w = 0, h = 0;
        friend bool operator==(const Rect&, const Rect&) = default;
    };

    struct Batch {
        Rect clip;
        TextureHandle texture = kInvalidHandle;
        std::uint32_t firstVertex = 0;
        std::uint32_t quadCount = 0;
    };

    class TBBitmapImpl;

    // Vertex storage, the batches of the paint and the GPU buffers they are
    // drawn from.
    class QuadBatcher {
    public:
        explicit QuadBatcher(TBRendererImpl& renderer);
        ~QuadBatcher();
        QuadBatcher(const QuadBatcher&) = delete;
        QuadBatcher& operator=(const QuadBatcher&) = delete;

        void addQuad(const tb::TBRect& dst, const tb::TBRect& src, std::uint32_t rgba, TBBitmapImpl* bitmap,
                     tb::TBBitmapFragment* fragment);
        void closeBatch();
        void flush();
        // Forgets the quads and batches not drawn yet.
        void discard();

        RenderPass pass;
        std::vector<Batch> batches;
        std::vector<float> vertices;
        std::int32_t vertexCount = 0;
        std::int32_t quadCount = 0;
        std::uint32_t batchStart = 0;
        TBBitmapImpl* currentBitmap = nullptr;
        tb::TBBitmapFragment* currentFragment = nullptr;
        Rect clip;
        std::int32_t batchId = 0;
        float uMin = 0, vMin = 0, uMax = 0, vMax = 0;
        bool closing = false;
        VertexBufferHandle vertexBuffer = kInvalidHandle;
        IndexBufferHandle indexBuffer = kInvalidHandle;

    private:
        TBRendererImpl& m_renderer;
    };

    // A toolkit bitmap as a back-end texture (RGBA8, bilinear, repeating).
    class TBBitmapImpl : public tb::TBBitmap {
    public:
        TBBitmapImpl(TBRendererImpl& renderer, int width, int height, const std::uint32_t* pixels);
        ~TBBitmapImpl() override;
        int Width() override { return m_width; }
        int Height() override { return m_height; }
        void SetData(std::uint32_t* data) override;
        TextureHandle getTexture() const { return m_texture; }

    private:
        TBRendererImpl& m_renderer;
        int m_width;
        int m_height;
        TextureHandle m_texture = kInvalidHandle;
    };

    explicit TBRendererImpl(RenderManager& renderManager);
    ~TBRendererImpl() override;

    void BeginPaint(int render_target_w, int render_target_h) override;
    void EndPaint() override;
    // Ends a paint cut short (out of memory in a widget's paint) without
    // drawing what it batched: the renderer is back unmoved and opaque, and
    // nothing of the paint refers to the bitmaps afterwards or reaches the
    // next one.
    void cancelPaint();
    void Translate(int dx, int dy) override;
    void SetOpacity(float opacity) override;
    float GetOpacity() override;
    tb::TBRect SetClipRect(const tb::TBRect& rect, bool add_to_current) override;
    tb::TBRect GetClipRect() override;
    void DrawBitmap(const tb::TBRect& dst_rect, const tb::TBRect& src_rect,
                    tb::TBBitmapFragment* bitmap_fragment) override;
    void DrawBitmap(const tb::TBRect& dst_rect, const tb::TBRect& src_rect, tb::TBBitmap* bitmap) override;
    void DrawBitmapColored(const tb::TBRect& dst_rect, const tb::TBRect& src_rect, const tb::TBColor& color,
                           tb::TBBitmapFragment* bitmap_fragment) override;
    void DrawBitmapColored(const tb::TBRect& dst_rect, const tb::TBRect& src_rect, const tb::TBColor& color,
                           tb::TBBitmap* bitmap) override;
    void DrawBitmapTile(const tb::TBRect& dst_rect, tb::TBBitmap* bitmap) override;
    void FlushBitmapFragment(tb::TBBitmapFragment* bitmap_fragment) override;
    tb::TBBitmap* CreateBitmap(int width, int height, std::uint32_t* data) override;
    void InvokeContextLost() override;
    void InvokeContextRestored() override;

    RenderManager& getRenderManager() const { return m_renderManager; }
    // Null between a context loss and its restoration.
    QuadBatcher* getBatcher() const { return m_batcher.get(); }
    std::uint8_t getOpacityByte() const { return m_opacity; }

private:
    IRenderBackend* backend() const;
    void addQuad(const tb::TBRect& dst, const tb::TBRect& src, std::uint32_t rgba, tb::TBBitmap* bitmap,
                 tb::TBBitmapFragment* fragment);

    RenderManager& m_renderManager;
    std::uint8_t m_opacity = 255;
    Rect m_screen;
    Rect m_clip;
    std::int32_t m_translationX = 0;
    std::int32_t m_translationY = 0;
    std::unique_ptr<QuadBatcher> m_batcher;
};

}  // namespace grelt
