#include "game/database/LanguageText.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>

#include "engine/gui/GuiManager.h"
#include "tb/TBLanguage.h"

namespace zorva {

namespace {

// The text without its colour mark-up ("<color #d5a060>", "</color>").
std::string withoutMarkup(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            const std::size_t end = text.find('>', i);
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// ICU's number skeleton of a figure with `decimals` digits after the
// point (none: a whole number), rounded as a person rounds, half away from
// zero.
std::string decimalSkeleton(int decimals) {
    const int kept = decimals < 0 ? 0 : (decimals > 6 ? 6 : decimals);
    return (kept == 0 ? std::string("precision-integer") : "." + std::string(static_cast<std::size_t>(kept), '0')) +
           " rounding-mode-half-up";
}

// The one formatter every figure of the game is written by: ICU's, made
// from a number skeleton (the kind of figure) for a locale. Making one
// reads the locale's data; a screen writes its figures in one language, so
// each thread keeps those it made for the last locale it wrote. Null when
// ICU cannot make it.
const icu::number::LocalizedNumberFormatter* formatterFor(const std::string& skeleton, const std::string& locale) {
    struct Kept {
        std::string locale;
        std::map<std::string, std::unique_ptr<icu::number::LocalizedNumberFormatter>> bySkeleton;
    };
    thread_local Kept kept;
    if (kept.locale != locale) {
        kept.bySkeleton.clear();
        kept.locale = locale;
    }
    std::unique_ptr<icu::number::LocalizedNumberFormatter>& slot = kept.bySkeleton[skeleton];
    if (slot == nullptr) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::number::UnlocalizedNumberFormatter unlocalized =
            icu::number::NumberFormatter::forSkeleton(icu::UnicodeString::fromUTF8(skeleton), status);
        if (U_FAILURE(status)) return nullptr;
        slot = std::make_unique<icu::number::LocalizedNumberFormatter>(unlocalized.locale(icu::Locale(locale.c_str())));
    }
    return slot.get();
}

// What ICU wrote; empty when it failed.
std::string written(const icu::number::FormattedNumber& formatted, UErrorCode status) {
    std::string out;
    if (U_SUCCESS(status)) formatted.toString(status).toUTF8String(out);
    return U_SUCCESS(status) ? out : std::string();
}

// A figure of the given skeleton as the locale writes it; `fallback` (the
// plain digits, which still tell the figure) when ICU cannot write it.
template <class Format>
std::string figure(const std::string& skeleton, const std::string& locale, Format format, const std::string& fallback) {
    const icu::number::LocalizedNumberFormatter* formatter = formatterFor(skeleton, locale);
    if (formatter == nullptr) return fallback;
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::FormattedNumber formatted = format(*formatter, status);
    const std::string out = written(formatted, status);
    return out.empty() ? fallback : out;
}

// The plural keyword ("one", "few", "many", "other"...) the loaded
// language's rules give the number an argument shows, read back with the
// locale's own group and decimal signs, as the figure functions write it:
// "1,5" in Russian is one and a half, not fifteen; decimals shown count
// ("1.0" is not "1" in English). "other" for an argument without a number.
std::string pluralKeyword(const std::string& argument) {
    const std::string text = withoutMarkup(argument);
    const std::size_t first = text.find_first_of("0123456789");
    if (first == std::string::npos) return "other";
    const std::string locale = numberLocale();
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols{icu::Locale(locale.c_str()), status};
    std::string group = ",";
    std::string point = ".";
    if (U_SUCCESS(status)) {
        group.clear();
        point.clear();
        symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol).toUTF8String(group);
        symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(point);
    }
    std::string digits;  // the number as ICU reads a decimal: "1234.5"
    int decimals = -1;   // digits after the decimal sign; -1 before it
    for (std::size_t i = first; i < text.size();) {
        if (text[i] >= '0' && text[i] <= '9') {
            digits += text[i++];
            if (decimals >= 0) ++decimals;
        } else if (decimals < 0 && !group.empty() && text.compare(i, group.size(), group) == 0 && i + group.size() < text.size() &&
                   std::isdigit(static_cast<unsigned char>(text[i + group.size()]))) {
            i += group.size();
        } else if (decimals < 0 && !point.empty() && text.compare(i, point.size(), point) == 0 &&
                   i + point.size() < text.size() && std::isdigit(static_cast<unsigned char>(text[i + point.size()]))) {
            digits += '.';
            decimals = 0;
            i += point.size();
        } else {
            break;
        }
    }
    struct Kept {
        std::string locale;
        std::unique_ptr<icu::PluralRules> rules;
    };
    thread_local Kept kept;
    if (kept.rules == nullptr || kept.locale != locale) {
        status = U_ZERO_ERROR;
        kept.rules.reset(icu::PluralRules::forLocale(icu::Locale(locale.c_str()), status));
        if (U_FAILURE(status)) kept.rules.reset();
        kept.locale = locale;
    }
    const icu::number::LocalizedNumberFormatter* formatter =
        formatterFor(decimalSkeleton(decimals < 0 ? 0 : decimals), locale);
    if (kept.rules == nullptr || formatter == nullptr) return "other";
    status = U_ZERO_ERROR;
    const icu::number::FormattedNumber number = formatter->formatDecimal(digits.c_str(), status);
    if (U_FAILURE(status)) return "other";
    std::string keyword;
    kept.rules->select(number, status).toUTF8String(keyword);
    return U_SUCCESS(status) && !keyword.empty() ? keyword : "other";
}

// Plural arms "{one{...} few{...} other{...}}" at `at`: the arm of the
// keyword (else "other"), and where the arms end. Nothing when the text at
// `at` is no such arms.
bool pluralArm(const std::string& format, std::size_t at, const std::string& keyword, std::string& chosen,
               std::size_t& end) {
    if (at >= format.size() || format[at] != '{') return false;
    std::string other;
    bool found = false;
    std::size_t i = at + 1;
    while (true) {
        while (i < format.size() && format[i] == ' ') ++i;
        if (i >= format.size()) return false;
        if (format[i] == '}') break;
        const std::size_t open = format.find('{', i);
        if (open == std::string::npos) return false;
        const std::size_t close = format.find('}', open);
        if (close == std::string::npos) return false;
        const std::string name = format.substr(i, open - i);
        if (name.empty() || name.find_first_of(" }") != std::string::npos) return false;
        const std::string text = format.substr(open + 1, close - open - 1);
        if (text.find('{') != std::string::npos) return false;
        if (name == keyword) {
            chosen = text;
            found = true;
        }
        if (name == "other") other = text;
        i = close + 1;
    }
    if (!found) chosen = other;
    end = i;
    return true;
}

struct ParticlePair {
    const char* written;
    const char* afterConsonant;
    const char* afterVowel;
};
constexpr ParticlePair kParticlePairs[] = {
    {"을(를)", "을", "를"}, {"이(가)", "이", "가"}, {"은(는)", "은", "는"},
    {"과(와)", "과", "와"}, {"(으)로", "으로", "로"},
};

// How a word ends in sound, as Korean particles care: no final consonant,
// the final ㄹ, or another final consonant.
enum class FinalSound { Vowel, Rieul, Consonant };

// The final sound of a number as Korean reads it: its last digit's (일,
// 이, 삼...), or for round numbers the unit's (십, 백, 천, 만, 억, 조).
FinalSound numberEnd(const std::string& digits) {
    std::size_t zeros = 0;
    while (zeros < digits.size() && digits[digits.size() - 1 - zeros] == '0') ++zeros;
    if (zeros == digits.size()) return FinalSound::Consonant;  // 영
    if (zeros == 0) {
        switch (digits.back()) {
        case '1': case '7': case '8': return FinalSound::Rieul;  // 일, 칠, 팔
        case '3': case '6': return FinalSound::Consonant;        // 삼, 육
        default: return FinalSound::Vowel;                       // 이, 사, 오, 구
        }
    }
    // 십, 백, 천; then the myriads' units 만, 억, 조 (the one without a final
    // consonant), 경.
    if (zeros % 4 != 0) return FinalSound::Consonant;
    return zeros / 4 == 3 ? FinalSound::Vowel : FinalSound::Consonant;
}

FinalSound finalSound(const std::string& word) {
    const std::string text = withoutMarkup(word);
    // The last character that is a letter, a digit or a syllable.
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const unsigned char lead = static_cast<unsigned char>(text[start]);
        if (lead >= 0x80 || std::isalnum(lead)) {
            if ((lead == 0xEA || lead == 0xEB || lead == 0xEC || lead == 0xED) && start + 2 < text.size()) {
                // Three bytes: a Hangul syllable when in U+AC00..U+D7A3.
                const std::uint32_t cp = ((lead & 0x0Fu) << 12) |
                                         ((static_cast<unsigned char>(text[start + 1]) & 0x3Fu) << 6) |
                                         (static_cast<unsigned char>(text[start + 2]) & 0x3Fu);
                if (cp >= 0xAC00 && cp <= 0xD7A3) {
                    const std::uint32_t final = (cp - 0xAC00) % 28;
                    if (final == 0) return FinalSound::Vowel;
                    return final == 8 ? FinalSound::Rieul : FinalSound::Consonant;
                }
            }
            if (std::isdigit(lead)) {
                std::size_t from = start;
                while (from > 0 && (std::isdigit(static_cast<unsigned char>(text[from - 1])) || text[from - 1] == ',')) --from;
                std::string digits;
                for (std::size_t i = from; i <= start; ++i) {
                    if (text[i] != ',') digits += text[i];
                }
                return numberEnd(digits);
            }
            switch (std::tolower(lead)) {
            case 'l': return FinalSound::Rieul;
            case 'm': case 'n': case 'g': case 'k': case 'p': case 't': return FinalSound::Consonant;
            default: return FinalSound::Vowel;
            }
        }
        end = start;
    }
    return FinalSound::Vowel;
}

} // namespace

