#include "tb/TBLineBreak.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include "tb/TBFont.h"

namespace tb {

namespace {

struct Range {
    uint32_t first;
    uint32_t last;
};

template <size_t N>
bool in(const Range (&ranges)[N], uint32_t cp) {
    // Sorted and disjoint: the last range starting at or before cp decides.
    const Range* end = ranges + N;
    const Range* r = std::upper_bound(ranges, end, cp, [](uint32_t c, const Range& x) { return c < x.first; });
    return r != ranges && cp <= (r - 1)->last;
}

// Marks drawn on the character before them, and joiners and selectors that
// shape it.
const Range kCombining[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A},
    {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200C, 0x200D}, {0x20D0, 0x20FF},
    {0x302A, 0x302F}, {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xE0100, 0xE01EF},
};

const Range kSpace[] = {{0x0009, 0x0009}, {0x0020, 0x0020}, {0x1680, 0x1680}, {0x2000, 0x2006},
                        {0x2008, 0x200B}, {0x205F, 0x205F}, {0x3000, 0x3000}};

const Range kOpening[] = {
    {0x0028, 0x0028}, {0x005B, 0x005B}, {0x007B, 0x007B}, {0x00A1, 0x00A1}, {0x00BF, 0x00BF},
    {0x2045, 0x2045}, {0x207D, 0x207D}, {0x208D, 0x208D}, {0x2329, 0x2329}, {0x3008, 0x3008},
    {0x300A, 0x300A}, {0x300C, 0x300C}, {0x300E, 0x300E}, {0x3010, 0x3010}, {0x3014, 0x3014},
    {0x3016, 0x3016}, {0x3018, 0x3018}, {0x301A, 0x301A}, {0x301D, 0x301D}, {0xFE59, 0xFE59},
    {0xFE5B, 0xFE5B}, {0xFE5D, 0xFE5D}, {0xFF08, 0xFF08}, {0xFF3B, 0xFF3B}, {0xFF5B, 0xFF5B},
    {0xFF5F, 0xFF5F}, {0xFF62, 0xFF62},
};

// Closing brackets and punctuation, stops, commas, exclamation and
// question marks, ellipses, iteration and prolonged sound marks, and the
// small kana.
const Range kClosing[] = {
    {0x0021, 0x0021}, {0x0029, 0x0029}, {0x002C, 0x002C}, {0x002E, 0x002E}, {0x003A, 0x003B},
    {0x003F, 0x003F}, {0x005D, 0x005D}, {0x007D, 0x007D}, {0x037E, 0x037E}, {0x0589, 0x0589},
    {0x2010, 0x2010}, {0x2024, 0x2026}, {0x203C, 0x203D}, {0x2046, 0x2046}, {0x2047, 0x2049},
    {0x207E, 0x207E}, {0x208E, 0x208E}, {0x232A, 0x232A}, {0x3001, 0x3002}, {0x3005, 0x3005},
    {0x3009, 0x3009}, {0x300B, 0x300B}, {0x300D, 0x300D}, {0x300F, 0x300F}, {0x3011, 0x3011},
    {0x3015, 0x3015}, {0x3017, 0x3017}, {0x3019, 0x3019}, {0x301B, 0x301C}, {0x301E, 0x301F},
    {0x303B, 0x303C}, {0x3041, 0x3041}, {0x3043, 0x3043}, {0x3045, 0x3045}, {0x3047, 0x3047},
    {0x3049, 0x3049}, {0x3063, 0x3063}, {0x3083, 0x3083}, {0x3085, 0x3085}, {0x3087, 0x3087},
    {0x308E, 0x308E}, {0x3095, 0x3096}, {0x309B, 0x309E}, {0x30A0, 0x30A1}, {0x30A3, 0x30A3},
    {0x30A5, 0x30A5}, {0x30A7, 0x30A7}, {0x30A9, 0x30A9}, {0x30C3, 0x30C3}, {0x30E3, 0x30E3},
    {0x30E5, 0x30E5}, {0x30E7, 0x30E7}, {0x30EE, 0x30EE}, {0x30F5, 0x30F6}, {0x30FB, 0x30FE},
    {0x31F0, 0x31FF}, {0xFE10, 0xFE12}, {0xFE15, 0xFE16}, {0xFE50, 0xFE52}, {0xFE54, 0xFE57},
    {0xFE5A, 0xFE5A}, {0xFE5C, 0xFE5C}, {0xFE5E, 0xFE5E}, {0xFF01, 0xFF01}, {0xFF09, 0xFF09},
    {0xFF0C, 0xFF0C}, {0xFF0E, 0xFF0E}, {0xFF1A, 0xFF1B}, {0xFF1F, 0xFF1F}, {0xFF3D, 0xFF3D},
    {0xFF5D, 0xFF5D}, {0xFF60, 0xFF61}, {0xFF63, 0xFF65}, {0xFF67, 0xFF70}, {0xFF9E, 0xFF9F},
};

// Quotes whose side depends on the language ("„…“", "«…»", "»…«"): they
// hold to the word they stand beside.
const Range kQuote[] = {{0x0022, 0x0022}, {0x0027, 0x0027}, {0x00AB, 0x00AB}, {0x00BB, 0x00BB},
                        {0x2018, 0x201F}, {0x2039, 0x203A}, {0x275B, 0x2760}, {0x2E42, 0x2E42}};

// Korean is written in words set apart by spaces.
const Range kHangul[] = {{0x1100, 0x11FF}, {0x3130, 0x318F}, {0xA960, 0xA97F}, {0xAC00, 0xD7FF}, {0xFFA0, 0xFFDC}};

// East Asian text, which breaks between characters rather than at spaces
// (surrogates and private characters aside).
bool east_asian(uint32_t cp) { return cp >= 0x2E80 && !(cp >= 0xD800 && cp <= 0xF8FF) && !in(kHangul, cp); }

// ICU's line breaker for a locale. Making one reads ICU's rules (and, for
// Japanese phrases, its dictionary), far more work than breaking a text, so
// each thread keeps the one it made last: the game shows one language at a
// time. Null when ICU has none.
icu::BreakIterator* line_breaker(const char* locale) {
    struct Kept {
        bool made = false;
        std::string locale;
        std::unique_ptr<icu::BreakIterator> breaker;
    };
    thread_local Kept kept;
    if (kept.made && kept.locale == locale) return kept.breaker.get();
    kept.made = true;
    kept.locale = locale;
    kept.breaker.reset();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale rules(locale);
    // Japanese lines break between phrases: a word and the particles that
    // follow it ("戦闘機を") stay together, as a Japanese reader expects.
    if (std::strcmp(rules.getLanguage(), "ja") == 0) rules.setKeywordValue("lw", "phrase", status);
    if (U_FAILURE(status)) return nullptr;
    kept.breaker.reset(icu::BreakIterator::createLineInstance(rules, status));
    if (U_FAILURE(status)) kept.breaker.reset();
    return kept.breaker.get();
}

bool hangul(UChar32 cp) {
    switch (u_getIntPropertyValue(cp, UCHAR_LINE_BREAK)) {
        case U_LB_H2: case U_LB_H3: case U_LB_JL: case U_LB_JV: case U_LB_JT: return true;
        default: return false;
    }
}

// Letters, digits and ideographs, what a word is made of when its
// language sets words apart by spaces.
bool word_letter(UChar32 cp) {
    switch (u_getIntPropertyValue(cp, UCHAR_LINE_BREAK)) {
        case U_LB_ALPHABETIC: case U_LB_NUMERIC: case U_LB_AMBIGUOUS: case U_LB_IDEOGRAPHIC: return true;
        default: return hangul(cp);
    }
}

}  // namespace

