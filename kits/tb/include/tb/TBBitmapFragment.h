#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "tb/TBGeometry.h"
#include "tb/TBID.h"
#include "tb/TBRenderer.h"

namespace tb {

class TBBitmapFragmentMap;

// A rectangle of an atlas bitmap: a glyph or a skin image.
class TBBitmapFragment {
public:
    int Width() const { return rect.w; }
    int Height() const { return rect.h; }
    // The atlas bitmap; with validate, pending pixel changes are uploaded
    // (and the bitmap created) first. Null without a renderer.
    TBBitmap* GetBitmap(bool validate = true);

    TBBitmapFragmentMap* map = nullptr;
    TBRect rect;
    TBID id;
    uint32_t batch_id = 0xffffffffu;
};

// One atlas: a pixel buffer packed in shelves, uploaded as one bitmap.
class TBBitmapFragmentMap {
public:
    TBBitmapFragmentMap(int width, int height);
    ~TBBitmapFragmentMap();
    // Copies w*h RGBA pixels in; false when there is no room.
    bool Place(int w, int h, const uint32_t* data, TBRect& out);
    TBBitmap* GetBitmap(bool validate);
    void DropBitmap();  // the renderer lost its context
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    int width_, height_;
    std::vector<uint32_t> pixels_;
    int shelf_x_ = 0, shelf_y_ = 0, shelf_h_ = 0;
    bool dirty_ = true;
    TBBitmap* bitmap_ = nullptr;
};

// Owns atlases and the fragments placed in them, looked up by id.
class TBBitmapFragmentManager : public TBRendererListener {
public:
    explicit TBBitmapFragmentManager(int atlas_size = 512);
    ~TBBitmapFragmentManager() override;
    // Null when the image is larger than an atlas or empty.
    TBBitmapFragment* CreateNewFragment(const TBID& id, int w, int h, const uint32_t* data);
    TBBitmapFragment* GetFragment(const TBID& id) const;
    void Clear();
    int GetNumMaps() const { return static_cast<int>(maps_.size()); }

    void OnContextLost() override;
    void OnContextRestored() override {}

private:
    int atlas_size_;
    std::vector<std::unique_ptr<TBBitmapFragmentMap>> maps_;
    std::unordered_map<TBID, std::unique_ptr<TBBitmapFragment>> fragments_;
};

}  // namespace tb
