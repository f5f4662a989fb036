#include "tb/TBFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TBCoreFixture.h"
#include "tb/FreetypeFontRenderer.h"
#include "tb/TBBFRenderer.h"
#include "tb/TBFile.h"

using namespace tb;
using tbtest::TBCoreFixture;

namespace {

// The game's fonts are not shipped in the source tree; the FreeType tests
// read Debian's DejaVu (fonts-dejavu-core), which the machine setup installs.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(TBUtf8, DecodesAndReplacesBadBytes) {
    struct Case { const char* s; std::vector<uint32_t> cps; };
    for (const Case& c : {Case{"a\xC3\xA9", {'a', 0xE9}}, Case{"\xE2\x82\xAC", {0x20AC}}, Case{"\xF0\x9F\x98\x80", {0x1F600}},
                          Case{"\xC3", {0xFFFD}}, Case{"\xFF" "b", {0xFFFD, 'b'}}, Case{"\xE2\x82", {0xFFFD, 0xFFFD}},
                          Case{"\xED\xA0\x80", {0xFFFD}}}) {
        std::vector<uint32_t> got;
        int len = static_cast<int>(std::strlen(c.s));
        for (int i = 0; i < len;) got.push_back(tb_utf8_decode(c.s, len, i));
        EXPECT_EQ(got, c.cps) << c.s;
    }
}

class FontTest : public TBCoreFixture {
protected:
    void SetUp() override {
        TBCoreFixture::SetUp();
        if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        g_font_manager->AddRenderer(new TBBFRenderer());
        g_font_manager->AddRenderer(new FreetypeFontRenderer());
        g_font_manager->AddFontInfo(kFont, "Orb");
    }
    // The face of a registered (or unknown) font name at a size.
    static TBFontFace* FaceOf(const char* name, uint32_t size) {
        TBFontDescription fd;
        fd.SetID(TBID(name));
        fd.SetSize(size);
        return g_font_manager->GetFontFace(fd);
    }
};

TEST_F(FontTest, FreetypeFaceMeasuresAndDrawsGlyphs) {
    TBFontDescription fd;
    fd.SetID(TBID("Orb"));
    fd.SetSize(24);
    TBFontFace* face = g_font_manager->GetFontFace(fd);
    ASSERT_TRUE(face->HasRenderer());
    EXPECT_EQ(g_font_manager->GetFontFace(fd), face);  // cached
    EXPECT_GE(face->GetHeight(), 24);
    EXPECT_LE(face->GetHeight(), 40);
    EXPECT_EQ(face->GetAscent() > 0 && face->GetDescent() > 0, true);
    EXPECT_GT(face->GetStringWidth("WWW"), face->GetStringWidth("iii"));
    EXPECT_EQ(face->GetStringWidth(""), 0);
    EXPECT_GT(face->GetStringWidth("\xC3\xA9"), 0);

    renderer.BeginPaint(100, 100);
    face->DrawString(10, 20, TBColor(1, 2, 3), "Hi");
    ASSERT_EQ(renderer.calls.size(), 2u);
    for (const auto& c : renderer.calls) {
        EXPECT_TRUE(c.textured);
        EXPECT_EQ(c.color, TBColor(1, 2, 3));
        EXPECT_GE(c.dst.y, 20);
        EXPECT_LE(c.dst.y + c.dst.h, 20 + face->GetHeight());
    }
    EXPECT_GT(renderer.calls[1].dst.x, renderer.calls[0].dst.x);
    // The glyph coverage landed in the atlas alpha.
    auto* bmp = static_cast<tbtest::TestBitmap*>(renderer.calls[0].bitmap);
    uint32_t max_alpha = 0;
    for (uint32_t px : bmp->pixels) max_alpha = std::max<uint32_t>(max_alpha, reinterpret_cast<uint8_t*>(&px)[3]);
    EXPECT_EQ(max_alpha, 255u);
}

