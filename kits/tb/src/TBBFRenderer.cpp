/*
 * Loads a bitmap font from a ".tb.txt" node file and an image strip whose glyphs stand side by
 * side with fully transparent columns between them. Load() cuts the strip into runs of visible
 * columns and pairs them, in order, with the characters of the glyph string. Rendering and
 * measuring then look up a code point's run, and rendered glyphs point straight into pixels_
 * rather than at copies.
 */
#include "tb/TBBFRenderer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tb/TBFile.h"
#include "tb/TBImageLoader.h"
#include "tb/TBNode.h"

namespace tb {

namespace {

bool ends_with(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

class BitmapFontFace : public TBFontRenderer {
public:
    bool Load(const char* filename) {
        TBNode node;
        if (!node.ReadFile(filename)) return false;
        const std::string glyphs = node.GetValueString("info>glyph_str", "");
        advance_delta_ = std::clamp(node.GetValueInt("info>advance_delta", 0), -64, 64);
        space_advance_ = std::clamp(node.GetValueInt("info>space_advance", 0), 0, 1024);
        x_ofs_ = std::clamp(node.GetValueInt("info>x_ofs", 0), -64, 64);

        std::string image;
        const std::string name = filename;
        if (const char* own = node.GetValueString("info>image", nullptr)) {
            if (!tb_resolve_data_path(name, own, image)) return false;
        } else if (ends_with(name, ".tb.txt")) {
            // Drops the seven characters of ".tb.txt", so "ui.tb.txt" looks for "ui.png".
            image = name.substr(0, name.size() - 7) + ".png";
        }
        std::unique_ptr<TBImageLoader> strip(TBImageLoader::CreateFromFile(image.c_str()));
        if (glyphs.empty() || !strip || !strip->Data() || strip->Width() <= 0 || strip->Height() <= 0) return false;
        width_ = strip->Width();
        height_ = strip->Height();
        // Copied because the loader is freed when Load() returns, while glyphs are served from
        // these pixels for the life of the face.
        pixels_.assign(strip->Data(), strip->Data() + static_cast<size_t>(width_) * height_);

        // One run of columns with any visible pixel per glyph.
        std::vector<std::pair<int, int>> runs;
        // With visible pixels in columns 1 to 3 and in column 5, this yields the runs (1, 3) and
        // (5, 1).
        for (int x = 0; x < width_;) {
            while (x < width_ && ColumnIsEmpty(x)) ++x;
            int start = x;
            while (x < width_ && !ColumnIsEmpty(x)) ++x;
            if (x > start) runs.emplace_back(start, x - start);
        }
        std::vector<uint32_t> cps;
        int len = static_cast<int>(glyphs.size());
        for (int i = 0; i < len;) cps.push_back(tb_utf8_decode(glyphs.c_str(), len, i));
        // Runs and characters are matched by position alone, so one missing or extra run would
        // shift every glyph after it. A glyph with an empty column inside counts as two runs and
        // makes the font fail to load here.
        if (cps.size() != runs.size()) return false;
        // A character listed twice keeps its last run.
        for (size_t i = 0; i < cps.size(); ++i) glyphs_[cps[i]] = runs[i];

        const int size = node.GetValueInt("info>size", height_);
        metrics_.height = height_;
        // The size gives the baseline's distance from the top: a strip 20 high with size 16 has
        // ascent 16 and descent 4.
        metrics_.ascent = std::clamp(size, 1, height_);
        metrics_.descent = height_ - metrics_.ascent;
        return true;
    }

    bool RenderGlyph(TBFontGlyphData* data, uint32_t cp) override {
        auto it = glyphs_.find(cp);
        if (it == glyphs_.end()) return false;
        // Points at the glyph's first column in the top row; the stride of a whole strip row leads
        // to the same column one row down.
        data->data32 = pixels_.data() + it->second.first;
        data->w = it->second.second;
        data->h = height_;
        data->stride = width_;
        return true;
    }

    void GetGlyphMetrics(TBGlyphMetrics* m, uint32_t cp) override {
        auto it = glyphs_.find(cp);
        m->x = x_ofs_;
        m->y = -metrics_.ascent;
        // A space has no visible column and so no run; like other unknown characters it advances
        // by space_advance_. The floor of 0 keeps a large negative delta from moving the pen back:
        // width 7 with delta -9 gives 0.
        m->advance = it == glyphs_.end() ? space_advance_ : std::max(0, it->second.second + advance_delta_);
        // A bitmap font's glyphs fill the strip's height.
        m->h = it == glyphs_.end() ? 0 : height_;
    }

    TBFontMetrics GetMetrics() override { return metrics_; }

private:
    bool ColumnIsEmpty(int x) const {
        for (int y = 0; y < height_; ++y) {
            uint8_t px[4];
            // Copying the bytes out finds alpha as the fourth byte in memory, whatever the
            // machine's byte order.
            std::memcpy(px, &pixels_[static_cast<size_t>(y) * width_ + x], 4);
            if (px[3] != 0) return false;
        }
        return true;
    }

    std::vector<uint32_t> pixels_;
    int width_ = 0;
    int height_ = 0;
    int advance_delta_ = 0;
    int space_advance_ = 0;
    int x_ofs_ = 0;
    TBFontMetrics metrics_;
    std::unordered_map<uint32_t, std::pair<int, int>> glyphs_;  // code point: first column, width
};

}  // namespace

// The strip exists in one size only, so the requested size has no effect. Null means that the name
// or the content is not a usable bitmap font, and the caller owns the face otherwise.
TBFontRenderer* TBBFRenderer::Create(const char* filename, int size) {
    (void)size;
    if (!filename || !ends_with(filename, ".tb.txt")) return nullptr;
    auto face = std::make_unique<BitmapFontFace>();
    if (!face->Load(filename)) return nullptr;
    return face.release();
}

}  // namespace tb
