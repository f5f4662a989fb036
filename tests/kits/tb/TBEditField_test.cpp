// How a wrapping edit field breaks Chinese, Japanese, Korean and Latin
// texts into lines.

#include "tb/TBEditField.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TBCoreFixture.h"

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

}  // namespace
