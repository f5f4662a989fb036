/*
 * Turns UTF-8 text into measured and drawn glyphs. The manager keeps one face per face ID, built
 * with the first renderer a factory returns, or with none. A face caches glyphs by code point:
 * metrics arrive when a glyph is first measured, its bitmap when it is first drawn. Measuring and
 * drawing add up the same kerning and advances, so the marks GetStringWidth leaves in an index are
 * pen positions from which DrawString can start partway into a long string.
 */
#include "tb/TBFont.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tb/TBCore.h"
#include "tb/TBRenderer.h"

namespace tb {

// The caller must ensure i < len, since the first byte is read unchecked; i then moves forward by
// at least one, so loops over a string end. Example: E2 82 AC has need 2 and starts with cp 0x02,
// which grows to 0x82 and then 0x20AC.
uint32_t tb_utf8_decode(const char* s, int len, int& i) {
    auto byte = [&](int k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    int need = 0;
    uint32_t cp = 0;
    if (c < 0x80) { ++i; return c; }
    if ((c & 0xE0) == 0xC0) { need = 1; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { need = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { need = 3; cp = c & 0x07; }
    else { ++i; return 0xFFFD; }
    for (int k = 1; k <= need; ++k) {
        // A cut-off or broken sequence uses up only its lead byte, so decoding picks up again at
        // the very next byte.
        if (i + k >= len || (byte(i + k) & 0xC0) != 0x80) { ++i; return 0xFFFD; }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += need + 1;
    // Here the whole sequence has already been consumed, so a surrogate or out-of-range value
    // gives one replacement character, not several.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

// --- face ------------------------------------------------------------------------

TBFontFace::TBFontFace(TBFontRenderer* renderer, const TBFontDescription& desc)
    : renderer_(renderer), desc_(desc), fragments_(256) {
    if (renderer_) {
        metrics_ = renderer_->GetMetrics();
    } else {
        // Without a renderer the metrics come from the size alone: 14 gives height 14, ascent 11
        // and descent 3. The floor of 1 keeps the height positive.
        int size = std::max<int>(1, static_cast<int>(desc.GetSize()));
        metrics_.height = size;
        metrics_.ascent = size - size / 4;
        metrics_.descent = size / 4;
    }
}

TBFontFace::~TBFontFace() = default;

// Measuring passes render as false, so a glyph can sit in the cache with metrics only; the first
// call with render true adds the bitmap.
TBFontGlyph* TBFontFace::GetGlyph(uint32_t cp, bool render) {
    auto it = glyphs_.find(cp);
    TBFontGlyph* g;
    if (it == glyphs_.end()) {
        g = &glyphs_[cp];
        if (renderer_) {
            renderer_->GetGlyphMetrics(&g->metrics, cp);
        } else {
            int size = std::max<int>(1, static_cast<int>(desc_.GetSize()));
            g->metrics.advance = std::max(1, size / 2);
            g->metrics.x = 0;
            g->metrics.y = -metrics_.ascent;
        }
    } else {
        g = &it->second;
    }
    if (render && !g->rendered) {
        // Set before the attempt, so a glyph that fails to render or has no pixels is not tried
        // again at each draw.
        g->rendered = true;
        if (renderer_) {
            TBFontGlyphData data;
            if (renderer_->RenderGlyph(&data, cp) && (data.data8 || data.data32) && data.w > 0 && data.h > 0 &&
                data.stride >= data.w) {
                // CreateNewFragment is given no stride, so rows are packed tightly here. The
                // source stride counts pixels, not bytes, and may exceed the width.
                std::vector<uint32_t> rgba(static_cast<size_t>(data.w) * data.h);
                for (int y = 0; y < data.h; ++y) {
                    if (data.data32) {
                        std::memcpy(&rgba[static_cast<size_t>(y) * data.w], data.data32 + static_cast<size_t>(y) * data.stride,
                                    static_cast<size_t>(data.w) * 4);
                        continue;
                    }
                    for (int x = 0; x < data.w; ++x) {
                        uint32_t a = data.data8[static_cast<size_t>(y) * data.stride + x];
                        // White with coverage in alpha; bytes r, g, b, a in memory.
                        uint8_t px[4] = {255, 255, 255, static_cast<uint8_t>(a)};
                        std::memcpy(&rgba[static_cast<size_t>(y) * data.w + x], px, 4);
                    }
                }
                // Remembers that the pixels carry their own colours, which DrawString must not
                // tint.
                g->has_rgb = data.data32 != nullptr;
                g->fragment = fragments_.CreateNewFragment(TBID(cp + 1), data.w, data.h, rgba.data());
            }
        }
    }
    return g;
}

int TBFontFace::GetStringWidth(const char* str, int len) { return GetStringWidth(str, len, nullptr); }

// Returns the pen position after the last character. Marks fall on character starts, at least
// kStride bytes apart, with the first at offset 0 and pen 0. The index is cleared even for a null
// string, so no old marks survive.
int TBFontFace::GetStringWidth(const char* str, int len, TBStringIndex* index) {
    if (index) index->marks.clear();
    if (!str) return 0;
    if (len < 0) len = static_cast<int>(std::strlen(str));
    int width = 0, i = 0, next_mark = 0;
    uint32_t prev = 0;
    while (i < len) {
        const int at = i;
        uint32_t cp = tb_utf8_decode(str, len, i);
        if (renderer_ && prev) width += renderer_->GetKerning(prev, cp);
        // Taken after the kerning but before the advance, so a mark is exactly where its character
        // is drawn.
        if (index && at >= next_mark) {
            index->marks.push_back({at, width});
            next_mark = at + TBStringIndex::kStride;
        }
        width += GetGlyph(cp, false)->metrics.advance;
        prev = cp;
    }
    return width;
}

// Returns a byte count that never splits a character. With advances of 7, no kerning and a
// max_width of 20, "abc" reaches 7, 14 and 21, so the result is 2.
int TBFontFace::GetFittingLength(const char* str, int len, int max_width) {
    if (!str) return 0;
    if (len < 0) len = static_cast<int>(std::strlen(str));
    int width = 0, i = 0, fitting = 0;
    uint32_t prev = 0;
    while (i < len) {
        uint32_t cp = tb_utf8_decode(str, len, i);
        if (renderer_ && prev) width += renderer_->GetKerning(prev, cp);
        width += GetGlyph(cp, false)->metrics.advance;
        prev = cp;
        // The loop runs on after an overflow because negative kerning can bring the width back
        // under the limit; the longest fitting prefix wins.
        if (width <= max_width) fitting = i;
    }
    return fitting;
}

// The y given is the top of the line; the baseline lies at y plus the ascent. An index must come
// from the same string and face, or its offsets and pens won't match.
void TBFontFace::DrawString(int x, int y, const TBColor& color, const char* str, int len, const TBStringIndex* index) {
    if (!str || !g_renderer) return;
    if (len < 0) len = static_cast<int>(std::strlen(str));
    // A glyph reaches at most about a line's height beyond its pen position
    // and advance (bearings, kerning), so one that starts further than that
    // past the clip's right edge, and every one after it, cannot show.
    const TBRect clip = g_renderer->GetClipRect();
    const int reach = std::max(metrics_.height, 1) * 2;
    if (y + metrics_.height + reach < clip.y || y - reach > clip.y + clip.h) return;
    const int right = clip.x + clip.w + reach;
    int i = 0;
    uint32_t prev = 0;
    int pen = x;
    if (index) {
        // Start at the last mark well left of the clip; its pen position
        // already holds the kerning before its character.
        auto past = std::upper_bound(index->marks.begin(), index->marks.end(), clip.x - reach - x,
                                     [](int edge, const TBStringIndex::Mark& m) { return edge < m.pen; });
        // With x 0, clip.x 100 and reach 28 the edge is 72, so among marks at pens 0, 40 and 80
        // drawing starts at 40. If no mark lies that far left, it starts at the beginning.
        if (past != index->marks.begin()) {
            const TBStringIndex::Mark& start = *(past - 1);
            // The index may cover more text than len asks for; a mark beyond it is ignored.
            if (start.offset < len) {
                i = start.offset;
                pen = x + start.pen;
            }
        }
    }
    while (i < len && pen <= right) {
        uint32_t cp = tb_utf8_decode(str, len, i);
        if (renderer_ && prev) pen += renderer_->GetKerning(prev, cp);
        TBFontGlyph* g = GetGlyph(cp, true);
        // A glyph without a fragment draws nothing but still advances the pen. Coloured glyphs are
        // drawn with white, so only the alpha of the text colour affects them.
        if (renderer_) {
            if (g->fragment)
                g_renderer->DrawBitmapColored(
                    TBRect(pen + g->metrics.x, y + metrics_.ascent + g->metrics.y, g->fragment->Width(), g->fragment->Height()),
                    TBRect(0, 0, g->fragment->Width(), g->fragment->Height()),
                    g->has_rgb ? TBColor(255, 255, 255, color.a) : color, g->fragment);
        } else if (cp != ' ') {
            // The fallback face draws a box per glyph.
            int w = std::max(1, g->metrics.advance - 1);
            g_renderer->DrawRect(TBRect(pen, y + metrics_.height / 8, w, metrics_.height - metrics_.height / 4), color);
        }
        pen += g->metrics.advance;
        prev = cp;
    }
}

// --- manager ------------------------------------------------------------------------

TBFontManager::TBFontManager() { default_desc_.SetSize(14); }
TBFontManager::~TBFontManager() = default;

// Order matters: CreateFontFace asks the factories in the order they were added.
void TBFontManager::AddRenderer(TBFontRendererFactory* factory) {
    if (factory) factories_.emplace_back(factory);
}

// Adding a name again replaces its entry, and the pointer returned earlier is then no longer
// valid. Faces that already exist keep the renderer they have.
TBFontInfo* TBFontManager::AddFontInfo(const char* filename, const char* name) {
    if (!filename || !name) return nullptr;
    auto info = std::make_unique<TBFontInfo>();
    info->filename = filename;
    info->name = name;
    info->id = TBID(name);
    TBFontInfo* out = info.get();
    infos_[info->id] = std::move(info);
    return out;
}

TBFontInfo* TBFontManager::GetFontInfo(const TBID& id) const {
    auto it = infos_.find(id);
    return it == infos_.end() ? nullptr : it->second.get();
}

bool TBFontManager::HasFontFace(const TBFontDescription& desc) const { return faces_.count(desc.GetFontFaceID()) != 0; }

// Never returns null: an unknown font, or one that no factory accepts, gets a face without a
// renderer. That face is cached too, so registering the font afterwards does not change it for the
// same description.
TBFontFace* TBFontManager::CreateFontFace(const TBFontDescription& desc) {
    if (TBFontFace* existing = HasFontFace(desc) ? faces_[desc.GetFontFaceID()].get() : nullptr) return existing;
    TBFontRenderer* renderer = nullptr;
    if (TBFontInfo* info = GetFontInfo(desc.GetID())) {
        for (auto& f : factories_) {
            renderer = f->Create(info->filename.c_str(), static_cast<int>(desc.GetSize()));
            if (renderer) break;
        }
    }
    auto face = std::make_unique<TBFontFace>(renderer, desc);
    TBFontFace* out = face.get();
    faces_[desc.GetFontFaceID()] = std::move(face);
    return out;
}

TBFontFace* TBFontManager::GetFontFace(const TBFontDescription& desc) {
    auto it = faces_.find(desc.GetFontFaceID());
    if (it != faces_.end()) return it->second.get();
    return CreateFontFace(desc);
}

}  // namespace tb
