#pragma once
#include <cstdint>
#include <vector>

namespace tb {

// Where a wrapping text may start a new line, in two tiers.
//
// Between words, as the text's language breaks its lines (ICU's line
// breaking for the locale): English and Russian at spaces and after
// hyphens, Japanese between phrases ("敵の|戦闘機を|追い|払え。"),
// Korean between its space-separated words, Hangul staying whole in a word
// of any language.
//
// Inside a word (a phrase, in Japanese) that is wider than its line by
// itself, after the rules below, which Chinese, Japanese and Korean
// typesetting applies between characters:
//  - a line never starts with closing punctuation ("。", "、", "，", ")", "」",
//    "!", "."...) nor with a small kana or a prolonged sound mark ("ァ",
//    "ッ", "ャ", "ー"...): they stay with the character before them;
//  - a line never ends with opening punctuation ("(", "「"...);
//  - ideographs and kana may break before and after each character;
//  - words of letters (Latin, Cyrillic, and Korean, whose words are set
//    apart by spaces) break only at spaces, and so do quotes: such a word
//    keeps a line of its own however wide it is;
//  - marks that combine with the character before never leave it.
enum TB_LINE_BREAK_CLASS {
    TB_LINE_BREAK_ALPHABETIC,   // letters, digits, Hangul, most symbols
    TB_LINE_BREAK_IDEOGRAPHIC,  // Han ideographs, kana, CJK symbols
    TB_LINE_BREAK_SPACE,        // a line may break after it
    TB_LINE_BREAK_OPENING,      // never ends a line
    TB_LINE_BREAK_CLOSING,      // never starts a line
    TB_LINE_BREAK_QUOTE,        // holds to what stands beside it
    TB_LINE_BREAK_COMBINING     // belongs to the character before
};

TB_LINE_BREAK_CLASS tb_line_break_class(uint32_t cp);

// Whether the rules between characters let a line break just before
// `after`. `before` is the last character ahead of it that is neither a
// space nor a combining mark (0 at the start of the text or of a line the
// text itself breaks); `spaces` tells whether spaces lie between the two.
bool tb_line_break_allowed(uint32_t before, bool spaces, uint32_t after);

// What a line may do just before a byte of a text, from the weakest break
// to the strongest.
enum TB_LINE_BREAK : uint8_t {
    TB_LINE_BREAK_NONE,           // go on: inside a character, or no break
    TB_LINE_BREAK_INSIDE_WORD,    // break only if the word is wider than its line
    TB_LINE_BREAK_INSIDE_PHRASE,  // between the words of a Japanese phrase: break
                                  // only if the phrase is wider than its line
    TB_LINE_BREAK_BETWEEN_WORDS   // break where the line is full
};

// The breaks of a UTF-8 text (without mark-up) for a language, one a byte:
// `locale` as the Unicode locale data names it ("en", "ru", "ja", "ko"), the
// English rules when null or empty. After a "\n" of the text a line may
// break between words; at the text's start it may not. When ICU cannot
// break for the locale, every break the rules between characters allow is
// one between words; ICU is asked again for the next text.
//
// Japanese lines break between phrases where two readers agree: ICU's
// phrases and a phrase model (BudouX's); each of them alone parts some of
// the game's words ("狙|おう", "中|継基地"). A break after a space or a
// stop is always one. A run of kanji and katakana is one word
// ("一時停止", "銀河マップ"): it never parts between phrases. Where only one
// reader, or the rule of the runs, parts a phrase, a phrase wider than its
// line may break there first (inside the phrase, "前哨|基地から"), and a word
// that is still too wide between its characters.
std::vector<TB_LINE_BREAK> tb_line_breaks(const char* text, int length, const char* locale);

}  // namespace tb
