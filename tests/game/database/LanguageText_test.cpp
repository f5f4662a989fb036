#include "game/database/LanguageText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zorva {
namespace {

TEST(LanguageText, FormatsTakeTheArgumentsAsTextWhateverTheConversionSays) {
    struct Case {
        std::string format;
        std::vector<std::string> arguments;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"Slot %d", {"2"}, "Slot 2"},
        {"%s, mission %d", {"Flamy", "3"}, "Flamy, mission 3"},
        {"100%% done", {}, "100% done"},
        // A text whose conversions ask for numbers or pointers never reads
        // anything but the texts given, and runs out quietly.
        {"%s %n %p %5.2d %s", {"a", "b"}, "a %n %p b "},
        {"trailing %", {}, "trailing %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::string shown;
        switch (c.arguments.size()) {
        case 0: shown = formatText(c.format, {}); break;
        case 1: shown = formatText(c.format, {c.arguments[0]}); break;
        default: shown = formatText(c.format, {c.arguments[0], c.arguments[1]}); break;
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(LanguageText, AmountsGetACommaBeforeEveryGroupOfThreeDigits) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {100000, "100,000"}, {1000000, "1,000,000"},
        {1234567, "1,234,567"}, {-5, "-5"}, {-999, "-999"}, {-1000, "-1,000"}, {-1234567, "-1,234,567"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& [amount, shown] : cases) EXPECT_EQ(formatThousands(amount), shown) << amount;
}

} // namespace
} // namespace zorva
