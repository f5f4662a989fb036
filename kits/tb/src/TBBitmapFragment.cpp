/*
 * Packs images into shared atlas maps and turns each map into a renderer bitmap when one is asked
 * for. The manager offers a new image to its maps in turn and adds a map when none has room.
 * Place() writes to the map's own pixels and marks it dirty; GetBitmap(true) later creates or
 * refreshes the bitmap. Since those pixels are kept, losing the renderer's context costs only the
 * bitmaps.
 */
#include "tb/TBBitmapFragment.h"

#include <algorithm>
#include <cstring>

#include "tb/TBCore.h"

namespace tb {

TBBitmap* TBBitmapFragment::GetBitmap(bool validate) { return map ? map->GetBitmap(validate) : nullptr; }

TBBitmapFragmentMap::TBBitmapFragmentMap(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), 0) {}

TBBitmapFragmentMap::~TBBitmapFragmentMap() { DropBitmap(); }

void TBBitmapFragmentMap::DropBitmap() {
    delete bitmap_;
    bitmap_ = nullptr;
    dirty_ = true;
}

// Fills the map in shelves: images go left to right, and a shelf is as high as its tallest image.
// In a map 256 wide, images 100 wide take 101 columns each, so the third (202 + 101 > 256) opens a
// new shelf below.
bool TBBitmapFragmentMap::Place(int w, int h, const uint32_t* data, TBRect& out) {
    // One pixel of border keeps bilinear sampling from bleeding between images.
    int pw = w + 1, ph = h + 1;
    if (pw > width_ || ph > height_) return false;
    if (shelf_x_ + pw > width_) {
        shelf_y_ += shelf_h_;
        shelf_x_ = 0;
        shelf_h_ = 0;
    }
    if (shelf_y_ + ph > height_) return false;
    out = TBRect(shelf_x_, shelf_y_, w, h);
    // Without data the place is still reserved, and its pixels stay as they are.
    if (data)
        for (int y = 0; y < h; ++y)
            std::memcpy(&pixels_[static_cast<size_t>(shelf_y_ + y) * width_ + shelf_x_], data + static_cast<size_t>(y) * w,
                        static_cast<size_t>(w) * 4);
    shelf_x_ += pw;
    shelf_h_ = std::max(shelf_h_, ph);
    dirty_ = true;
    return true;
}

TBBitmap* TBBitmapFragmentMap::GetBitmap(bool validate) {
    // Without validation the caller gets the bitmap as it stands, which may be null or older than
    // the pixels.
    if (!validate) return bitmap_;
    if (!g_renderer) return bitmap_;
    if (!bitmap_) {
        bitmap_ = g_renderer->CreateBitmap(width_, height_, pixels_.data());
        dirty_ = false;
    } else if (dirty_) {
        bitmap_->SetData(pixels_.data());
        dirty_ = false;
    }
    return bitmap_;
}

namespace {
std::vector<TBBitmapFragmentManager*>& managers() {
    // A static inside the function exists from its first use on, so even a manager built during
    // static initialization finds the list ready.
    static std::vector<TBBitmapFragmentManager*> m;
    return m;
}
}  // namespace

void tb_bitmap_fragments_context_lost() {
    for (TBBitmapFragmentManager* m : managers()) m->OnContextLost();
}

TBBitmapFragmentManager::TBBitmapFragmentManager(int atlas_size) : atlas_size_(atlas_size) { managers().push_back(this); }

TBBitmapFragmentManager::~TBBitmapFragmentManager() {
    auto& m = managers();
    m.erase(std::remove(m.begin(), m.end(), this), m.end());
}

TBBitmapFragment* TBBitmapFragmentManager::CreateNewFragment(const TBID& id, int w, int h, const uint32_t* data) {
    if (w <= 0 || h <= 0) return nullptr;
    // An id already in use wins: the new size and pixels are ignored.
    if (TBBitmapFragment* existing = GetFragment(id)) return existing;
    TBRect r;
    TBBitmapFragmentMap* map = nullptr;
    for (auto& m : maps_)
        if (m->Place(w, h, data, r)) { map = m.get(); break; }
    if (!map) {
        // Images larger than the atlas get a map of their own size.
        int mw = std::max(atlas_size_, w + 1), mh = std::max(atlas_size_, h + 1);
        // Multiplying as long long keeps the product from overflowing int. With an atlas size of
        // 512, an image of 600 x 40 asks for a map of 601 x 512.
        if (static_cast<long long>(mw) * mh > 4096LL * 4096LL) return nullptr;
        maps_.push_back(std::make_unique<TBBitmapFragmentMap>(mw, mh));
        map = maps_.back().get();
        if (!map->Place(w, h, data, r)) return nullptr;
    }
    auto frag = std::make_unique<TBBitmapFragment>();
    frag->map = map;
    frag->rect = r;
    frag->id = id;
    TBBitmapFragment* out = frag.get();
    fragments_[id] = std::move(frag);
    return out;
}

TBBitmapFragment* TBBitmapFragmentManager::GetFragment(const TBID& id) const {
    auto it = fragments_.find(id);
    return it == fragments_.end() ? nullptr : it->second.get();
}

void TBBitmapFragmentManager::Clear() {
    // Fragments hold raw pointers to their maps, so both go together. Fragment pointers handed out
    // earlier are dead after this.
    fragments_.clear();
    maps_.clear();
}

void TBBitmapFragmentManager::OnContextLost() {
    for (auto& m : maps_) m->DropBitmap();
}

}  // namespace tb
