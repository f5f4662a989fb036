// Where a line may break: pair by pair between characters, and through a
// whole text as its language breaks it.

#include "tb/TBLineBreak.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/brkiter.h>

#include "kits/tb/src/TBLineBreakMaker.h"
#include "tb/TBFont.h"

using namespace tb;

namespace {

// Asks about one pair of characters at a time, without ICU's view of the whole text. The spaces
// flag can change the answer: 다 and 음 part only with a space between them, while a full stop may
// not start a line even after one.
TEST(LineBreak, AllowsABreakOnlyWhereTheRulesDo) {
    struct Case {
        const char* why;
        // 0 stands for no character, which is the start of the text; no break is allowed there.
        uint32_t before;
        // Whether spaces, ideographic ones included, stood between the two characters. The spaces
        // themselves are not passed.
        bool spaces;
        uint32_t after;
        bool allowed;
    };
    const Case cases[] = {
        {"between ideographs", U'日', false, U'本', true},
        {"between kana", U'カ', false, U'ナ', true},
        {"before a small katakana", U'ヴ', false, U'ァ', false},
        {"before a small hiragana", U'ち', false, U'ゃ', false},
        {"before a sokuon", U'ケ', false, U'ッ', false},
        {"before a prolonged sound mark", U'ブ', false, U'ー', false},
        {"before an ideographic full stop", U'す', false, U'。', false},
        {"before an ideographic comma", U'左', false, U'、', false},
        {"before a fullwidth comma", U'左', false, U'，', false},
        {"before a closing corner bracket", U'い', false, U'」', false},
        {"before a fullwidth question mark", U'か', false, U'？', false},
        {"before a full stop even after spaces", U'a', true, U'.', false},
        {"before an exclamation mark after spaces", U'a', true, U'!', false},
        {"before a small kana after an ideographic space", U'あ', true, U'ッ', false},
        {"after an opening corner bracket", U'「', false, U'は', false},
        {"after an opening parenthesis and a space", U'(', true, U'a', false},
        {"before an opening bracket after an ideograph", U'あ', false, U'「', true},
        {"after a closing bracket, before an ideograph", U'」', false, U'で', true},
        {"after an ideographic full stop, before a letter", U'。', false, U'B', true},
        {"between Hangul syllables", U'다', false, U'음', false},
        {"between Korean words", U'다', true, U'음', true},
        {"between letters", U'a', false, U'b', false},
        {"between a letter and a digit", U'a', false, U'1', false},
        {"after spaces between words", U'a', true, U'b', true},
        {"before a space", U'a', false, U' ', false},
        {"before a combining mark", U'e', false, 0x0301, false},
        {"between a letter and an ideograph", U'X', false, U'で', true},
        {"between an ideograph and Hangul", U'語', false, U'한', true},
        {"before a quote glued to a word", U'a', false, U'»', false},
        {"after a quote glued to an ideograph", U'“', false, U'日', false},
        {"at the start of the text", 0, false, U'a', false},
    };
    for (const Case& c : cases) EXPECT_EQ(tb_line_break_allowed(c.before, c.spaces, c.after), c.allowed) << c.why;
}

// Small kana and the prolonged sound mark class as closing, like a full stop, because none of them
// may start a line; the full-size ア is ideographic. Hangul is alphabetic, in line with its
// syllables parting only at spaces. The no-break space 0x00A0 is alphabetic too and not a space,
// so it holds its neighbours together as a letter would.
TEST(LineBreak, ClassesTheCharactersTheRulesNameForChecks) {
    struct Case {
        uint32_t cp;
        TB_LINE_BREAK_CLASS cls;
    };
    const Case cases[] = {
        {U'。', TB_LINE_BREAK_CLOSING},     {U'ァ', TB_LINE_BREAK_CLOSING},     {U'ー', TB_LINE_BREAK_CLOSING},
        {U'.', TB_LINE_BREAK_CLOSING},      {U'…', TB_LINE_BREAK_CLOSING},      {U'「', TB_LINE_BREAK_OPENING},
        {U'（', TB_LINE_BREAK_OPENING},     {U'漢', TB_LINE_BREAK_IDEOGRAPHIC}, {U'ア', TB_LINE_BREAK_IDEOGRAPHIC},
        {U'한', TB_LINE_BREAK_ALPHABETIC},  {U'Ж', TB_LINE_BREAK_ALPHABETIC},  {0x3000, TB_LINE_BREAK_SPACE},
        {0x00A0, TB_LINE_BREAK_ALPHABETIC}, {0x3099, TB_LINE_BREAK_COMBINING}, {0xE000, TB_LINE_BREAK_ALPHABETIC},
    };
    for (const Case& c : cases) EXPECT_EQ(tb_line_break_class(c.cp), c.cls) << std::hex << c.cp;
}

// The text with "|" where a line may break between words, "/" where only a
// Japanese phrase wider than its line breaks, and "~" where only a word
// wider than its line breaks.
std::string Marked(const char* text, const char* locale) {
    // Breaks are counted by byte, not by character: entry i says whether a line may start at byte
    // i of the UTF-8 text. The marks go in ahead of that byte, so a break wrongly placed inside a
    // character would split its bytes in the output and fail the comparison.
    const int length = static_cast<int>(std::strlen(text));
    const std::vector<TB_LINE_BREAK> breaks = tb_line_breaks(text, length, locale);
    // ASSERT_EQ cannot be used in a function that returns a value, so a wrong size is only
    // recorded here and the loop below is bounded by both lengths.
    EXPECT_EQ(breaks.size(), static_cast<size_t>(length));
    std::string out;
    for (int i = 0; i < length && i < static_cast<int>(breaks.size()); ++i) {
        // An entry holds one kind of break, so at most one mark is written per byte. For "one two"
        // the break is at byte 4, the t, which gives "one |two": the space stays at the end of the
        // earlier line.
        if (breaks[i] == TB_LINE_BREAK_BETWEEN_WORDS) out += '|';
        if (breaks[i] == TB_LINE_BREAK_INSIDE_PHRASE) out += '/';
        if (breaks[i] == TB_LINE_BREAK_INSIDE_WORD) out += '~';
        out += text[i];
    }
    return out;
}

// The same characters part differently by locale: 敵の戦闘機 may break between any two of them in
// English, but in Japanese only before 戦, with the other places kept as a last resort for a word
// wider than its line.
TEST(LineBreak, BreaksATextAsItsLanguageDoes) {
    struct Case {
        const char* why;
        const char* locale;
        const char* text;
        const char* marked;
    };
    // Even the last-resort breaks keep the pair rules. ヴァ has no mark inside because the small ァ
    // may not start a line, and え。 stays together because the stop may not.
    const Case cases[] = {
        {"Japanese between phrases, a word with its particles", "ja", "敵の戦闘機を追い払え。",
         "敵~の|戦~闘~機~を|追~い|払~え。"},
        {"a phrase breaks inside only where characters may part", "ja", "アヴァロンを作る", "ア~ヴァ~ロ~ン~を|作~る"},
        {"a region of Japan is Japanese", "ja-JP", "敵の戦闘機を", "敵~の|戦~闘~機~を"},
        {"English breaks Japanese between characters", "en", "敵の戦闘機", "敵|の|戦|闘|機"},
        {"Korean between words, digits and all", "ko", "크리스탈 20개로 아발론을", "크리스탈 |20개로 |아발론을"},
        {"a Korean word stays whole in an English text too", "en", "the X윙 fighter", "the |X윙 |fighter"},
        {"English at spaces and after a hyphen", "en", "a well-known «word».", "a |well-|known |«word»."},
        {"Russian at spaces, a dash and a hyphen", "ru", "поле — зонд-разведчик", "поле |— |зонд-|разведчик"},
        {"no break in a number grouped by a no-break space", "ru", "1\u00A0000 кредитов", "1\u00A0000 |кредитов"},
        {"the English rules when none are named", nullptr, "well-known", "well-|known"},
        {"and when the name is empty", "", "well-known", "well-|known"},
        {"a locale ICU does not know breaks by the common rules", "xx", "one two", "one |two"},
        {"a line may start after the text's own line break", "en", "a\nb", "a\n|b"},
        {"a stop never starts a line", "ja", "はい。", "は~い。"},
        {"nothing at the start of a text", "en", "a", "a"},
    };
    for (const Case& c : cases) EXPECT_EQ(Marked(c.text, c.locale), c.marked) << c.why;
}

// The game's Japanese texts where ICU's phrases alone parted a word: each
// word stays whole between phrases, and the places where ICU (or the phrase
// model alone) parted it are kept for a phrase wider than its line.
TEST(LineBreak, JapaneseKeepsTheGamesWordsWhole) {
    struct Case {
        const char* why;
        const char* text;
        const char* marked;
    };
    // The marks give an order of preference. In the first text 狙おう is one phrase, so a line
    // normally breaks before it, at the bar. Only if the phrase is wider than its line does it
    // part at the slash, into 狙 and おう, and only a piece still too wide parts お from う.
    const Case cases[] = {
        {"a verb's stem with its ending (狙|おう)", "その前方の枠を狙おう。", "そ~の/前~方~の|枠~を|狙/お~う。"},
        {"a word of kanji (射程|外), and a verb (近づ|こう)", "薄いマークの敵は射程外。もっと近づこう。",
         "薄~い|マー~ク~の|敵~は|射~程/外。|もっ~と|近~づ/こ~う。"},
        {"a word of kanji (一時|停止), a line free after a stop", "一時停止：Escか「II」ボタン。",
         "一~時/停~止：|Esc~か|「II」/ボ~タ~ン。"},
        {"a noun with する (クリック|すると)", "開放した星系をクリックするとそこへ飛べます。",
         "開~放~し~た|星~系~を|ク~リッ~ク/す~る~と|そ~こ~へ|飛~べ~ま~す。"},
        {"kanji and katakana (銀河|マップ)", "ジャンプゲートから銀河マップへ行けます。",
         "ジャ~ン~プ~ゲー~ト~か~ら|銀~河/マッ~プ~へ|行~け~ま~す。"},
        {"a verb and its helper (戻って|きた), and words the phrase model parts (中|継基地)",
         "襲撃者が中継基地に戻ってきた。", "襲~撃/者~が|中~継/基~地~に|戻っ~て/き~た。"},
        {"a particle with its noun (「射撃」|を)", "「射撃」を長押しで撃ち、", "「射~撃」/を|長~押~し~で|撃~ち、"},
        {"and a noun with する (長押し|すると)", "「ブースト」を長押しすると", "「ブー~ス~ト」/を|長~押~し/す~る~と"},
        {"a word the phrase model parts alone (と|どめ)", "とどめを刺せ。", "と/ど~め~を|刺~せ。"},
    };
    for (const Case& c : cases) EXPECT_EQ(Marked(c.text, "ja"), c.marked) << c.why;
}

// ICU's line breaker for a locale that ICU could not make (memory ran out
// while its phrase data loaded) is made again for the next text, rather
// than the text being broken between any characters for the rest of the
// run.
icu::BreakIterator* failOnce(const icu::Locale& locale, UErrorCode& status) {
    // The count outlives the call, so only the first call in the whole run fails and each later
    // one builds a real breaker.
    static int calls = 0;
    if (calls++ == 0) {
        // Fails the way ICU does, with an error in status as well as a null result.
        status = U_MEMORY_ALLOCATION_ERROR;
        return nullptr;
    }
    return icu::BreakIterator::createLineInstance(locale, status);
}

TEST(LineBreak, ALineBreakerThatFailedIsMadeAgainForTheNextText) {
    // A thread of its own: each thread keeps the breaker it made last.
    std::thread([] {
        // A new thread has no breaker yet, so the first text has to ask the maker. On the main
        // thread a Japanese breaker kept from an earlier test could serve instead, and the failure
        // would never be seen.
        tb_set_line_breaker_maker(failOnce);
        const std::string failed = Marked("敵の戦闘機を追い払え。", "ja");
        // The text and locale are the same as before, so the two results can differ only through
        // the maker's second answer.
        const std::string next = Marked("敵の戦闘機を追い払え。", "ja");
        // Cleared before the results are checked, so that failOnce is not left in place for later
        // tests.
        tb_set_line_breaker_maker(nullptr);
        // The fallback goes by the pair rules alone, which is why the stop still stays with え
        // while all the other characters may part.
        EXPECT_EQ(failed, "敵|の|戦|闘|機|を|追|い|払|え。") << "without ICU, between characters";
        EXPECT_EQ(next, "敵~の|戦~闘~機~を|追~い|払~え。") << "ICU made again";
    }).join();
}

// Bytes that are no UTF-8 are each a character of their own, as the fonts
// draw them: no break falls inside a character.
TEST(LineBreak, BrokenUtf8BreaksOnlyBetweenCharacters) {
    // By byte: a, b and a space at 0 to 2, a cut-off three-byte sequence at 3 and 4, a space at 5,
    // two bytes that UTF-8 never uses at 6 and 7, 敵 at 8 to 10, あ at 11 to 13 and a lone lead byte
    // at 14. The indexes 3 and 11 below depend on this layout.
    const std::string text = "ab \xE3\x81 \xFF\xFE\xE6\x95\xB5\xE3\x81\x82\xE3";
    const int length = static_cast<int>(text.size());
    const std::vector<TB_LINE_BREAK> breaks = tb_line_breaks(text.data(), length, "ja");
    // Stops the test on a wrong size, since the checks below index breaks directly.
    ASSERT_EQ(breaks.size(), text.size());
    std::vector<bool> starts(text.size(), false);
    // The loop has no step of its own: tb_utf8_decode moves i past the character it reads, broken
    // bytes included. The starts are therefore the decoder's own, and the loop ends only because
    // each call advances.
    for (int i = 0; i < length;) {
        starts[i] = true;
        tb_utf8_decode(text.data(), length, i);
    }
    for (int i = 0; i < length; ++i) {
        if (!starts[i]) EXPECT_EQ(breaks[i], TB_LINE_BREAK_NONE) << "inside a character at byte " << i;
    }
    EXPECT_EQ(breaks[3], TB_LINE_BREAK_BETWEEN_WORDS) << "after the space";
    // Only asks that a line may break here, leaving open which kind of break it is.
    EXPECT_NE(breaks[11], TB_LINE_BREAK_NONE) << "between the ideograph 敵 and the kana あ";
    // A length of 0 gives no entries, in keeping with one entry per byte.
    EXPECT_TRUE(tb_line_breaks(text.data(), 0, "ja").empty());
}

}  // namespace
