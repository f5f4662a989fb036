/*
 * Stands in for a real drawing backend by turning draw requests into a list that tests can
 * inspect. The draw methods funnel into Add, which applies the current translation and clip and
 * stores the result with the opacity of that moment. BeginPaint empties the list and resets this
 * state, so calls describes only the latest frame.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tb/TBBitmapFragment.h"
#include "tb/TBRenderer.h"

namespace tbtest {

// A renderer that records what it is asked to draw, in screen pixels, and
// keeps bitmaps as plain pixel arrays so tests can look inside them.
class TestBitmap : public tb::TBBitmap {
public:
    // Null data leaves the pixels zeroed and uploads at 0; otherwise the first copy already counts
    // as one upload.
    TestBitmap(int w, int h, const uint32_t* data) : w_(w), h_(h), pixels(static_cast<size_t>(w) * h) {
        if (data) SetData(const_cast<uint32_t*>(data));
    }
    int Width() override { return w_; }
    int Height() override { return h_; }
    void SetData(uint32_t* data) override {
        // The source must hold at least width times height values, since its length is not passed.
        pixels.assign(data, data + static_cast<size_t>(w_) * h_);
        ++uploads;
    }
    int w_, h_;
    std::vector<uint32_t> pixels;
    int uploads = 0;
};

struct DrawCall {
    tb::TBRect dst;  // screen coordinates, clipped
    tb::TBRect src;
    tb::TBColor color;
    bool textured = false;
    // Not owned, so it is usable only while the bitmap lives.
    tb::TBBitmap* bitmap = nullptr;
    float opacity = 1.0f;
};

class TestRenderer : public tb::TBRenderer {
public:
    void BeginPaint(int w, int h) override {
        calls.clear();
        clip_ = tb::TBRect(0, 0, w, h);
        tx_ = ty_ = 0;
        opacity_ = 1.0f;
    }
    void EndPaint() override {}
    void Translate(int dx, int dy) override { tx_ += dx; ty_ += dy; }
    void SetOpacity(float o) override { opacity_ = o; }
    float GetOpacity() override { return opacity_; }
    tb::TBRect SetClipRect(const tb::TBRect& r, bool add) override {
        // The old clip is returned relative to the current translation, so restoring it needs the
        // same translation. With tx_ at 10, a screen clip starting at x 0 is returned as starting
        // at -10.
        tb::TBRect old = clip_.Offset(-tx_, -ty_);
        clip_ = r.Offset(tx_, ty_);
        if (add) clip_ = clip_.Clip(old.Offset(tx_, ty_));
        return old;
    }
    tb::TBRect GetClipRect() override { return clip_.Offset(-tx_, -ty_); }
    void DrawBitmap(const tb::TBRect& dst, const tb::TBRect& src, tb::TBBitmapFragment* f) override {
        tb::TBBitmap* b = f->GetBitmap(true);
        // The source is relative to the fragment, so the fragment's position is added to get
        // bitmap coordinates. Without a bitmap nothing is recorded.
        if (b) Add(dst, src.Offset(f->rect.x, f->rect.y), tb::TBColor(255, 255, 255), b);
    }
    void DrawBitmap(const tb::TBRect& dst, const tb::TBRect& src, tb::TBBitmap* b) override {
        Add(dst, src, tb::TBColor(255, 255, 255), b);
    }
    void DrawBitmapColored(const tb::TBRect& dst, const tb::TBRect& src, const tb::TBColor& c, tb::TBBitmapFragment* f) override {
        tb::TBBitmap* b = f->GetBitmap(true);
        if (b) Add(dst, src.Offset(f->rect.x, f->rect.y), c, b);
    }
    void DrawBitmapColored(const tb::TBRect& dst, const tb::TBRect& src, const tb::TBColor& c, tb::TBBitmap* b) override {
        Add(dst, src, c, b);
    }
    // A tiled draw is recorded as one call, with the untranslated destination as its source.
    void DrawBitmapTile(const tb::TBRect& dst, tb::TBBitmap* b) override { Add(dst, dst, tb::TBColor(255, 255, 255), b); }
    void FlushBitmapFragment(tb::TBBitmapFragment*) override {}
    tb::TBBitmap* CreateBitmap(int w, int h, uint32_t* data) override {
        ++bitmaps_created;
        return new TestBitmap(w, h, data);
    }

    // Solid fills with a given colour, in drawing order.
    std::vector<DrawCall> FillsOf(const tb::TBColor& c) const {
        std::vector<DrawCall> out;
        for (const auto& d : calls)
            if (!d.textured && d.color == c) out.push_back(d);
        return out;
    }

    std::vector<DrawCall> calls;
    int bitmaps_created = 0;

private:
    void Add(const tb::TBRect& dst, const tb::TBRect& src, const tb::TBColor& c, tb::TBBitmap* b) {
        tb::TBRect screen = dst.Offset(tx_, ty_).Clip(clip_);
        // Fully clipped draws leave no record. For partly clipped ones only the destination
        // shrinks; src stays as requested.
        if (screen.IsEmpty()) return;
        calls.push_back({screen, src, c, b != nullptr, b, opacity_});
    }
    // Kept in screen coordinates, so later translations do not move it.
    tb::TBRect clip_;
    int tx_ = 0, ty_ = 0;
    float opacity_ = 1.0f;
};

}  // namespace tbtest