std::string koreanParticle(const std::string& word, const std::string& pair) {
    for (const ParticlePair& known : kParticlePairs) {
        if (pair != known.written) continue;
        const FinalSound sound = finalSound(word);
        const bool ro = std::strcmp(known.written, "(으)로") == 0;
        const bool consonant = sound == FinalSound::Consonant || (sound == FinalSound::Rieul && !ro);
        return consonant ? known.afterConsonant : known.afterVowel;
    }
    return {};
}

std::string translate(std::uint32_t keyHash) {
    const tb::TBLanguage* language = grelt::gui::getLanguage();
    if (language == nullptr) return tb::TBLanguage::kMissingText;
    return language->GetString(tb::TBID(keyHash));
}

std::string withUnit(const std::string& figure, std::uint32_t unitKeyHash) {
    static const tb::TBID key("NUMBER_AND_UNIT");
    const tb::TBLanguage* language = grelt::gui::getLanguage();
    const std::string format =
        language != nullptr && language->HasString(key) ? language->GetString(key) : std::string("%1$s %2$s");
    return formatText(format, {figure, translate(unitKeyHash)});
}

std::string formatText(const std::string& format, std::initializer_list<std::string> arguments) {
    std::string out;
    auto next = arguments.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        // "%N$": the argument by its number.
        std::size_t position = 0;
        std::size_t digits = end;
        while (digits < format.size() && digits - end < 3 && format[digits] >= '0' && format[digits] <= '9') {
            position = position * 10 + static_cast<std::size_t>(format[digits] - '0');
            ++digits;
        }
        const bool numbered = digits > end && digits < format.size() && format[digits] == '$' && position > 0;
        if (numbered) end = digits + 1;
        while (end < format.size() && std::strchr("-+ #0123456789.lh", format[end]) != nullptr) ++end;
        if (end < format.size() && std::strchr("sdiu", format[end]) != nullptr) {
            const std::string* argument = nullptr;
            if (numbered) {
                if (position <= arguments.size()) argument = arguments.begin() + (position - 1);
            } else if (next != arguments.end()) {
                argument = next++;
            }
            const std::string filled = argument != nullptr ? *argument : std::string();
            out += filled;
            i = end;
            // What agrees with the argument right after it.
            std::string arm;
            std::size_t armsEnd = 0;
            // Plural arms stand after the argument or after the spaces that
            // part it from its word.
            std::size_t arms = i + 1;
            while (arms < format.size() && format[arms] == ' ') ++arms;
            if (arms < format.size() && format[arms] == '{' &&
                pluralArm(format, arms, pluralKeyword(filled), arm, armsEnd)) {
                out += format.substr(i + 1, arms - i - 1) + arm;
                i = armsEnd;
                continue;
            }
            for (const ParticlePair& pair : kParticlePairs) {
                if (format.compare(i + 1, std::strlen(pair.written), pair.written) == 0) {
                    out += koreanParticle(filled, pair.written);
                    i += std::strlen(pair.written);
                    break;
                }
            }
        } else {
            out += '%';
        }
    }
    return out;
}

