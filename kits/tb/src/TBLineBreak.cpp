#include "tb/TBLineBreak.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include "tb/TBFont.h"
#include "TBLineBreakMaker.h"
#include "TBPhraseModel.h"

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

icu::BreakIterator* make_icu_line_breaker(const icu::Locale& locale, UErrorCode& status) {
    return icu::BreakIterator::createLineInstance(locale, status);
}

std::atomic<TBLineBreakerMaker> g_make_line_breaker{make_icu_line_breaker};

// ICU's line breaker for a locale. Making one reads ICU's rules (and, for
// Japanese phrases, its dictionary), far more work than breaking a text, so
// each thread keeps the one it made last: the game shows one language at a
// time. Null when ICU could not make one; nothing of a failed attempt is
// kept, so the next text asks again (memory that ran out while the phrase
// dictionary loaded may be there by then).
icu::BreakIterator* line_breaker(const char* locale) {
    struct Kept {
        std::string locale;
        std::unique_ptr<icu::BreakIterator> breaker;
    };
    thread_local Kept kept;
    if (kept.breaker && kept.locale == locale) return kept.breaker.get();
    kept.breaker.reset();
    kept.locale.clear();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale rules(locale);
    // Japanese lines break between phrases: a word and the particles that
    // follow it ("戦闘機を") stay together, as a Japanese reader expects.
    if (std::strcmp(rules.getLanguage(), "ja") == 0) rules.setKeywordValue("lw", "phrase", status);
    if (U_FAILURE(status)) return nullptr;
    std::unique_ptr<icu::BreakIterator> made(g_make_line_breaker.load()(rules, status));
    if (U_FAILURE(status) || !made) return nullptr;
    kept.locale = locale;
    kept.breaker = std::move(made);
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

// A character of a word written in kanji and katakana: such a run is one
// word of Japanese ("一時停止", "銀河マップ", "中継基地"), whose parts no
// phrase break comes between.
bool kanji_or_katakana(uint32_t cp) {
    if ((cp >= 0x30A1 && cp <= 0x30FA) || (cp >= 0x30FC && cp <= 0x30FF) || (cp >= 0x31F0 && cp <= 0x31FF) ||
        (cp >= 0xFF66 && cp <= 0xFF9F) || cp == 0x3005 || cp == 0x3006) {
        return true;
    }
    return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_IDEOGRAPHIC) != 0;
}

// Spaces and the stops that end a sentence or a clause: a line may always
// start after them.
bool space_or_stop(uint32_t cp) {
    switch (cp) {
        case '\n': case '!': case ',': case '.': case ':': case ';': case '?': case 0x2026:
        case 0x3001: case 0x3002: case 0xFF01: case 0xFF0C: case 0xFF0E: case 0xFF1A: case 0xFF1B: case 0xFF1F:
            return true;
        default: return tb_line_break_class(cp) == TB_LINE_BREAK_SPACE;
    }
}

// The phrase model's boundaries, by the byte each character starts at;
// empty when there is no model (memory ran out while it was read: the next
// text reads it again).
std::vector<bool> phrase_boundaries(const std::vector<uint32_t>& cps) {
    const TBPhraseModel* model = nullptr;
    try {
        model = TBPhraseModel::Japanese();
    } catch (const std::bad_alloc&) {
        model = nullptr;
    }
    return model != nullptr ? model->Boundaries(cps) : std::vector<bool>();
}

// Japanese: ICU's breaks (`icu`, by byte) kept between phrases where the
// phrase model agrees or a space or a stop comes before, and not inside a
// run of kanji and katakana; the others, and the model's own, kept inside
// phrases, where a phrase wider than its line breaks before it breaks
// between any two characters.
void japanese_phrases(const char* text, const std::vector<bool>& starts, const std::vector<uint32_t>& at,
                      const std::vector<bool>& icu, std::vector<TB_LINE_BREAK>& breaks) {
    std::vector<uint32_t> cps;
    std::vector<size_t> bytes;
    for (size_t b = 0; b < starts.size(); ++b) {
        if (!starts[b]) continue;
        cps.push_back(at[b]);
        bytes.push_back(b);
    }
    const std::vector<bool> model = phrase_boundaries(cps);
    for (size_t k = 1; k < cps.size(); ++k) {
        const size_t b = bytes[k];
        const uint32_t before = cps[k - 1];
        const uint32_t after = cps[k];
        // Without the model ICU's phrases are all there is.
        const bool agreed = icu[b] && (model.empty() || model[k] || space_or_stop(before));
        const bool word = kanji_or_katakana(before) && kanji_or_katakana(after);
        if (text[b - 1] == '\n' || (agreed && !word)) {
            breaks[b] = TB_LINE_BREAK_BETWEEN_WORDS;
            continue;
        }
        const bool parted = icu[b] || (!model.empty() && model[k]);
        if (parted && breaks[b] == TB_LINE_BREAK_INSIDE_WORD) breaks[b] = TB_LINE_BREAK_INSIDE_PHRASE;
    }
}

}  // namespace

void tb_set_line_breaker_maker(TBLineBreakerMaker maker) {
    g_make_line_breaker = maker != nullptr ? maker : make_icu_line_breaker;
}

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
    const char* rules = locale && *locale ? locale : "en";
    icu::BreakIterator* breaker = line_breaker(rules);
    if (!breaker) return between_characters();
    // ICU reads the UTF-8 text in place: its boundaries are byte offsets.
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text, length, &status);
    if (U_SUCCESS(status)) breaker->setText(utext, status);
    if (U_FAILURE(status)) {
        utext_close(utext);
        return between_characters();
    }
    const bool japanese = std::strcmp(icu::Locale(rules).getLanguage(), "ja") == 0;
    std::vector<bool> icu_breaks(japanese ? breaks.size() : 0, false);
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
        if (japanese) {
            icu_breaks[static_cast<size_t>(p)] = true;
        } else {
            breaks[static_cast<size_t>(p)] = TB_LINE_BREAK_BETWEEN_WORDS;
        }
    }
    if (japanese) japanese_phrases(text, starts, at, icu_breaks, breaks);
    // The breaker still points at the text, but nothing asks it anything
    // before the next call gives it another.
    utext_close(utext);
    return breaks;
}

}  // namespace tb
