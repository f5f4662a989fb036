#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace zorva {

// The GUI language table's text for a key, given as the hash of its text
// (an Id made from the key text is the same hash). "<TRANSLATE!>" when the
// table lacks the key or the GUI is not up.
std::string translate(std::uint32_t keyHash);

// A language text used as a format: each conversion (%s, %d, %i, %u, with
// any flags or width) takes the next argument as text, and %% is a percent
// sign. Arguments are never read as anything but text, so a text from a
// language file whose conversions do not match cannot misread them;
// conversions beyond the arguments stay empty. A conversion may name its
// argument by number ("%2$s", the first being 1), so that a language puts
// the arguments of one sentence in its own word order; a number no
// argument has stays empty.
//
// Two marks let a sentence agree with what fills it, as a native writes it:
//  - after a conversion (and the spaces that follow it), plural arms in the
//    Unicode locale data's form, "%d {one{ящик} few{ящика} many{ящиков}
//    other{ящика}}", give the word the form the loaded language's plural
//    rules ask of that argument's number ("other" when the text has no arm
//    for it);
//  - right after a conversion, a Korean particle pair as Korean texts write
//    it ("을(를)", "이(가)", "은(는)", "과(와)", "(으)로") gives the one the
//    argument's last sound takes (koreanParticle).
// Colour mark-up in an argument is not read as part of its number or word.
std::string formatText(const std::string& format, std::initializer_list<std::string> arguments);

// The particle of a Korean pair ("을(를)", "이(가)", "은(는)", "과(와)",
// "(으)로") that follows `word`: the first form after a final consonant,
// the second after a vowel; "(으)로" takes "로" after a vowel or ㄹ too.
// A word ending in digits is read as Korean reads the number ("3" is 삼);
// one ending in a Latin letter by its common English sound. Empty when
// `pair` is none of these.
std::string koreanParticle(const std::string& word, const std::string& pair);

// A figure and its unit, the language text of `unitKeyHash` ("SUFFIX_MIN",
// "SUFFIX_SEC"), as the loaded language joins them: by its text
// "NUMBER_AND_UNIT", "2 min" in English, "2分" in Japanese and "2분" in
// Korean, which put no space before a unit. A language without that text
// parts them with a space.
std::string withUnit(const std::string& figure, std::uint32_t unitKeyHash);

// The locale whose rules the loaded language's numbers follow: the
// language table's text "number_locale" (each language file names its own,
// "ru", "ja", "ko"...); "en" when the table has none or the GUI is not up.
std::string numberLocale();

// Every figure a screen shows is written by the functions below, through
// ICU's number formatting with the Unicode locale data: grouping, the
// decimal sign and the percent sign as the locale writes them. Without a
// locale, the loaded language's (numberLocale()).
//
// An amount or a count: "2,431,971" in English, Japanese and Korean,
// "2\u00A0431\u00A0971" in Russian, whose groups are held together by a
// no-break space so that wrapping never splits a number. A negative amount
// keeps its sign (a debt or a loss is never shown as nothing).
std::string formatThousands(std::int64_t amount);
std::string formatThousands(std::int64_t amount, const std::string& locale);

// A figure with `decimals` (0 to 6) digits after the decimal sign, rounded
// half away from zero: "43.5" in English, "43,5" in Russian; grouped as an
// amount is ("1,234.5").
std::string formatDecimal(double value, int decimals);
std::string formatDecimal(double value, int decimals, const std::string& locale);

// A whole percentage (50 for a half), rounded half away from zero, with
// the locale's percent sign where the locale puts it: "50%" in English,
// Japanese and Korean, "50\u00A0%" in Russian.
std::string formatPercent(double percent);
std::string formatPercent(double percent, const std::string& locale);

} // namespace zorva
