#pragma once
#include <cstdint>
#include <vector>

#include "tb/TBColor.h"
#include "tb/TBGeometry.h"

namespace tb {

class TBBitmapFragment;

// A texture of the host renderer, RGBA8.
class TBBitmap {
public:
    virtual ~TBBitmap() = default;
    virtual int Width() = 0;
    virtual int Height() = 0;
    // Replaces the whole image (Width() * Height() pixels).
    virtual void SetData(uint32_t* data) = 0;
};

class TBRendererListener {
public:
    virtual ~TBRendererListener() = default;
    virtual void OnContextLost() = 0;
    virtual void OnContextRestored() = 0;
};

// What the toolkit draws with; the host implements it. Rectangles are in
// pixels, relative to the current translation.
class TBRenderer {
public:
    enum BATCH_HINT { BATCH_HINT_DRAW_BITMAP_FRAGMENT };

    virtual ~TBRenderer() = default;
    virtual void BeginPaint(int render_target_w, int render_target_h) = 0;
    virtual void EndPaint() = 0;
    virtual void Translate(int dx, int dy) = 0;
    virtual void SetOpacity(float opacity) = 0;
    virtual float GetOpacity() = 0;
    // Returns the previous clip rectangle.
    virtual TBRect SetClipRect(const TBRect& rect, bool add_to_current) = 0;
    virtual TBRect GetClipRect() = 0;
    virtual void DrawBitmap(const TBRect& dst_rect, const TBRect& src_rect, TBBitmapFragment* bitmap_fragment) = 0;
    virtual void DrawBitmap(const TBRect& dst_rect, const TBRect& src_rect, TBBitmap* bitmap) = 0;
    virtual void DrawBitmapColored(const TBRect& dst_rect, const TBRect& src_rect, const TBColor& color,
                                   TBBitmapFragment* bitmap_fragment) = 0;
    // A null bitmap draws an untextured (solid) rectangle.
    virtual void DrawBitmapColored(const TBRect& dst_rect, const TBRect& src_rect, const TBColor& color,
                                   TBBitmap* bitmap) = 0;
    virtual void DrawBitmapTile(const TBRect& dst_rect, TBBitmap* bitmap) = 0;
    virtual void FlushBitmapFragment(TBBitmapFragment* bitmap_fragment) = 0;
    virtual TBBitmap* CreateBitmap(int width, int height, uint32_t* data) = 0;
    virtual void InvokeContextLost();
    virtual void InvokeContextRestored();
    virtual void BeginBatchHint(BATCH_HINT hint) { (void)hint; }
    virtual void EndBatchHint() {}

    // Solid fill and one-pixel outline, through DrawBitmapColored.
    void DrawRectFill(const TBRect& dst_rect, const TBColor& color);
    void DrawRect(const TBRect& dst_rect, const TBColor& color);

    void AddListener(TBRendererListener* listener);
    void RemoveListener(TBRendererListener* listener);

private:
    std::vector<TBRendererListener*> listeners_;
};

}  // namespace tb
