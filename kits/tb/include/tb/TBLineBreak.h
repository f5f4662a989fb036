#pragma once
#include <cstdint>

namespace tb {

// Where a wrapping text may start a new line, after the Unicode line
// breaking rules as Chinese, Japanese and Korean typesetting applies them:
//  - a line never starts with closing punctuation ("。", "、", "，", ")", "」",
//    "!", "."...) nor with a small kana or a prolonged sound mark ("ァ",
//    "ッ", "ャ", "ー"...): they stay with the character before them;
//  - a line never ends with opening punctuation ("(", "「"...);
//  - ideographs and kana may break before and after each character;
//  - words of letters (Latin, Cyrillic, and Korean, whose words are set
//    apart by spaces) break only at spaces, and so do quotes;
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

// Whether a line may break just before `after`. `before` is the last
// character ahead of it that is neither a space nor a combining mark (0 at
// the start of the text or of a line the text itself breaks); `spaces`
// tells whether spaces lie between the two.
bool tb_line_break_allowed(uint32_t before, bool spaces, uint32_t after);

}  // namespace tb
