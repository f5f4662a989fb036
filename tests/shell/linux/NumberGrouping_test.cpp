#include "shell/linux/NumberGrouping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tb/TBCore.h"
#include "tb/TBLanguage.h"

namespace shell {
namespace {

// "written>expected" for each number told, in the order of the text.
std::string told(const std::string& locale, const std::string& text) {
    tb::TBLanguage table;
    table.SetString(tb::TBID("number_locale"), locale.c_str());
    tb::TBLanguage* const before = tb::g_tb_lng;
    tb::g_tb_lng = &table;
    std::string out;
    for (const MisgroupedNumber& number : numbersGroupedAgainstLanguage(text)) {
        out += (out.empty() ? "" : "|") + number.written + ">" + number.expected;
    }
    tb::g_tb_lng = before;
    return out;
}

TEST(NumberGrouping, AmountsAndCountsAreHeldToTheLanguagesGrouping) {
    const std::string nbsp = "\u00A0";
    struct Case {
        const char* locale;
        std::string text;
        std::string told;
    };
    const std::vector<Case> cases = {
        {"en", "Credits: 2,431,971", ""},
        {"ru", "Кредиты: 2,431,971", "2,431,971>2" + nbsp + "431" + nbsp + "971"},
        {"ru", "Кредиты: 2" + nbsp + "431" + nbsp + "971", ""},
        {"en", "5" + nbsp + "000 credits", "5" + nbsp + "000>5,000"},
        // A plain space groups too, but lets a line break split the number.
        {"ru", "2 431 971", "2 431 971>2" + nbsp + "431" + nbsp + "971"},
        {"ko", "3187 / 5000", "3187>3,187|5000>5,000"},
        {"ja", "2218/300", "2218>2,218"},
        {"en", "2068", "2068>2,068"},
        {"en", "x 2500!", "2500>2,500"},
        {"en", "-2818", "2818>2,818"},
        {"en", "999 / 999", ""},
        // No amounts: times, dates, versions, decimals, ids, a year after the
        // copyright sign, a leading zero.
        {"en", "Mission 2 of 4, wave 12", ""},
        {"en", "12:30 and 1:05:00", ""},
        {"en", "05/12/2024 12:30", ""},
        {"ru", "24.12.2024", ""},
        {"en", "2024-12-24", ""},
        {"ja", "2026年12月24日 12:30", ""},
        {"ko", "2026. 12. 24. 12:30", ""},
        {"ko", "2026년", ""},
        {"en", "v1.2.3, 1.5 s, 12.25", ""},
        {"ru", "1,5 с", ""},
        {"en", "F11, #44a59f, <color #d5a060>", ""},
        {"en", "\u00A9 2024", ""},
        {"en", "007 and 0042", ""},
        {"en", "12,34", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(told(c.locale, c.text), c.told) << c.locale << ": " << c.text;
}

} // namespace
} // namespace shell
