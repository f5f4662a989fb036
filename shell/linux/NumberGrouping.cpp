#include "shell/linux/NumberGrouping.h"

#include <cstdint>

#include "game/database/LanguageText.h"
#include "tb/TBFont.h"

namespace shell {

namespace {

bool isDigit(std::uint32_t cp) { return cp >= '0' && cp <= '9'; }

// Characters that group a number's digits in some language.
bool isGroupSeparator(std::uint32_t cp) {
    return cp == ',' || cp == '.' || cp == ' ' || cp == 0x00A0 || cp == 0x202F || cp == 0x2009 || cp == '\'';
}

// Characters that join numbers into a time, a date or a ratio.
bool isJoiner(std::uint32_t cp) { return cp == ':' || cp == '/' || cp == '-'; }

// The year, month and day after a number in Japanese and Korean dates.
bool isDateUnit(std::uint32_t cp) {
    return cp == 0x5E74 || cp == 0x6708 || cp == 0x65E5 || cp == 0xB144 || cp == 0xC6D4 || cp == 0xC77C;
}

bool isNameCharacter(std::uint32_t cp) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '_' || cp == '#' || cp == '@';
}

std::string utf8(const std::vector<std::uint32_t>& cps, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        const std::uint32_t cp = cps[i];
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// One number between `from` and `to` (digits and separators), judged when
// it reads as a whole amount: its groups after the first of three digits,
// one separator throughout, no leading zero.
void judge(const std::vector<std::uint32_t>& cps, std::size_t from, std::size_t to,
           std::vector<MisgroupedNumber>& found) {
    std::string digits;
    std::uint32_t separator = 0;
    std::size_t group = 0;
    std::size_t firstGroup = 0;
    bool grouped = false;
    for (std::size_t i = from; i < to; ++i) {
        if (isDigit(cps[i])) {
            digits += static_cast<char>(cps[i]);
            ++group;
            continue;
        }
        if (!grouped) {
            firstGroup = group;
            separator = cps[i];
            grouped = true;
        } else if (cps[i] != separator || group != 3) {
            return;  // a version, a date, a decimal
        }
        group = 0;
    }
    if (grouped && (group != 3 || firstGroup > 3)) return;  // a decimal, or not a grouping
    if (digits.size() > 1 && digits[0] == '0') return;      // an id, a part of a time
    if (digits.size() > 18) return;                          // no amount the game shows
    const std::string written = utf8(cps, from, to);
    const std::string expected = zorva::formatThousands(std::stoll(digits));
    if (written != expected) found.push_back({written, expected});
}

} // namespace

std::vector<MisgroupedNumber> numbersGroupedAgainstLanguage(const std::string& text) {
    std::vector<std::uint32_t> cps;
    for (int i = 0; i < static_cast<int>(text.size());) {
        cps.push_back(tb::tb_utf8_decode(text.c_str(), static_cast<int>(text.size()), i));
    }
    std::vector<MisgroupedNumber> found;
    std::size_t i = 0;
    while (i < cps.size()) {
        if (!isDigit(cps[i])) {
            ++i;
            continue;
        }
        // A chunk: numbers and what joins them, a separator or a joiner
        // only between two digits.
        const std::size_t start = i;
        std::size_t end = i;
        int slashes = 0;
        int otherJoiners = 0;
        while (end < cps.size()) {
            if (isDigit(cps[end])) {
                ++end;
                continue;
            }
            const bool between = end + 1 < cps.size() && isDigit(cps[end + 1]);
            if (!between || !(isGroupSeparator(cps[end]) || isJoiner(cps[end]))) break;
            if (cps[end] == '/') {
                ++slashes;
            } else if (isJoiner(cps[end])) {
                ++otherJoiners;
            }
            ++end;
        }
        i = end;
        // A name's or an id's digits; a year after the copyright sign.
        const std::uint32_t before = start > 0 ? cps[start - 1] : 0;
        const bool copyright = before == 0x00A9 || (start > 1 && before == ' ' && cps[start - 2] == 0x00A9);
        if (isNameCharacter(before) || copyright) continue;
        // A time or a date; one slash parts a count from its target.
        if (otherJoiners > 0 || slashes > 1) continue;
        // A date as Japanese ("2026年12月") and Korean ("2026. 12. 24.",
        // "2026년") write it.
        const std::uint32_t after = end < cps.size() ? cps[end] : 0;
        if (isDateUnit(after) || (after == '.' && end + 2 < cps.size() && cps[end + 1] == ' ' && isDigit(cps[end + 2]))) {
            continue;
        }
        std::size_t part = start;
        for (std::size_t k = start; k <= end; ++k) {
            if (k == end || cps[k] == '/') {
                judge(cps, part, k, found);
                part = k + 1;
            }
        }
    }
    return found;
}

} // namespace shell
