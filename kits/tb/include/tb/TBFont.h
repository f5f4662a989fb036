#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tb/TBBitmapFragment.h"
#include "tb/TBColor.h"
#include "tb/TBID.h"

namespace tb {

class TBFontFace;
class TBFontManager;

// Which font and size (pixels) a widget draws its text with.
class TBFontDescription {
public:
    void SetID(const TBID& id) { id_ = id; }
    TBID GetID() const { return id_; }
    void SetSize(uint32_t size) { size_ = size > 0x7fff ? 0x7fff : size; }
    uint32_t GetSize() const { return size_; }
    // The key of the face made for this font and size.
    TBID GetFontFaceID() const { return TBID(id_.id * 31u + size_); }
    bool operator==(const TBFontDescription& o) const { return id_ == o.id_ && size_ == o.size_; }
    bool operator!=(const TBFontDescription& o) const { return !(*this == o); }

private:
    TBID id_;
    uint32_t size_ = 0;
};

struct TBFontMetrics {
    int ascent = 0;
    int descent = 0;
    int height = 0;
};

struct TBGlyphMetrics {
    int advance = 0;
    int x = 0;  // bearing from the pen position to the bitmap's left
    int y = 0;  // from the baseline to the bitmap's top (negative upward)
    int h = 0;  // the height of its image, what a reader sees of its size
};

// The image of one glyph, owned by the renderer until the next RenderGlyph:
// 8-bit coverage (drawn in the text colour), or RGBA pixels (bytes red,
// green, blue, alpha) that keep their own colours. Stride is in pixels.
struct TBFontGlyphData {
    const uint8_t* data8 = nullptr;
    const uint32_t* data32 = nullptr;
    int w = 0, h = 0, stride = 0;
};

// One font file at one size.
class TBFontRenderer {
public:
    virtual ~TBFontRenderer() = default;
    virtual bool RenderGlyph(TBFontGlyphData* data, uint32_t cp) = 0;
    virtual void GetGlyphMetrics(TBGlyphMetrics* metrics, uint32_t cp) = 0;
    virtual TBFontMetrics GetMetrics() = 0;
    virtual int GetKerning(uint32_t left, uint32_t right) { (void)left; (void)right; return 0; }
    // Whether the font has a glyph of its own for the code point; without
    // one the character is drawn as the font's replacement box.
    virtual bool HasGlyph(uint32_t cp) { (void)cp; return true; }
};

// Makes renderers from font files; registered with the font manager.
class TBFontRendererFactory {
public:
    virtual ~TBFontRendererFactory() = default;
    // Null when the file is not a font this factory reads.
    virtual TBFontRenderer* Create(const char* filename, int size) = 0;
};

struct TBFontGlyph {
    TBGlyphMetrics metrics;
    TBBitmapFragment* fragment = nullptr;
    bool rendered = false;
    bool has_rgb = false;  // own colours: only the text colour's alpha applies
};

// Pen positions along a long text, taken while measuring it, so that
// drawing can start near the clip rectangle's left edge instead of walking
// every character before it.
struct TBStringIndex {
    struct Mark {
        int offset = 0;  // byte offset of a character
        int pen = 0;     // where that character is drawn, from the text's start
    };
    std::vector<Mark> marks;  // one every kStride bytes or so, in order
    static constexpr int kStride = 1024;
};

// Text measurement and drawing for one font description. Without a
// renderer it is the fallback face: boxes of half the size wide, so layout
// still works when no font could be loaded.
class TBFontFace {
public:
    TBFontFace(TBFontRenderer* renderer, const TBFontDescription& desc);
    ~TBFontFace();

    int GetHeight() const { return metrics_.height; }
    int GetAscent() const { return metrics_.ascent; }
    int GetDescent() const { return metrics_.descent; }
    const TBFontDescription& GetFontDescription() const { return desc_; }
    bool HasRenderer() const { return renderer_ != nullptr; }

    // len < 0: up to the terminating zero. Text is UTF-8.
    int GetStringWidth(const char* str, int len = -1);
    // The same, also filling the index (when given) for DrawString.
    int GetStringWidth(const char* str, int len, TBStringIndex* index);
    // The length in bytes of the longest start of the text, in whole
    // characters, that is at most max_width wide.
    int GetFittingLength(const char* str, int len, int max_width);
    // Glyphs wholly outside the renderer's clip rectangle are not drawn:
    // past its right edge the rest of the text is left alone.
    void DrawString(int x, int y, const TBColor& color, const char* str, int len = -1,
                    const TBStringIndex* index = nullptr);

    TBFontGlyph* GetGlyph(uint32_t cp, bool render);
    // How tall the character is drawn, in pixels: its glyph's image from
    // the top of its ink to the bottom (a capital's is the face's cap
    // height). 0 for a character drawn as nothing, and for every character
    // of the fallback face, which draws none.
    int GetGlyphHeight(uint32_t cp) { return renderer_ ? GetGlyph(cp, false)->metrics.h : 0; }
    // Whether the character is drawn from a glyph of the font rather than as
    // a replacement box (the fallback face has no glyphs at all).
    bool HasGlyph(uint32_t cp) const { return renderer_ && renderer_->HasGlyph(cp); }

private:
    std::unique_ptr<TBFontRenderer> renderer_;
    TBFontDescription desc_;
    TBFontMetrics metrics_;
    std::unordered_map<uint32_t, TBFontGlyph> glyphs_;
    TBBitmapFragmentManager fragments_;
};

struct TBFontInfo {
    std::string filename;
    std::string name;
    TBID id;
};

class TBFontManager {
public:
    TBFontManager();
    ~TBFontManager();

    // Factories are asked in the order they were added; owned.
    void AddRenderer(TBFontRendererFactory* factory);
    TBFontInfo* AddFontInfo(const char* filename, const char* name);
    TBFontInfo* GetFontInfo(const TBID& id) const;

    bool HasFontFace(const TBFontDescription& desc) const;
    // Makes the face from the font's file through the factories; a font id
    // without info, or a file no factory reads, gives the fallback face.
    TBFontFace* CreateFontFace(const TBFontDescription& desc);
    // Never null: an unknown description is created on demand.
    TBFontFace* GetFontFace(const TBFontDescription& desc);

    void SetDefaultFontDescription(const TBFontDescription& desc) { default_desc_ = desc; }
    const TBFontDescription& GetDefaultFontDescription() const { return default_desc_; }

private:
    std::vector<std::unique_ptr<TBFontRendererFactory>> factories_;
    std::unordered_map<TBID, std::unique_ptr<TBFontInfo>> infos_;
    std::unordered_map<TBID, std::unique_ptr<TBFontFace>> faces_;
    TBFontDescription default_desc_;
};

// Decodes one UTF-8 code point at str[i], advancing i; invalid bytes give
// U+FFFD and advance by one.
uint32_t tb_utf8_decode(const char* str, int len, int& i);

}  // namespace tb
