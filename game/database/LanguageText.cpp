#include "game/database/LanguageText.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include "engine/gui/GuiManager.h"
#include "tb/TBLanguage.h"

namespace zorva {

std::string translate(std::uint32_t keyHash) {
    const tb::TBLanguage* language = grelt::gui::getLanguage();
    if (language == nullptr) return tb::TBLanguage::kMissingText;
    return language->GetString(tb::TBID(keyHash));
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
            if (numbered) {
                if (position <= arguments.size()) out += *(arguments.begin() + (position - 1));
            } else if (next != arguments.end()) {
                out += *next++;
            }
            i = end;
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
    // Making a formatter reads the locale's data; a screen writes its
    // numbers in one language, so each thread keeps the last one it made.
    struct Kept {
        std::string locale;
        std::unique_ptr<icu::number::LocalizedNumberFormatter> formatter;
    };
    thread_local Kept kept;
    if (kept.formatter == nullptr || kept.locale != locale) {
        kept.formatter = std::make_unique<icu::number::LocalizedNumberFormatter>(
            icu::number::NumberFormatter::withLocale(icu::Locale(locale.c_str())));
        kept.locale = locale;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::FormattedNumber formatted = kept.formatter->formatInt(amount, status);
    std::string out;
    if (U_SUCCESS(status)) formatted.toString(status).toUTF8String(out);
    // Without the locale data (ICU failed), the digits alone still tell the
    // amount.
    if (U_FAILURE(status) || out.empty()) return std::to_string(amount);
    return out;
}

} // namespace zorva
