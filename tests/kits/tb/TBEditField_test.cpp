// How a wrapping edit field breaks Chinese, Japanese, Korean and Latin
// texts into lines, and what it draws of a long text without spaces.

#include "tb/TBEditField.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TBCoreFixture.h"
#include "tb/TBFont.h"

using namespace tb;
using tbtest::TBCoreFixture;

namespace {

// No font file: the fallback face draws every glyph 7 px wide.
constexpr int kGlyph = 7;

class EditFieldLines : public TBCoreFixture {
protected:
    // The lines of the text at a width of `glyphs` characters, joined by "|".
    std::string Wrapped(const std::string& text, int glyphs, bool styling = false) {
        TBEditField field;
        field.SetMultiline(true);
        field.SetStyling(styling);
        field.SetText(text.c_str());
        std::string out;
        for (const TBEditField::Line& line : field.LayoutText(glyphs * kGlyph)) {
            if (!out.empty()) out += "|";
            for (const TBEditField::Fragment& f : line.fragments) out += f.text;
        }
        return out;
    }
};

TEST_F(EditFieldLines, BreakWhereTheLanguageAllows) {
    struct Case {
        const char* why;
        const char* text;
        int glyphs;
        const char* lines;
    };
    const Case cases[] = {
        {"a small kana stays with its syllable", "アヴァロン", 2, "ア|ヴァ|ロン"},
        {"a prolonged sound mark stays too", "ブースト", 1, "ブー|ス|ト"},
        {"a sokuon stays too", "ロケット", 2, "ロ|ケッ|ト"},
        {"a full stop never starts a line", "ます。次へ", 2, "ま|す。|次へ"},
        {"nor a comma", "左、右", 1, "左、|右"},
        {"nor closing brackets", "「はい」です", 3, "「は|い」で|す"},
        {"an opening bracket never ends a line", "あ「い」", 1, "あ|「い」"},
        {"Korean breaks between words", "다음 미션을 시작", 4, "다음 |미션을 |시작"},
        {"a Korean word too long for the line stays whole", "업그레이드되었습니다", 3, "업그레이드되었습니다"},
        {"a Korean sentence keeps its full stop", "확인하세요.", 5, "확인하세요."},
        {"a Latin stop keeps to its word", "Tap one you.", 11, "Tap one |you."},
        {"Latin words break at spaces", "Hello big world", 9, "Hello big |world"},
        {"a letter and an ideograph may part", "Xで探査", 1, "X|で|探|査"},
        {"a stop after spaces keeps to the line", "Wait .", 4, "Wait ."},
        {"quotes hold to their word", "say «no» now", 4, "say |«no» |now"},
        {"a mark stays on its letter", "e\xCC\x81t\xC3\xA9", 1, "e\xCC\x81t\xC3\xA9"},
        {"the text's own line breaks stay", "다\n음", 10, "다|음"},
    };
    for (const Case& c : cases) EXPECT_EQ(Wrapped(c.text, c.glyphs), c.lines) << c.why << ": " << c.text;
}

// A word in two colours is still one word: the line never breaks where
// the colour changes, and each run keeps its colour.
TEST_F(EditFieldLines, AColourChangeInsideAWordIsNoBreak) {
    EXPECT_EQ(Wrapped("ア<color #ff0000>ッ</color>プ", 1, true), "アッ|プ");
    EXPECT_EQ(Wrapped("big <color #ff0000>red</color>der fox", 6, true), "big |redder |fox");
    TBEditField field;
    field.SetMultiline(true);
    field.SetStyling(true);
    field.SetText("ab <color #ff0000>cd</color>ef");
    const std::vector<TBEditField::Line> lines = field.LayoutText(3 * kGlyph);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[1].fragments.size(), 2u);
    EXPECT_TRUE(lines[1].fragments[0].has_color);
    EXPECT_EQ(lines[1].fragments[0].x, 0);
    EXPECT_FALSE(lines[1].fragments[1].has_color);
    EXPECT_EQ(lines[1].fragments[1].x, 2 * kGlyph);
    EXPECT_EQ(lines[1].width, 4 * kGlyph);
    EXPECT_EQ(lines[0].width, 2 * kGlyph) << "the hanging space does not count";
}

// A line the field wrapped says so; one the text breaks itself does not.
TEST_F(EditFieldLines, WrappedLinesAreTold) {
    TBEditField field;
    field.SetMultiline(true);
    field.SetText("one two\nthree");
    const std::vector<TBEditField::Line> lines = field.LayoutText(4 * kGlyph);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_FALSE(lines[0].wrapped);
    EXPECT_TRUE(lines[1].wrapped);
    EXPECT_FALSE(lines[2].wrapped);
}

// A single line never breaks: its "\n" shows as a space, and the spaces
// around it still let the text read as words.
TEST_F(EditFieldLines, ASingleLineShowsItsBreaksAsSpaces) {
    TBEditField field;
    field.SetText("a\nb");
    const std::vector<TBEditField::Line> lines = field.LayoutText(kGlyph);
    ASSERT_EQ(lines.size(), 1u);
    std::string text;
    for (const TBEditField::Fragment& f : lines[0].fragments) text += f.text;
    EXPECT_EQ(text, "a b");
}