std::string numberLocale() {
    static const tb::TBID key("number_locale");
    const tb::TBLanguage* language = grelt::gui::getLanguage();
    if (language == nullptr || !language->HasString(key)) return "en";
    const std::string locale = language->GetString(key);
    return locale.empty() ? "en" : locale;
}

std::string formatThousands(std::int64_t amount) { return formatThousands(amount, numberLocale()); }

std::string formatThousands(std::int64_t amount, const std::string& locale) {
    return figure("", locale, [amount](const auto& f, UErrorCode& status) { return f.formatInt(amount, status); },
                  std::to_string(amount));
}

std::string formatDecimal(double value, int decimals) { return formatDecimal(value, decimals, numberLocale()); }

std::string formatDecimal(double value, int decimals, const std::string& locale) {
    const int kept = decimals < 0 ? 0 : (decimals > 6 ? 6 : decimals);
    char plain[64];
    std::snprintf(plain, sizeof plain, "%.*f", kept, value);
    return figure(decimalSkeleton(kept), locale,
                  [value](const auto& f, UErrorCode& status) { return f.formatDouble(value, status); }, plain);
}

std::string formatPercent(double percent) { return formatPercent(percent, numberLocale()); }

std::string formatPercent(double percent, const std::string& locale) {
    char plain[64];
    std::snprintf(plain, sizeof plain, "%.0f%%", percent);
    return figure("percent " + decimalSkeleton(0), locale,
                  [percent](const auto& f, UErrorCode& status) { return f.formatDouble(percent, status); }, plain);
}

} // namespace zorva