TB_LINE_BREAK_CLASS tb_line_break_class(uint32_t cp) {
    if (in(kCombining, cp)) return TB_LINE_BREAK_COMBINING;
    if (in(kSpace, cp)) return TB_LINE_BREAK_SPACE;
    if (in(kOpening, cp)) return TB_LINE_BREAK_OPENING;
    if (in(kClosing, cp)) return TB_LINE_BREAK_CLOSING;
    if (in(kQuote, cp)) return TB_LINE_BREAK_QUOTE;
    if (east_asian(cp)) return TB_LINE_BREAK_IDEOGRAPHIC;
    return TB_LINE_BREAK_ALPHABETIC;
}

bool tb_line_break_allowed(uint32_t before, bool spaces, uint32_t after) {
    const TB_LINE_BREAK_CLASS b = tb_line_break_class(after);
    if (b == TB_LINE_BREAK_SPACE || b == TB_LINE_BREAK_COMBINING || b == TB_LINE_BREAK_CLOSING) return false;
    if (before == 0) return false;
    const TB_LINE_BREAK_CLASS a = tb_line_break_class(before);
    if (a == TB_LINE_BREAK_OPENING) return false;
    if (spaces) return true;
    if (a == TB_LINE_BREAK_QUOTE || b == TB_LINE_BREAK_QUOTE) return false;
    return east_asian(before) || east_asian(after);
}

