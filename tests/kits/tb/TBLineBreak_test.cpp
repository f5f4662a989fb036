// Where a line may break, pair by pair.

#include "tb/TBLineBreak.h"

#include <gtest/gtest.h>

using namespace tb;

namespace {

TEST(LineBreak, AllowsABreakOnlyWhereTheRulesDo) {
    struct Case {
        const char* why;
        uint32_t before;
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

}  // namespace
