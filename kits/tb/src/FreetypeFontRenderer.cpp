/*
 * Opens a font file through FreeType and serves glyph bitmaps, metrics and kerning at one pixel
 * size. Create() hands out a face only once Open() has read the file, opened the face and set its
 * size; after a failure the destructor frees whatever was already set up. Rendering and measuring
 * share the face's single glyph slot, so each load replaces the glyph before it.
 */
#include "tb/FreetypeFontRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <vector>

#include "tb/TBFile.h"

namespace tb {

namespace {

class FreetypeFace : public TBFontRenderer {
public:
    ~FreetypeFace() override {
        // The face goes before the library that made it. Either may still be null when Open()
        // stopped early, and data_ outlives both because members are destroyed after this body.
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }

    bool Open(const char* filename, int size) {
        if (!TBFile::ReadAll(filename, data_) || data_.empty()) return false;
        if (FT_Init_FreeType(&library_)) return false;
        // The face reads from our buffer for its whole life.
        if (FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(data_.data()), static_cast<FT_Long>(data_.size()), 0,
                               &face_))
            return false;
        if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(std::clamp(size, 1, 512)))) return false;
        // FreeType gives sizes in 1/64 pixel. Adding 63 before the shift rounds up, so no row is
        // cut off: 1000 becomes 1063 >> 6 = 16.
        metrics_.ascent = static_cast<int>((face_->size->metrics.ascender + 63) >> 6);
        // The descender is negative below the baseline, so it is negated and rounded up: -250
        // gives 313 >> 6 = 4.
        metrics_.descent = static_cast<int>(-(face_->size->metrics.descender - 63) >> 6);
        metrics_.height = static_cast<int>((face_->size->metrics.height + 63) >> 6);
        metrics_.height = std::max(metrics_.height, metrics_.ascent + metrics_.descent);
        return true;
    }

    bool RenderGlyph(TBFontGlyphData* data, uint32_t cp) override {
        if (FT_Load_Char(face_, cp, FT_LOAD_RENDER)) return false;
        FT_Bitmap& b = face_->glyph->bitmap;
        if (b.pixel_mode != FT_PIXEL_MODE_GRAY || b.pitch < 0) return false;
        // The pixels stay in the face's glyph slot and are not copied here, so they hold only
        // until the next glyph is loaded.
        data->data8 = b.buffer;
        data->w = static_cast<int>(b.width);
        data->h = static_cast<int>(b.rows);
        data->stride = b.pitch;
        return true;
    }

    void GetGlyphMetrics(TBGlyphMetrics* m, uint32_t cp) override {
        // A character that cannot be loaded leaves the caller's metrics as they were.
        if (FT_Load_Char(face_, cp, FT_LOAD_DEFAULT)) return;
        // Rounded to the nearest pixel: 650 / 64 is about 10.2 and gives 10.
        m->advance = static_cast<int>((face_->glyph->advance.x + 32) >> 6);
        FT_Load_Char(face_, cp, FT_LOAD_RENDER);
        m->x = face_->glyph->bitmap_left;
        // FreeType counts bitmap_top upwards from the baseline, while y here grows downwards.
        m->y = -face_->glyph->bitmap_top;
        m->h = static_cast<int>(face_->glyph->bitmap.rows);
    }

    TBFontMetrics GetMetrics() override { return metrics_; }

    bool HasGlyph(uint32_t cp) override { return FT_Get_Char_Index(face_, cp) != 0; }

    int GetKerning(uint32_t left, uint32_t right) override {
        if (!FT_HAS_KERNING(face_)) return 0;
        FT_Vector k;
        if (FT_Get_Kerning(face_, FT_Get_Char_Index(face_, left), FT_Get_Char_Index(face_, right), FT_KERNING_DEFAULT, &k))
            return 0;
        // The default kerning mode is already fitted to whole pixels, so the shift only changes
        // the unit.
        return static_cast<int>(k.x >> 6);
    }

private:
    std::vector<char> data_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    TBFontMetrics metrics_;
};

}  // namespace

FreetypeFontRenderer::FreetypeFontRenderer() = default;
FreetypeFontRenderer::~FreetypeFontRenderer() = default;

TBFontRenderer* FreetypeFontRenderer::Create(const char* filename, int size) {
    auto face = std::make_unique<FreetypeFace>();
    if (!face->Open(filename, size)) return nullptr;
    return face.release();
}

}  // namespace tb
