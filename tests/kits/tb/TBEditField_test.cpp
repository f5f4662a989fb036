// How a wrapping edit field breaks Chinese, Japanese, Korean and Latin
// texts into lines, as the texts' language does, and what it draws of a
// long text without spaces.

#include "tb/TBEditField.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TBCoreFixture.h"
#include "tb/FreetypeFontRenderer.h"
#include "tb/TBFont.h"
#include "tb/TBLanguage.h"
#include "tb/TBLayout.h"

using namespace tb;
using tbtest::TBCoreFixture;

namespace {

// No font file: the fallback face draws every glyph 7 px wide.
constexpr int kGlyph = 7;

// The lines' texts joined by "|".
std::string Joined(const std::vector<TBEditField::Line>& lines) {
    std::string out;
    for (const TBEditField::Line& line : lines) {
        if (!out.empty()) out += "|";
        for (const TBEditField::Fragment& f : line.fragments) out += f.text;
    }
    return out;
}

class EditFieldLines : public TBCoreFixture {
protected:
    // The lines of the text at a width of `glyphs` characters, joined by "|".
    std::string Wrapped(const std::string& text, int glyphs, bool styling = false) {
        TBEditField field;
        field.SetMultiline(true);
        field.SetStyling(styling);
        field.SetText(text.c_str());
        return Joined(field.LayoutText(glyphs * kGlyph));
    }
};

// No language named: the English rules, which break Japanese between
// characters.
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

// The game's own fonts and texts: each language's sentences laid out by the
// field at widths where the rules between characters alone broke Japanese
// inside a word ("追|い払え", "ア|ヴァロン"), and where ICU's phrases alone
// did ("狙|おう"). Japanese breaks between phrases, Korean between words,
// and English and Russian as they did before the language decided, but
// after a hyphen.
class EditFieldLanguages : public TBCoreFixture {
protected:
    void SetUp() override {
        TBCoreFixture::SetUp();
        g_font_manager->AddRenderer(new FreetypeFontRenderer());
        g_font_manager->AddFontInfo(GRELT_SOURCE_DIR "/data/gui/fonts/Jura-DemiBold.ttf", "Orb");
        g_font_manager->AddFontInfo(GRELT_SOURCE_DIR "/data/gui/fonts/kaiso_next_b.otf", "Orb_ja");
        g_font_manager->AddFontInfo(GRELT_SOURCE_DIR "/data/gui/fonts/unpen.ttf", "Orb_kr");
    }
    static void Use(TBEditField& field, const char* font) {
        TBFontDescription fd;
        fd.SetID(TBID(font));
        fd.SetSize(16);
        field.SetFontDescription(fd);
        field.SetMultiline(true);
        field.SetStyling(true);
    }
};

TEST_F(EditFieldLanguages, LinesBreakAsTheLanguageBreaksThem) {
    struct Case {
        const char* why;
        const char* locale;
        const char* font;
        const char* text;
        int width;
        const char* lines;
    };
    const char* objective = "前哨基地から襲撃者を追い払え";
    const char* craft = "設計図パーツ5つとクリスタル20個でアヴァロンを建造しよう。";
    const char* aim = "敵の機体ではなく、その前方の枠を狙おう。弾はそこで敵に当たる。マウスで照準を合わせよう。"
                      "薄いマークの敵は射程外。もっと近づこう。";
    const char* mouseLesson = "マウスで操縦しよう。ポインターが中心から離れるほど大きく曲がる。射撃：左ボタンまたは"
                              "スペースキー（長押し）。ミサイル：右ボタンまたはF。ブースト：Shift（長押し）。"
                              "「ブースト」バーが残っている間、一気に距離を詰められる。一時停止：Escか「II」ボタン。";
    const char* touchLesson = "左のスティックで操縦しよう。「射撃」を長押しで撃ち、「ミサイル」でミサイルを発射。"
                              "「ブースト」を長押しすると「ブースト」バーが残っている間、一気に距離を詰められる。";
    const Case cases[] = {
        // The first battle's objective: "追|い払え" before.
        {"the objective keeps 追い払え whole", "ja", "Orb_ja", objective, 185, "前哨基地から襲撃者を|追い払え"},
        {"at 640x360 too (前哨基地か|ら襲撃者を追|い払え before)", "ja", "Orb_ja", objective, 92,
         "前哨|基地から|襲撃者を|追い払え"},
        {"a colour inside a phrase is no break", "ja", "Orb_ja", "前哨基地から<color #d5a060>襲撃者</color>を追い払え", 92,
         "前哨|基地から|襲撃者を|追い払え"},
        // The craft window's Avalon: "…でア|ヴァロンを…" before.
        {"the craft text keeps アヴァロンを whole", "ja", "Orb_ja", craft, 289,
         "設計図パーツ5つとクリスタル20個で|アヴァロンを建造しよう。"},
        {"and breaks only between phrases (アヴァロンを建造|しよう。 by ICU's phrases alone)", "ja", "Orb_ja", craft, 146,
         "設計図パーツ5つと|クリスタル20個で|アヴァロンを|建造しよう。"},
        {"a phrase wider than the line starts one and breaks between characters, never before a small kana", "ja",
         "Orb_ja", craft, 54, "設計図|パーツ|5つと|クリスタ|ル|20個で|アヴァ|ロンを|建造|しよう。"},
        // Where ICU's phrases parted one of the game's words, at the widths
        // they did: "…を狙|おう。", "射程|外。", "一時|停止", "クリック|すると",
        // "銀河|マップ", "戻って|きた。", "「射撃」|を", "長押し|すると". Each
        // stays whole, on the line where its phrase starts.
        {"the aim lesson keeps 狙おう whole", "ja", "Orb_ja", aim, 252,
         "敵の機体ではなく、その前方の枠を|狙おう。弾はそこで敵に当たる。|マウスで照準を合わせよう。薄い|"
         "マークの敵は射程外。もっと近づこう。"},
        {"and 射程外", "ja", "Orb_ja", aim, 232,
         "敵の機体ではなく、その前方の|枠を狙おう。弾はそこで|敵に当たる。マウスで照準を|合わせよう。薄いマークの敵は|"
         "射程外。もっと近づこう。"},
        {"the mouse lesson keeps 一時停止 whole", "ja", "Orb_ja", mouseLesson, 219,
         "マウスで操縦しよう。ポインターが|中心から離れるほど大きく|曲がる。射撃：左ボタンまたは|スペースキー（長押し）。|"
         "ミサイル：右ボタンまたはF。|ブースト：Shift（長押し）。|「ブースト」バーが残っている間、|一気に距離を詰められる。|"
         "一時停止：Escか「II」ボタン。"},
        {"the galaxy map's hint keeps クリックすると whole", "ja", "Orb_ja", "光の一つ一つが星系です。開放した星系をクリックするとそこへ飛べます。",
         179, "光の一つ一つが星系です。|開放した星系を|クリックするとそこへ|飛べます。"},
        {"the system map's hint keeps 銀河マップ whole", "ja", "Orb_ja",
         "ロケーションをクリックするとミッションが表示されます。ジャンプゲートから銀河マップへ行けます。", 198,
         "ロケーションをクリックすると|ミッションが表示されます。|ジャンプゲートから|銀河マップへ行けます。"},
        {"a location's details keep 戻ってきた whole", "ja", "Orb_ja", "襲撃者が中継基地に戻ってきた。3ウェーブだ。", 186,
         "襲撃者が中継基地に|戻ってきた。3ウェーブだ。"},
        {"the touch lesson starts no line with を", "ja", "Orb_ja", touchLesson, 131,
         "左のスティックで|操縦しよう。|「射撃」を長押しで|撃ち、「ミサイル」で|ミサイルを発射。|「ブースト」を|長押しすると|"
         "「ブースト」バーが|残っている間、|一気に距離を|詰められる。"},
        {"and keeps 長押しすると whole", "ja", "Orb_ja", touchLesson, 188,
         "左のスティックで操縦しよう。|「射撃」を長押しで撃ち、|「ミサイル」でミサイルを|発射。「ブースト」を|"
         "長押しすると「ブースト」|バーが残っている間、|一気に距離を詰められる。"},
        // Korean: ICU alone would break between any two syllables.
        {"a long Korean tip", "ko", "Orb_kr", "탐사 임무에는 스캔할 가치가 있는 컨테이너가 숨어 있습니다.", 191,
         "탐사 임무에는 스캔할 |가치가 있는 컨테이너가 |숨어 있습니다."},
        {"the failed mission's tip", "ko", "Orb_kr", "다시 도전하기 전에 격납고에서 보호막을 강화하십시오.", 127,
         "다시 도전하기 |전에 격납고에서 |보호막을 |강화하십시오."},
        {"the craft text in Korean", "ko", "Orb_kr", "설계도 부품 다섯 개와 크리스탈 스무 개로 아발론을 건조하라.", 93,
         "설계도 부품 |다섯 개와 |크리스탈 |스무 개로 |아발론을 |건조하라."},
        {"a Korean word wider than the line stays whole", "ko", "Orb_kr", "보호막을 강화하십시오.", 40, "보호막을 |강화하십시오."},
        // English and Russian as the rules between characters broke them.
        {"English as before", "en", "Orb", "Collect five blueprint parts and twenty crystals to build the Avalon.", 186,
         "Collect five |blueprint parts and |twenty crystals to |build the Avalon."},
        {"English as before, narrower", "en", "Orb", "Upgrade your shields in the hangar before you try again.", 127,
         "Upgrade your |shields in the |hangar |before you |try again."},
        {"Russian as before", "ru", "Orb",
         "Соберите пять частей чертежа и двадцать кристаллов, чтобы построить Авалон.", 174,
         "Соберите пять |частей чертежа и |двадцать |кристаллов, |чтобы построить |Авалон."},
        {"Russian with a dash as before", "ru", "Orb", "Не стойте на месте: неподвижный корабль — лёгкая цель.", 98,
         "Не стойте |на месте: |неподвижный |корабль |— лёгкая |цель."},
        {"a hyphen may end a line now (X запускает |зонд-разведчик: before)", "ru", "Orb",
         "X запускает зонд-разведчик: всё, что он найдёт, появится на радаре.", 270,
         "X запускает зонд-|разведчик: всё, что он |найдёт, появится на радаре."},
    };
    for (const Case& c : cases) {
        g_tb_lng->SetLocale(c.locale);
        TBEditField field;
        Use(field, c.font);
        field.SetText(c.text);
        EXPECT_EQ(Joined(field.LayoutText(c.width)), c.lines) << c.why;
    }
}

// The field follows the texts' language as it changes, though nothing else
// about it does: the lines it asks room for are those of the language now.
TEST_F(EditFieldLanguages, ALaidOutTextFollowsTheLanguage) {
    TBEditField* field = new TBEditField();
    Use(*field, "Orb_ja");
    field->SetAdaptToContentSize(true);
    field->SetText("前哨基地から襲撃者を追い払え");
    root.AddChild(field);
    const int line_h = field->GetFont()->GetHeight();
    const SizeConstraints room(92, 600);
    EXPECT_EQ(Joined(field->LayoutText(92)), "前哨基地か|ら襲撃者を追|い払え") << "the English rules by default";
    EXPECT_EQ(field->GetPreferredSize(room).pref_h, 3 * line_h);
    g_tb_lng->SetLocale("ja");
    field->InvalidateLayout(INVALIDATE_LAYOUT_RECURSIVE);
    EXPECT_EQ(field->GetPreferredSize(room).pref_h, 4 * line_h);
    g_tb_lng->SetLocale("en");
    field->InvalidateLayout(INVALIDATE_LAYOUT_RECURSIVE);
    EXPECT_EQ(field->GetPreferredSize(room).pref_h, 3 * line_h);
}

// A font whose glyphs differ in advance and bearing and whose pairs kern,
// so that a glyph drawn from anywhere but its true pen position shows; its
// advances grow with its size. It counts the pairs it is asked about, which
// is the text work done.
class KerningFont : public TBFontRendererFactory {
public:
    static constexpr const char* kFile = "kerning.font";
    explicit KerningFont(long& pairs) : pairs_(pairs) {}
    TBFontRenderer* Create(const char* filename, int size) override {
        return std::strcmp(filename, kFile) == 0 ? new Renderer(pairs_, size) : nullptr;
    }

private:
    class Renderer : public TBFontRenderer {
    public:
        Renderer(long& pairs, int size) : pairs_(pairs), size_(size) {}
        bool RenderGlyph(TBFontGlyphData* data, uint32_t) override {
            data->data8 = coverage_;
            data->w = data->h = data->stride = 3;
            return true;
        }
        void GetGlyphMetrics(TBGlyphMetrics* metrics, uint32_t cp) override {
            metrics->advance = (5 + static_cast<int>(cp % 5)) * size_ / 16;
            metrics->x = static_cast<int>(cp % 3) - 1;
            metrics->y = -10;
        }
        TBFontMetrics GetMetrics() override { return {12 * size_ / 16, 4 * size_ / 16, size_}; }
        int GetKerning(uint32_t left, uint32_t right) override {
            ++pairs_;
            return static_cast<int>((left + right) % 3) - 1;
        }

