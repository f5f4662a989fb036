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

TEST(LanguageText, AmountsGetACommaBeforeEveryGroupOfThreeDigits) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {100000, "100,000"}, {1000000, "1,000,000"},
        {1234567, "1,234,567"}, {-5, "-5"}, {-999, "-999"}, {-1000, "-1,000"}, {-1234567, "-1,234,567"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& [amount, shown] : cases) EXPECT_EQ(formatThousands(amount), shown) << amount;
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