// What the font has a glyph for and what it would draw as a box: DejaVu
// has Latin, Cyrillic and accented letters but no kana or hangul, and the
// fallback face has no glyph at all.
TEST_F(FontTest, TellsWhichCharactersTheFontHasGlyphsFor) {
    TBFontFace* face = FaceOf("Orb", 16);
    ASSERT_TRUE(face->HasRenderer());
    for (uint32_t cp : {uint32_t('A'), uint32_t('z'), 0xE9u, 0x0416u /* Zhe */}) EXPECT_TRUE(face->HasGlyph(cp)) << cp;
    for (uint32_t cp : {0x3042u /* hiragana a */, 0xAC00u /* hangul ga */, 0x4E00u}) EXPECT_FALSE(face->HasGlyph(cp)) << cp;
    EXPECT_FALSE(FaceOf("NeverRegistered", 16)->HasGlyph('A'));
}

// How tall a character is drawn: its ink, a capital taller than a small
// letter, both growing with the size; nothing for a space, and for every
// character of the fallback face, which draws none.
TEST_F(FontTest, TellsHowTallEachCharacterIsDrawn) {
    TBFontFace* small = FaceOf("Orb", 11);
    TBFontFace* large = FaceOf("Orb", 22);
    ASSERT_TRUE(small->HasRenderer());
    const int capital = small->GetGlyphHeight('H');
    EXPECT_GE(capital, 7);
    EXPECT_LE(capital, small->GetAscent());
    EXPECT_GT(capital, small->GetGlyphHeight('x'));
    EXPECT_GT(small->GetGlyphHeight('x'), 0);
    EXPECT_GE(large->GetGlyphHeight('H'), 2 * capital - 1);
    EXPECT_EQ(small->GetGlyphHeight(' '), 0);
    EXPECT_EQ(FaceOf("NeverRegistered", 11)->GetGlyphHeight('H'), 0);
}

TEST_F(FontTest, FontsAreReadThroughTheFileHook) {
    // A host file that serves bytes from memory and reads in elements of 1 only.
    struct MemFile : TBFile {
        std::vector<char> bytes;
        size_t pos = 0;
        long Size() override { return static_cast<long>(bytes.size()); }
        size_t Read(void* buf, size_t elem, size_t count) override {
            if (elem != 1) return 0;
            size_t n = std::min(count, bytes.size() - pos);
            std::memcpy(buf, bytes.data() + pos, n);
            pos += n;
            return n;
        }
    };
    int opened = 0;
    TBFile::SetOpener([&opened](const char* name, TBFile::TBFileMode) -> TBFile* {
        ++opened;
        std::ifstream in(name, std::ios::binary);
        if (!in) return nullptr;
        auto* f = new MemFile();
        f->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return f;
    });
    TBFontDescription fd;
    fd.SetID(TBID("Orb"));
    fd.SetSize(16);
    TBFontFace* face = g_font_manager->CreateFontFace(fd);
    TBFile::SetOpener(nullptr);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(face->HasRenderer());
    EXPECT_GT(face->GetStringWidth("abc"), 0);
}

TEST_F(FontTest, UnknownOrUnreadableFontGivesFallbackFace) {
    g_font_manager->AddFontInfo("data/gui/fonts/missing.ttf", "Gone");
    g_font_manager->AddFontInfo("data/gui/language/lng_en.txt", "NotAFont");
    for (const char* name : {"Gone", "NotAFont", "NeverRegistered"}) {
        TBFontDescription fd;
        fd.SetID(TBID(name));
        fd.SetSize(20);
        TBFontFace* face = g_font_manager->GetFontFace(fd);
        ASSERT_NE(face, nullptr);
        EXPECT_FALSE(face->HasRenderer()) << name;
        EXPECT_EQ(face->GetStringWidth("abcd"), 40) << name;
        EXPECT_EQ(face->GetHeight(), 20);
    }
}

TEST_F(FontTest, WidgetsUseTheDefaultDescriptionOrTheirOwn) {
    TBFontDescription def;
    def.SetID(TBID("Orb"));
    def.SetSize(22);
    g_font_manager->SetDefaultFontDescription(def);
    TBWidget parent;
    TBWidget* child = new TBWidget();
    parent.AddChild(child);
    EXPECT_EQ(child->GetCalculatedFontDescription(), def);
    TBFontDescription own;
    own.SetSize(14);
    parent.SetFontDescription(own);
    TBFontDescription got = child->GetCalculatedFontDescription();
    EXPECT_EQ(got.GetSize(), 14u);
    EXPECT_EQ(got.GetID(), TBID("Orb"));  // the id comes from the default
    EXPECT_TRUE(child->GetFont()->HasRenderer());
}

}  // namespace
