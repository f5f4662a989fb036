/*
 * Loads a small bitmap font from a description file and checks its measurements, the bitmaps it
 * draws and the files it refuses. The fixture registers the renderer and the font before
 * describing the face, so each test can ask the font manager for it by that description. Drawing
 * goes to the fixture's recording renderer, whose calls list holds the target, source, colour and
 * bitmap of each glyph.
 */
#include "tb/TBBFRenderer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "TBCoreFixture.h"
#include "tb/TBFont.h"

using namespace tb;
using tbtest::TBCoreFixture;

namespace {

// digits.png: glyphs "0".."9", (i % 3) + 2 columns wide and 6 rows high,
// opaque orange, one transparent column apart; the description sets size 5,
// advance_delta 1 and space_advance 3.
constexpr const char* kDigits = "tests/kits/tb/fixtures/bitmap_font/digits.tb.txt";

class BitmapFontTest : public TBCoreFixture {
protected:
    void SetUp() override {
        TBCoreFixture::SetUp();
        g_font_manager->AddRenderer(new TBBFRenderer());
        g_font_manager->AddFontInfo(kDigits, "Digits");
        desc.SetID(TBID("Digits"));
        desc.SetSize(5);
    }
    TBFontDescription desc;
};

TEST_F(BitmapFontTest, MeasuresGlyphsFromTheStrip) {
    TBFontFace* face = g_font_manager->GetFontFace(desc);
    ASSERT_TRUE(face->HasRenderer());
    EXPECT_EQ(face->GetHeight(), 6);
    EXPECT_EQ(face->GetAscent(), 5);
    EXPECT_EQ(face->GetDescent(), 1);
    struct Case { const char* text; int width; };
    // A digit's width is its columns plus the advance of 1: "0" is 2 + 1 and "2" is 4 + 1. In "9
    // 8" the 9 has 2 columns, the space takes 3 and the 8 has 4 columns, giving 11. A character
    // the strip lacks measures 3.
    for (const Case& c : {Case{"0", 3}, Case{"1", 4}, Case{"2", 5}, Case{"10", 7}, Case{"9 8", 3 + 3 + 5},
                          Case{"x", 3}, Case{"", 0}}) {
        EXPECT_EQ(face->GetStringWidth(c.text), c.width) << c.text;
    }
}

TEST_F(BitmapFontTest, DrawsGlyphsInTheirOwnColours) {
    TBFontFace* face = g_font_manager->GetFontFace(desc);
    renderer.BeginPaint(100, 100);
    face->DrawString(10, 20, TBColor(0, 255, 0, 128), "21");
    renderer.EndPaint();
    ASSERT_EQ(renderer.calls.size(), 2u);
    EXPECT_EQ(renderer.calls[0].dst, TBRect(10, 20, 4, 6));
    // The 2 is 4 columns wide and advances 5, so the 1 starts at 10 + 5.
    EXPECT_EQ(renderer.calls[1].dst, TBRect(15, 20, 3, 6));
    for (const auto& call : renderer.calls) {
        // The text colour's alpha applies, not its colour.
        EXPECT_EQ(call.color, TBColor(255, 255, 255, 128));
        auto* bitmap = static_cast<tbtest::TestBitmap*>(call.bitmap);
        ASSERT_NE(bitmap, nullptr);
        uint8_t px[4];
        // Picks the glyph's top left pixel, row times bitmap width plus column, and copies it out
        // as bytes to compare the channels one by one.
        std::memcpy(px, &bitmap->pixels[static_cast<size_t>(call.src.y) * bitmap->Width() + call.src.x], 4);
        EXPECT_EQ(std::vector<int>(px, px + 4), (std::vector<int>{255, 128, 32, 255}));
    }
}

TEST_F(BitmapFontTest, OtherFilesAreNotBitmapFonts) {
    TBBFRenderer factory;
    for (const char* file : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",  // not a description
                             "tests/kits/tb/fixtures/bitmap_font/none.tb.txt",     // missing
                             "tests/kits/tb/fixtures/bitmap_font/wrong_count.tb.txt",
                             "tests/kits/tb/fixtures/bitmap_font/no_strip.tb.txt"}) {
        // Owning the result frees a renderer that was created against expectation.
        std::unique_ptr<TBFontRenderer> r(factory.Create(file, 5));
        EXPECT_EQ(r, nullptr) << file;
    }
}

}  // namespace