    private:
        long& pairs_;
        int size_;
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
    static TBFontDescription Kerning(int size = 16) {
        TBFontDescription fd;
        fd.SetID(TBID("Kerning"));
        fd.SetSize(size);
        return fd;
    }
    // Where the field's text starts: its padding rectangle on the screen.
    static TBRect TextRect(const TBEditField& field) {
        TBRect r = const_cast<TBEditField&>(field).GetPaddingRect();
        field.ConvertToRoot(r.x, r.y);
        return r;
    }
    // Where a line of that width starts on the screen.
    static int LineX(const TBEditField& field, int line_w) {
        const TBRect r = TextRect(field);
        if (field.GetTextAlign() == TB_TEXT_ALIGN_CENTER) return r.x + (r.w - line_w) / 2;
        if (field.GetTextAlign() == TB_TEXT_ALIGN_RIGHT) return r.x + r.w - line_w;
        return r.x;
    }
    // What drawing every run of the field whole, from its first character,
    // puts on the screen: each line laid out anew and placed as the field
    // places it.
    std::vector<tbtest::DrawCall> DrawnWhole(const TBEditField& field) {
        renderer.BeginPaint(root.GetRect().w, root.GetRect().h);
        TBFontFace* font = field.GetFont();
        const TBRect r = TextRect(field);
        const int line_h = font->GetHeight();
        const TBColor color = TBSkinPaintProps().text_color;
        int y = field.GetMultiline() ? r.y : r.y + (r.h - line_h) / 2;
        for (const TBEditField::Line& line : field.LayoutText(r.w)) {
            const int x = LineX(field, line.width);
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

// A text at least `bytes` long of letters of one, two and three bytes
// (Latin, Cyrillic, a Hangul syllable) without a space: a wrapping field
// may break between none of them. Another `turn` starts each repeat of
// its letters one letter further in: another text of the same length.
std::string Unbroken(size_t bytes, bool turn = false) {
    const std::string letters = turn ? "q\xC3\xA9\xD0\x96x\xEA\xB0\x80" "abcW" : "Wq\xC3\xA9\xD0\x96x\xEA\xB0\x80" "abc";
    std::string text;
    while (text.size() < bytes) text += letters;
    return text;
}

// A long text without a space (an eighth of a megabyte: hundreds of screens
// wide), in every kind of field that shows it, the screen at its start, a
// third of the way in, its middle and its end: a frame draws what the
// screen shows of it exactly as drawing every run whole does, and asks the
// font about no more characters than the lines that show hold, plus an
// index stride before each.
TEST_F(UnbrokenText, AFrameDrawsWhatShowsExactlyAsDrawingItWholeDoes) {
    const std::string word = Unbroken(1u << 17);
    std::string many_lines;
    for (int n = 0; n < 2000; ++n) many_lines += Unbroken(40) + std::to_string(n) + "\n";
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
        {"two thousand lines, left", true, false, TB_TEXT_ALIGN_LEFT, many_lines},
    };
    // Where the screen's top left corner lies in the text, as parts of the
    // first line's width and of the text's height.
    const double kAt[][2] = {{0, 0}, {1.0 / 3, 1.0 / 3}, {0.5, 0.5}, {1, 1}};
    const int kScreenW = root.GetRect().w, kScreenH = root.GetRect().h;
    for (const Case& c : cases) {
        TBEditField field;
        field.SetFontDescription(Kerning());
        field.SetMultiline(c.multiline);
        field.SetStyling(c.styling);
        field.SetTextAlign(c.align);
        field.SetText(c.text.c_str());
        field.SetRect(TBRect(0, 0, 500, 300));
        const std::vector<TBEditField::Line> lines = field.LayoutText(TextRect(field).w);
        const int line_h = field.GetFont()->GetHeight();
        const int text_h = static_cast<int>(lines.size()) * line_h;
        root.AddChild(&field);
        for (const auto& at : kAt) {
            SCOPED_TRACE(std::string(c.name) + ", the screen " + std::to_string(at[0]) + " of the way in");
            // The field moved so that the point lies at the screen's corner,
            // and the screen still shows text at the end.
            const int into_x = std::max(0, std::min(static_cast<int>(at[0] * lines[0].width), lines[0].width - kScreenW * 3 / 4));
            const int into_y = c.multiline ? std::max(0, std::min(static_cast<int>(at[1] * text_h), text_h - kScreenH / 2)) : 0;
            const int line_x = LineX(field, lines[0].width) - field.GetRect().x;
            field.SetRect(TBRect(-line_x - into_x, c.multiline ? -into_y : 40, 500, 300));
            Paint();  // the first frame lays the text out
            pairs = 0;
            Paint();
            const std::vector<tbtest::DrawCall> drawn = renderer.calls;
            // Drawing a line that shows starts at most an index stride
            // before the screen's left edge; drawing every run whole looks
            // at tens of thousands of characters.
            const long showing = std::min<long>(static_cast<long>(lines.size()), kScreenH / line_h + 2);
            EXPECT_LT(pairs, showing * (TBStringIndex::kStride + 200)) << "characters looked at in a frame";
            EXPECT_GT(drawn.size(), 50u);
            EXPECT_TRUE(SameDrawing(drawn, DrawnWhole(field)))
                << drawn.size() << " glyphs drawn, " << renderer.calls.size() << " when every run is drawn whole";
        }
        root.RemoveChild(&field);
    }
}

// The settings a field is given, to make one from them.
struct Settings {
    std::string text;
    bool multiline = true;
    bool styling = false;
    bool wrapping = true;
    TB_TEXT_ALIGN align = TB_TEXT_ALIGN_CENTER;
    int font_size = 16;
};

// A popup's text: a field that adapts to its content, centred in a layout
// that asks its preferred size at one width and paints it at another, so
// that it keeps a layout for each. After every change a player's screen
// meets (its text replaced, set again or emptied, its alignment, its size,
// the popup sliding in, a setting, its font), each frame draws exactly what
// the text laid out anew draws, and the field asks for the room a field
// made afresh with the same settings asks for: nothing laid out for the
// text, the width or the font before is used again.
TEST_F(UnbrokenText, KeptLayoutsFollowEveryChange) {
    Settings now;
    now.text = Unbroken(20000);
    auto make = [](const Settings& s, TBEditField& field) {
        field.SetFontDescription(Kerning(s.font_size));
        field.SetAdaptToContentSize(true);
        field.SetMultiline(s.multiline);
        field.SetStyling(s.styling);
        field.SetWrapping(s.wrapping);
        field.SetTextAlign(s.align);
        field.SetText(s.text.c_str());
    };
    TBLayout* popup = new TBLayout();
    popup->SetAxis(AXIS_Y);
    popup->SetLayoutDistribution(LAYOUT_DISTRIBUTION_AVAILABLE);
    popup->SetRect(TBRect(100, 150, 600, 300));
    root.AddChild(popup);
    TBEditField* field = new TBEditField();
    make(now, *field);
    popup->AddChild(field);

    struct Step {
        const char* what;
        std::function<void(Settings&, TBEditField&, TBLayout&)> change;
    };
    const std::string sentence = "Collect your bonus: the next one follows half a second in.";
    const Step steps[] = {
        {"the first frame", [](Settings&, TBEditField&, TBLayout&) {}},
        {"another text of the same length",
         [](Settings& s, TBEditField& f, TBLayout&) { f.SetText((s.text = Unbroken(20000, true)).c_str()); }},
        {"a short sentence", [&](Settings& s, TBEditField& f, TBLayout&) { f.SetText((s.text = sentence).c_str()); }},
        {"the same sentence again", [&](Settings& s, TBEditField& f, TBLayout&) { f.SetText(s.text.c_str()); }},
        {"a long text again",
         [](Settings& s, TBEditField& f, TBLayout&) { f.SetText((s.text = Unbroken(30000)).c_str()); }},
        {"aligned right", [](Settings& s, TBEditField& f, TBLayout&) { f.SetTextAlign(s.align = TB_TEXT_ALIGN_RIGHT); }},
        {"a sentence and a long word",
         [&](Settings& s, TBEditField& f, TBLayout&) { f.SetText((s.text = sentence + " " + Unbroken(9000)).c_str()); }},
        {"the popup narrower", [](Settings&, TBEditField&, TBLayout& p) { p.SetRect(TBRect(100, 150, 350, 300)); }},
        {"the popup sliding in", [](Settings&, TBEditField&, TBLayout& p) { p.SetRect(TBRect(130, 20, 350, 300)); }},
        {"the popup home", [](Settings&, TBEditField&, TBLayout& p) { p.SetRect(TBRect(100, 150, 600, 300)); }},
        {"colour mark-up, shown as it is",
         [&](Settings& s, TBEditField& f, TBLayout&) {
             f.SetText((s.text = sentence + "<color #20c040>" + Unbroken(9000) + "</color>" + sentence + "\n" + sentence).c_str());
         }},
        {"coloured in the middle", [](Settings& s, TBEditField& f, TBLayout&) { f.SetStyling(s.styling = true); }},
        {"no wrapping", [](Settings& s, TBEditField& f, TBLayout&) { f.SetWrapping(s.wrapping = false); }},
        {"a single line", [](Settings& s, TBEditField& f, TBLayout&) { f.SetMultiline(s.multiline = false); }},
        {"a larger font", [](Settings& s, TBEditField& f, TBLayout&) { f.SetFontDescription(Kerning(s.font_size = 24)); }},
        {"centred again", [](Settings& s, TBEditField& f, TBLayout&) { f.SetTextAlign(s.align = TB_TEXT_ALIGN_CENTER); }},
        {"emptied", [](Settings& s, TBEditField& f, TBLayout&) { f.SetText((s.text = "").c_str()); }},
        {"wrapping a long text",
         [](Settings& s, TBEditField& f, TBLayout&) {
             f.SetMultiline(s.multiline = true);
             f.SetWrapping(s.wrapping = true);
             f.SetText((s.text = Unbroken(20000)).c_str());
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(now, *field, *popup);
        for (int frame = 0; frame < 2; ++frame) {
            Paint();
            const std::vector<tbtest::DrawCall> drawn = renderer.calls;
            EXPECT_TRUE(SameDrawing(drawn, DrawnWhole(*field)))
                << "frame " << frame << ": " << drawn.size() << " glyphs drawn, " << renderer.calls.size()
                << " from the text laid out anew";
            if (!now.text.empty()) EXPECT_GT(drawn.size(), 20u);
        }
        TBEditField fresh;
        make(now, fresh);
        const SizeConstraints room(popup->GetRect().w, popup->GetRect().h);
        const PreferredSize asked = field->GetPreferredSize(room), anew = fresh.GetPreferredSize(room);
        EXPECT_EQ(asked.pref_w, anew.pref_w);
        EXPECT_EQ(asked.pref_h, anew.pref_h);
    }
}

}  // namespace