std::vector<TB_LINE_BREAK> tb_line_breaks(const char* text, int length, const char* locale) {
    std::vector<TB_LINE_BREAK> breaks(static_cast<size_t>(std::max(length, 0)), TB_LINE_BREAK_NONE);
    if (length <= 0) return breaks;
    // Where each character starts, what it is, and where the rules between
    // characters let a line break before it.
    std::vector<uint32_t> at(breaks.size(), 0);
    std::vector<bool> starts(breaks.size(), false);
    uint32_t before = 0;
    bool spaces = false;
    for (int i = 0; i < length;) {
        const int start = i;
        const uint32_t cp = tb_utf8_decode(text, length, i);
        starts[start] = true;
        at[start] = cp;
        if (start > 0 && (text[start - 1] == '\n' || tb_line_break_allowed(before, spaces, cp))) {
            breaks[start] = TB_LINE_BREAK_INSIDE_WORD;
        }
        if (cp == '\n') {
            before = 0;
            spaces = false;
            continue;
        }
        switch (tb_line_break_class(cp)) {
            case TB_LINE_BREAK_SPACE: spaces = true; break;
            case TB_LINE_BREAK_COMBINING: break;
            default: before = cp; spaces = false; break;
        }
    }
    // Without ICU the rules between characters are all there is.
    const auto between_characters = [&breaks]() {
        for (TB_LINE_BREAK& b : breaks) {
            if (b == TB_LINE_BREAK_INSIDE_WORD) b = TB_LINE_BREAK_BETWEEN_WORDS;
        }
        return breaks;
    };
    icu::BreakIterator* breaker = line_breaker(locale && *locale ? locale : "en");
    if (!breaker) return between_characters();
    // ICU reads the UTF-8 text in place: its boundaries are byte offsets.
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text, length, &status);
    if (U_SUCCESS(status)) breaker->setText(utext, status);
    if (U_FAILURE(status)) {
        utext_close(utext);
        return between_characters();
    }
    for (int32_t p = breaker->next(); p != icu::BreakIterator::DONE && p < length; p = breaker->next()) {
        if (!starts[static_cast<size_t>(p)]) continue;
        // A Korean word keeps together: ICU breaks between any two Hangul
        // syllables, as between ideographs, but Korean is written in words
        // set apart by spaces (the ICU the game builds with has no option
        // for this). The character before the break, past its marks:
        int q = p - 1;
        while (q > 0 && (!starts[static_cast<size_t>(q)] ||
                         tb_line_break_class(at[static_cast<size_t>(q)]) == TB_LINE_BREAK_COMBINING)) {
            --q;
        }
        const UChar32 left = static_cast<UChar32>(at[static_cast<size_t>(q)]);
        const UChar32 right = static_cast<UChar32>(at[static_cast<size_t>(p)]);
        if ((hangul(left) || hangul(right)) && word_letter(left) && word_letter(right)) continue;
        breaks[static_cast<size_t>(p)] = TB_LINE_BREAK_BETWEEN_WORDS;
    }
    // The breaker still points at the text, but nothing asks it anything
    // before the next call gives it another.
    utext_close(utext);
    return breaks;
}

}  // namespace tb
