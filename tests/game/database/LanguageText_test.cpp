#include "game/database/LanguageText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tb/TBCore.h"
#include "tb/TBLanguage.h"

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
        // Numbered arguments, in a language's own order.
        {"%2$s/%1$s", {"a", "b"}, "b/a"},
        {"%1$s %1$d %2$s", {"a", "b"}, "a a b"},
        {"%3$s|%0$s|%1$s", {"a", "b"}, "|%0$s|a"},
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

// Grouping as each language of the game writes it, from the Unicode
// locale data: Russian groups with a no-break space, four digits included.
TEST(LanguageText, AmountsAreGroupedAsTheLocaleWritesThem) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* locale;
        std::int64_t amount;
        const char* shown;
    };
    const Case cases[] = {
        {"en", 0, "0"},
        {"en", 999, "999"},
        {"en", 1000, "1,000"},
        {"en", 2431971, "2,431,971"},
        {"en", -5, "-5"},
        {"en", -1234567, "-1,234,567"},
        {"en", most, "9,223,372,036,854,775,807"},
        {"en", least, "-9,223,372,036,854,775,808"},
        {"ru", 999, "999"},
        {"ru", 2068, "2\u00A0068"},
        {"ru", 5000, "5\u00A0000"},
        {"ru", 2431971, "2\u00A0431\u00A0971"},
        {"ru", -2818, "-2\u00A0818"},
        {"ru", least, "-9\u00A0223\u00A0372\u00A0036\u00A0854\u00A0775\u00A0808"},
        {"ja", 2068, "2,068"},
        {"ja", 2431971, "2,431,971"},
        {"ko", 2500, "2,500"},
        {"ko", -2431971, "-2,431,971"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatThousands(c.amount, c.locale), c.shown) << c.locale << " " << c.amount;
    }
}

// Without a locale, the numbers follow the loaded language table's own
// ("number_locale"), and English when there is none.
TEST(LanguageText, AmountsFollowTheLoadedLanguage) {
    tb::TBLanguage* const before = tb::g_tb_lng;
    tb::TBLanguage table;
    tb::g_tb_lng = nullptr;
    EXPECT_EQ(numberLocale(), "en");
    EXPECT_EQ(formatThousands(2431971), "2,431,971");
    tb::g_tb_lng = &table;
    EXPECT_EQ(formatThousands(5000), "5,000") << "a table without the text";
    table.SetString(tb::TBID("number_locale"), "ru");
    EXPECT_EQ(formatThousands(5000), "5\u00A0000");
    table.SetString(tb::TBID("number_locale"), "ko");
    EXPECT_EQ(formatThousands(5000), "5,000");
    tb::g_tb_lng = before;
}

// Each language file names the locale of its numbers, as the Unicode locale
// data names the language (Korean is "ko" there, though the game calls it
// "kr").
TEST(LanguageText, EachLanguageFileNamesItsNumbersLocale) {
    for (const auto& [file, locale] : {std::pair{"lng_en.txt", "en"}, std::pair{"lng_ru.txt", "ru"},
                                       std::pair{"lng_ja.txt", "ja"}, std::pair{"lng_kr.txt", "ko"}}) {
        std::ifstream in(std::string(GRELT_SOURCE_DIR) + "/data/gui/language/" + file, std::ios::binary);
        std::stringstream whole;
        whole << in.rdbuf();
        const std::string data = whole.str();
        tb::TBLanguage table;
        ASSERT_TRUE(table.LoadData(data.data(), data.size())) << file;
        EXPECT_STREQ(table.GetString(tb::TBID("number_locale")), locale) << file;
    }
}

// A sentence the game fills in is one text of the language, its arguments
// standing where the language's word order puts them: so every language's
// text of such a key takes the same arguments as the English one, each of
// the same kind, in order or by number.
TEST(LanguageText, EveryLanguageFillsTheSameArgumentsIntoItsSentences) {
    const auto read = [](const std::string& name) {
        std::ifstream in(std::string(GRELT_SOURCE_DIR) + "/data/gui/language/" + name, std::ios::binary);
        std::stringstream whole;
        whole << in.rdbuf();
        return whole.str();
    };
    // Each argument a text takes, by its number, with the kind asked of it.
    const auto conversions = [](const std::string& text) {
        static const std::regex conversion("%%|%([0-9]+\\$)?[-+ #0-9.lh]*[sdiu]");
        std::vector<std::string> taken;
        int next = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), conversion), end; it != end; ++it) {
            const std::string found = it->str();
            if (found == "%%") continue;
            const int number = (*it)[1].matched ? std::stoi((*it)[1].str()) : ++next;
            taken.push_back(std::to_string(number) + found.back());
        }
        std::sort(taken.begin(), taken.end());
        return taken;
    };
    const std::string english = read("lng_en.txt");
    tb::TBLanguage en;
    ASSERT_TRUE(en.LoadData(english.data(), english.size()));
    std::vector<std::string> sentences; // the keys whose English text takes arguments
    std::istringstream lines(english);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::string key = line.substr(0, line.find(' '));
        if (!key.empty() && key.back() == ':') key.pop_back();
        if (!conversions(en.GetString(tb::TBID(key.c_str()))).empty()) sentences.push_back(key);
    }
    // The game's own sentences are among them.
    for (const char* key : {"WOULD_YOU_LIKE_TO_UPGRADE", "UPGRADED_TO_LEVEL", "ACQUIRED", "SELL_ITEM",
                            "QUESTS_WILL_BE_AVAILABLE", "UPGRADE_WEAPON_PROMPT", "SAVE_DESCRIPTION", "SAVE_TIME"}) {
        EXPECT_NE(std::find(sentences.begin(), sentences.end(), key), sentences.end()) << key;
    }
    for (const char* file : {"lng_ru.txt", "lng_ja.txt", "lng_kr.txt"}) {
        SCOPED_TRACE(file);
        const std::string data = read(file);
        tb::TBLanguage other;
        ASSERT_TRUE(other.LoadData(data.data(), data.size()));
        for (const std::string& key : sentences) {
            ASSERT_TRUE(other.HasString(tb::TBID(key.c_str()))) << key;
            EXPECT_EQ(conversions(other.GetString(tb::TBID(key.c_str()))),
                      conversions(en.GetString(tb::TBID(key.c_str()))))
                << key << ": " << other.GetString(tb::TBID(key.c_str()));
        }
    }
}

} // namespace
} // namespace zorva
