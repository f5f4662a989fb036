#include "game/database/LanguageText.h"

#include <cstdint>
#include <cstring>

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

std::string formatThousands(std::int64_t amount) {
    // The magnitude unsigned: the most negative amount has no positive twin.
    const auto raw = static_cast<std::uint64_t>(amount);
    const std::uint64_t magnitude = amount < 0 ? 0 - raw : raw;
    const std::string digits = std::to_string(magnitude);
    std::string out = amount < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

} // namespace zorva