// A font whose glyphs differ in advance and bearing and whose pairs kern,
// so that a glyph drawn from anywhere but its true pen position shows; it
// counts the pairs it is asked about, which is the text work done.
class KerningFont : public TBFontRendererFactory {
public:
    static constexpr const char* kFile = "kerning.font";
    explicit KerningFont(long& pairs) : pairs_(pairs) {}
    TBFontRenderer* Create(const char* filename, int) override {
        return std::strcmp(filename, kFile) == 0 ? new Renderer(pairs_) : nullptr;
    }

private:
    class Renderer : public TBFontRenderer {
    public:
        explicit Renderer(long& pairs) : pairs_(pairs) {}
        bool RenderGlyph(TBFontGlyphData* data, uint32_t) override {
            data->data8 = coverage_;
            data->w = data->h = data->stride = 3;
            return true;
        }
        void GetGlyphMetrics(TBGlyphMetrics* metrics, uint32_t cp) override {
            metrics->advance = 5 + static_cast<int>(cp % 5);
            metrics->x = static_cast<int>(cp % 3) - 1;
            metrics->y = -10;
        }
        TBFontMetrics GetMetrics() override { return {12, 4, 16}; }
        int GetKerning(uint32_t left, uint32_t right) override {
            ++pairs_;
            return static_cast<int>((left + right) % 3) - 1;
        }

    private:
        long& pairs_;
        uint8_t coverage_[9] = {255, 255, 255, 255, 255, 255, 255, 255, 255};
    };
    long& pairs_;
};

class UnbrokenText : public TBCoreFixture {
protected:
    void SetUp() override {
        TBCoreFixture::SetUp();
        g_font_manager->AddRenderer(new KerningFont(pairs));
        g_font_manager->AddFontInfo(KerningFont::kFile, "Kerning");
    }
    static TBFontDescription Kerning() {
        TBFontDescription fd;
        fd.SetID(TBID("Kerning"));
        fd.SetSize(16);
        return fd;
    }
    // What drawing every run of the field whole, from its first character,
    // puts on the screen: each line placed as the field places it.
    std::vector<tbtest::DrawCall> DrawnWhole(TBEditField& field, const TBColor& color) {
        renderer.BeginPaint(root.GetRect().w, root.GetRect().h);
        TBFontFace* font = field.GetFont();
        const TBRect r = field.GetPaddingRect().Offset(field.GetRect().x, field.GetRect().y);
        const int line_h = font->GetHeight();
        int y = field.GetMultiline() ? r.y : r.y + (r.h - line_h) / 2;
        for (const TBEditField::Line& line : field.LayoutText(r.w)) {
            int x = r.x;
            if (field.GetTextAlign() == TB_TEXT_ALIGN_CENTER) x = r.x + (r.w - line.width) / 2;
            if (field.GetTextAlign() == TB_TEXT_ALIGN_RIGHT) x = r.x + r.w - line.width;
            for (const TBEditField::Fragment& f : line.fragments) {
                font->DrawString(x + f.x, y, f.has_color ? f.color : color, f.text.c_str(),
                                 static_cast<int>(f.text.size()));
            }
            y += line_h;
        }
        renderer.EndPaint();
        return renderer.calls;
    }

    long pairs = 0;
};

bool SameDrawing(const std::vector<tbtest::DrawCall>& a, const std::vector<tbtest::DrawCall>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!a[i].dst.Equals(b[i].dst) || !a[i].src.Equals(b[i].src) || !(a[i].color == b[i].color)) return false;
    }
    return true;
}

// A long text without a space (a quarter of a megabyte: thousands of screens
// wide), in every kind of field that shows it: a frame
// draws what the screen shows of it, exactly as drawing every run whole
// does, and asks the font about no more characters than the screen holds.
TEST_F(UnbrokenText, AFrameDrawsWhatShowsExactlyAsDrawingItWholeDoes) {
    // Letters of one, two and three bytes (Latin, Cyrillic, a Hangul
    // syllable); a wrapping field may break between none of them.
    std::string word;
    while (word.size() < (1u << 18)) word += "Wq\xC3\xA9\xD0\x96x\xEA\xB0\x80" "abc";
    struct Case {
        const char* name;
        bool multiline;
        bool styling;
        TB_TEXT_ALIGN align;
        std::string text;
    };
    const Case cases[] = {
        {"single line, left", false, false, TB_TEXT_ALIGN_LEFT, word},
        {"single line, centred", false, false, TB_TEXT_ALIGN_CENTER, word},
        {"single line, right", false, false, TB_TEXT_ALIGN_RIGHT, word},
        {"wrapping, centred", true, false, TB_TEXT_ALIGN_CENTER, word},
        {"wrapping, right, two lines", true, false, TB_TEXT_ALIGN_RIGHT, word + "\n" + word.substr(7)},
        {"coloured in the middle, centred", false, true, TB_TEXT_ALIGN_CENTER,
         word + "<color #20c040>" + word + "</color>" + word},
    };
    const TBColor text_color = TBSkinPaintProps().text_color;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBEditField field;
        field.SetFontDescription(Kerning());
        field.SetMultiline(c.multiline);
        field.SetStyling(c.styling);
        field.SetTextAlign(c.align);
        field.SetText(c.text.c_str());
        field.SetRect(TBRect(120, 40, 500, 300));
        root.AddChild(&field);
        Paint();  // the first frame lays the text out
        pairs = 0;
        Paint();
        const std::vector<tbtest::DrawCall> drawn = renderer.calls;
        // The screen is 800 px wide: some 110 glyphs a line, and drawing a
        // line starts at most an index stride before the screen's edge;
        // two lines at most show. Drawing the runs whole looks at tens of
        // thousands.
        EXPECT_LT(pairs, 2 * (TBStringIndex::kStride + 400)) << "characters looked at in a frame";
        EXPECT_GT(drawn.size(), 50u);
        root.RemoveChild(&field);
        EXPECT_TRUE(SameDrawing(drawn, DrawnWhole(field, text_color)))
            << drawn.size() << " glyphs drawn, " << renderer.calls.size() << " when every run is drawn whole";
    }
}

}  // namespace
