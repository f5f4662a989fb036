#include "game/database/LanguageText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tb/TBCore.h"
#include "tb/TBLanguage.h"

namespace zorva {
namespace {

std::string readLanguageFile(const std::string& name) {
    std::ifstream in(std::string(GRELT_SOURCE_DIR) + "/data/gui/language/" + name, std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    return whole.str();
}

// The keys of a language file, in the order it writes them.
std::vector<std::string> keysOf(const std::string& data) {
    std::vector<std::string> keys;
    std::istringstream lines(data);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::string key = line.substr(0, line.find(' '));
        if (!key.empty() && key.back() == ':') key.pop_back();
        if (!key.empty()) keys.push_back(key);
    }
    return keys;
}

// A language table in use as the GUI's for a scope.
class ScopedLanguage {
public:
    explicit ScopedLanguage(const std::string& data) : before_(tb::g_tb_lng) {
        table_.LoadData(data.data(), data.size());
        tb::g_tb_lng = &table_;
    }
    ~ScopedLanguage() { tb::g_tb_lng = before_; }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;
    tb::TBLanguage& table() { return table_; }

private:
    tb::TBLanguage* before_;
    tb::TBLanguage table_;
};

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

// Figures with decimals and percentages by the same locale data: Russian
// writes a decimal comma and parts its percent sign with a no-break space;
// a figure rounds half away from zero and keeps the decimals asked for.
TEST(LanguageText, DecimalsAndPercentagesAreWrittenAsTheLocaleWritesThem) {
    struct Case {
        const char* locale;
        std::string shown;
        std::string expected;
    };
    const Case cases[] = {
        {"en", formatDecimal(10.0 / 0.23, 1, "en"), "43.5"},
        {"ru", formatDecimal(10.0 / 0.23, 1, "ru"), "43,5"},
        {"ja", formatDecimal(43.48, 1, "ja"), "43.5"},
        {"ko", formatDecimal(43.48, 1, "ko"), "43.5"},
        {"en", formatDecimal(2.0, 1, "en"), "2.0"},
        {"ru", formatDecimal(2.0, 1, "ru"), "2,0"},
        {"en", formatDecimal(0.25, 1, "en"), "0.3"},
        {"en", formatDecimal(-0.25, 1, "en"), "-0.3"},
        {"en", formatDecimal(1234.56, 1, "en"), "1,234.6"},
        {"ru", formatDecimal(1234.5, 1, "ru"), "1\u00A0234,5"},
        {"en", formatDecimal(2.5, 0, "en"), "3"},
        {"en", formatDecimal(1.125, 2, "en"), "1.13"},
        {"en", formatPercent(100, "en"), "100%"},
        {"ru", formatPercent(100, "ru"), "100\u00A0%"},
        {"ja", formatPercent(50, "ja"), "50%"},
        {"ko", formatPercent(50, "ko"), "50%"},
        {"en", formatPercent(99.5, "en"), "100%"},
        {"en", formatPercent(12.4, "en"), "12%"},
        {"ru", formatPercent(0, "ru"), "0\u00A0%"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.shown, c.expected) << c.locale;
    // Without a locale, the loaded language's.
    ScopedLanguage language("number_locale: \"ru\"\n");
    EXPECT_EQ(formatDecimal(43.5, 1), "43,5");
    EXPECT_EQ(formatPercent(50), "50\u00A0%");
}

// Without a locale, the numbers follow the loaded language table's own
// ("number_locale"), and English when there is none.
TEST(LanguageText, AmountsFollowTheLoadedLanguage) {
    tb::TBLanguage* const before = tb::g_tb_lng;
    tb::g_tb_lng = nullptr;
    EXPECT_EQ(numberLocale(), "en");
    EXPECT_EQ(formatThousands(2431971), "2,431,971");
    tb::g_tb_lng = before;
    ScopedLanguage language("OTHER_TEXT: \"x\"\n");
    EXPECT_EQ(formatThousands(5000), "5,000") << "a table without the text";
    language.table().SetString(tb::TBID("number_locale"), "ru");
    EXPECT_EQ(formatThousands(5000), "5\u00A0000");
    language.table().SetString(tb::TBID("number_locale"), "ko");
    EXPECT_EQ(formatThousands(5000), "5,000");
}

// Each language file names the locale of its numbers, as the Unicode locale
// data names the language (Korean is "ko" there, though the game calls it
// "kr").
TEST(LanguageText, EachLanguageFileNamesItsNumbersLocale) {
    for (const auto& [file, locale] : {std::pair{"lng_en.txt", "en"}, std::pair{"lng_ru.txt", "ru"},
                                       std::pair{"lng_ja.txt", "ja"}, std::pair{"lng_kr.txt", "ko"}}) {
        const std::string data = readLanguageFile(file);
        tb::TBLanguage table;
        ASSERT_TRUE(table.LoadData(data.data(), data.size())) << file;
        EXPECT_STREQ(table.GetString(tb::TBID("number_locale")), locale) << file;
    }
}

// The word after a number takes the form the language's plural rules ask
// of that number, however the number is grouped or coloured.
TEST(LanguageText, PluralArmsAgreeWithTheNumberBeforeThem) {
    const std::string boxes = "%d {one{ящик} few{ящика} many{ящиков} other{ящика}}";
    struct Case {
        const char* locale;
        std::string format;
        std::string argument;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"ru", boxes, "1", "1 ящик"},
        {"ru", boxes, "3", "3 ящика"},
        {"ru", boxes, "5", "5 ящиков"},
        {"ru", boxes, "11", "11 ящиков"},
        {"ru", boxes, "21", "21 ящик"},
        {"ru", boxes, "5\u00A0000", "5\u00A0000 ящиков"},
        {"ru", boxes, "2\u00A0002", "2\u00A0002 ящика"},
        {"ru", boxes, "<color #d5a060>4</color>", "<color #d5a060>4</color> ящика"},
        {"ru", boxes, "", " ящика"},
        {"en", "%d {one{box} other{boxes}} left", "1", "1 box left"},
        {"en", "%d {one{box} other{boxes}} left", "1,000", "1,000 boxes left"},
        // A decimal is read with the language's own decimal sign, and the
        // decimals shown count: a Russian "1,5" is one and a half (not
        // fifteen), an English "1.0" is no longer one.
        {"ru", boxes, "1,5", "1,5 ящика"},
        {"ru", boxes, "1\u00A0001,0", "1\u00A0001,0 ящика"},
        {"en", "%d {one{box} other{boxes}} left", "1.0", "1.0 boxes left"},
        {"en", "%d {one{box} other{boxes}} left", "1.5", "1.5 boxes left"},
        // Japanese has no arm but "other"; an arm missing for the number's
        // keyword gives "other".
        {"ja", "%d{other{個}}", "1", "1個"},
        {"ru", "%d {one{ящик} other{ящика}}", "5", "5 ящика"},
        // Braces that are no arms stay as written.
        {"ru", "%d {not arms}", "5", "5 {not arms}"},
    };
    for (const Case& c : cases) {
        ScopedLanguage language(std::string("number_locale: \"") + c.locale + "\"\n");
        EXPECT_EQ(formatText(c.format, {c.argument}), c.shown) << c.locale << " " << c.format << " " << c.argument;
    }
}

TEST(LanguageText, AKoreanParticleFollowsTheWordsLastSound) {
    struct Case {
        const char* word;
        const char* pair;
        const char* particle;
    };
    const Case cases[] = {
        {"장갑", "을(를)", "을"},  {"방패", "을(를)", "를"},  {"채굴", "을(를)", "을"},
        {"배", "이(가)", "가"},    {"산", "이(가)", "이"},    {"산", "은(는)", "은"},
        {"바다", "은(는)", "는"},  {"섬", "과(와)", "과"},    {"바다", "과(와)", "와"},
        {"산", "(으)로", "으로"},  {"바다", "(으)로", "로"},  {"채굴", "(으)로", "로"},
        // Numbers as Korean reads them: 삼, 이, 일, 십, 백, 천, 만, 조.
        {"3", "(으)로", "으로"},   {"2", "(으)로", "로"},     {"1", "(으)로", "로"},
        {"1", "을(를)", "을"},     {"10", "(으)로", "으로"},  {"200", "을(를)", "을"},
        {"1,000", "이(가)", "이"}, {"50000", "이(가)", "이"}, {"2000000000000", "이(가)", "가"},
        {"레벨 4", "(으)로", "로"},
        // Mark-up and closing punctuation are not the word's end.
        {"<color #d5a060>장갑</color>", "을(를)", "을"}, {"방패!", "을(를)", "를"},
        {"Laser", "을(를)", "를"}, {"Gun", "을(를)", "을"},
        {"장갑", "에서", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(koreanParticle(c.word, c.pair), c.particle) << c.word << " " << c.pair;
}

// The texts as the game fills them in each language: a Korean particle
// after a placeholder agrees with what fills it, and Russian counts agree
// with their nouns, written as a sentence rather than glued after a colon.
TEST(LanguageText, TheGamesSentencesReadAsTheLanguageWritesThem) {
    struct Case {
        const char* file;
        const char* key;
        std::vector<std::string> arguments;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"lng_kr.txt", "WOULD_YOU_LIKE_TO_UPGRADE", {"장갑"}, "장갑을 강화하시겠습니까?"},
        {"lng_kr.txt", "WOULD_YOU_LIKE_TO_UPGRADE", {"<color #d5a060>방패</color>"},
         "<color #d5a060>방패</color>를 강화하시겠습니까?"},
        {"lng_kr.txt", "UPGRADE_WEAPON_PROMPT", {"픽셀 건", "3"}, "픽셀 건을 레벨 3으로 강화"},
        {"lng_kr.txt", "UPGRADE_WEAPON_PROMPT", {"레이저", "2"}, "레이저를 레벨 2로 강화"},
        {"lng_ru.txt", "quest_money_earner_custom_descr", {"5\u00A0000"}, "Заработайте 5\u00A0000 кредитов."},
        {"lng_ru.txt", "quest_money_earner_custom_descr", {"1"}, "Заработайте 1 кредит."},
        {"lng_ru.txt", "quest_collect_gear_box_custom_descr", {"3"}, "Соберите 3 ящика со снаряжением."},
        {"lng_ru.txt", "quest_mining_full_cargo_custom_descr", {"5"}, "Вернитесь с добычи с полным трюмом 5 раз."},
        {"lng_ru.txt", "WOULD_YOU_LIKE_TO_UPGRADE", {"Броня"}, "Улучшить параметр «Броня»?"},
        // A name inside a Russian sentence keeps its capital in quotes, as a
        // name, and stands in the nominative the sentence cannot decline.
        {"lng_ru.txt", "UPGRADE_WEAPON_PROMPT", {"Красный лазер", "2"}, "Улучшить «Красный лазер» до уровня 2"},
        {"lng_ru.txt", "LOCATION_LOCKED_DESCR", {"Большая планета"},
         "Пройдите систему «Большая планета», чтобы открыть эту."},
        {"lng_ru.txt", "quest_complete_location_custom_descr", {"Большая планета"},
         "Пройдите все сюжетные миссии системы «Большая планета»."},
        {"lng_kr.txt", "quest_buy_item_custom_descr", {"레드 레이저"}, "레드 레이저를 구매하라."},
        {"lng_kr.txt", "quest_buy_item_custom_descr", {"픽셀 건"}, "픽셀 건을 구매하라."},
        {"lng_kr.txt", "quest_money_earner_custom_descr", {"5,000"}, "5,000크레딧을 벌어라."},
        {"lng_en.txt", "quest_money_earner_custom_descr", {"5,000"}, "Earn 5,000 credits."},
        {"lng_en.txt", "quest_collect_gear_box_custom_descr", {"1"}, "Collect 1 gear box."},
        {"lng_en.txt", "quest_collect_gear_box_custom_descr", {"3"}, "Collect 3 gear boxes."},
        {"lng_en.txt", "daily_mining_custom_descr", {"50"}, "Bring home 50 units of ore."},
        {"lng_ru.txt", "SOFT_CURR_AMOUNT", {"1"}, "1 кредит"},
        {"lng_ru.txt", "SOFT_CURR_AMOUNT", {"2\u00A0002"}, "2\u00A0002 кредита"},
        {"lng_ru.txt", "SOFT_CURR_AMOUNT", {"25\u00A0000"}, "25\u00A0000 кредитов"},
        {"lng_en.txt", "SOFT_CURR_AMOUNT", {"1"}, "1 credit"},
        {"lng_en.txt", "SOFT_CURR_AMOUNT", {"1,500"}, "1,500 credits"},
        {"lng_ja.txt", "SOFT_CURR_AMOUNT", {"1"}, "1クレジット"},
        {"lng_kr.txt", "SOFT_CURR_AMOUNT", {"1,500"}, "1,500크레딧"},
        // Japanese and Korean put no space between a figure and its unit.
        {"lng_en.txt", "NUMBER_AND_UNIT", {"2", "min"}, "2 min"},
        {"lng_ru.txt", "NUMBER_AND_UNIT", {"1,5", "с"}, "1,5 с"},
        {"lng_ja.txt", "NUMBER_AND_UNIT", {"2", "分"}, "2分"},
        {"lng_kr.txt", "NUMBER_AND_UNIT", {"1.5", "초"}, "1.5초"},
    };
    for (const Case& c : cases) {
        ScopedLanguage language(readLanguageFile(c.file));
        const std::string format = language.table().GetString(tb::TBID(c.key));
        const std::string shown = c.arguments.size() == 1 ? formatText(format, {c.arguments[0]})
                                                          : formatText(format, {c.arguments[0], c.arguments[1]});
        EXPECT_EQ(shown, c.shown) << c.file << " " << c.key;
    }
}

// A figure with its unit reads as the loaded language writes it, the unit
// its own text; a language without a way of its own parts them with a space.
TEST(LanguageText, AFigureTakesItsUnitAsTheLanguageJoinsThem) {
    const struct {
        const char* file;
        const char* figure;
        const char* unit;
        const char* shown;
    } cases[] = {
        {"lng_en.txt", "2", "SUFFIX_MIN", "2 min"},
        {"lng_en.txt", "1.5", "SUFFIX_SEC", "1.5 s"},
        {"lng_ru.txt", "2", "SUFFIX_MIN", "2 мин"},
        {"lng_ja.txt", "5", "SUFFIX_MIN", "5分"},
        {"lng_ja.txt", "2.5", "SUFFIX_SEC", "2.5秒"},
        {"lng_kr.txt", "2", "SUFFIX_MIN", "2분"},
        {"lng_kr.txt", "1.5", "SUFFIX_SEC", "1.5초"},
    };
    for (const auto& c : cases) {
        ScopedLanguage language(readLanguageFile(c.file));
        EXPECT_EQ(withUnit(c.figure, tb::TBID(c.unit)), c.shown) << c.file << " " << c.unit;
    }
    ScopedLanguage without("SUFFIX_MIN: \"мин\"\n");
    EXPECT_EQ(withUnit("2", tb::TBID("SUFFIX_MIN")), "2 мин");
}

// Every Korean quest tells the player what to do as the others do, in the
// imperative ("…하라."), never as a bare noun ("구매하기.").
TEST(LanguageText, EveryKoreanQuestSaysWhatToDoAlike) {
    std::istringstream lines(readLanguageFile("lng_kr.txt"));
    static const std::regex quest("^(quest|daily)_[a-z0-9_]*descr: \"(.*)\"$");
    int quests = 0;
    for (std::string line; std::getline(lines, line);) {
        std::smatch found;
        if (!std::regex_match(line, found, quest)) continue;
        ++quests;
        EXPECT_TRUE(found[2].str().ends_with("라.")) << line;
    }
    EXPECT_GE(quests, 10);
}

// A screen is called one way in each language: the buttons that open it
// (the menu's, the hangar's, the pause menu's, the options') say what its
// title says, and the buttons that do one thing say it alike, the longer
// name holding the shorter.
TEST(LanguageText, EachScreenHasOneNameInEachLanguage) {
    const std::vector<std::vector<const char*>> sameName = {
        {"OPTIONS_TITLE", "OPTIONS", "MAIN_MENU_OPTIONS"},
        {"SAVE_GAME", "OPTIONS_SAVE_GAME"},
        {"LOAD_GAME", "MAIN_MENU_LOAD_GAME"},
        {"SHOP_TITLE", "HUD_SHOP"},
        {"ABOUT_TITLE", "OPTIONS_ABOUT"},
        {"LANGUAGE_TITLE", "OPTIONS_LANGUAGE"},
        {"GAMEPAD_HELP_TITLE", "OPTIONS_GAMEPAD_HELP"},
        {"CONTINUE", "MAIN_MENU_CONTINUE"},
    };
    const std::pair<const char*, const char*> holdsName[] = {
        {"RETRY_MISSION", "RETRY"},
        {"REPLAY_MISSION_TITLE", "MISSION_REPLAY"},
    };
    for (const char* file : {"lng_en.txt", "lng_ru.txt", "lng_ja.txt", "lng_kr.txt"}) {
        ScopedLanguage language(readLanguageFile(file));
        for (const std::vector<const char*>& keys : sameName) {
            const std::string title = language.table().GetString(tb::TBID(keys.front()));
            for (const char* key : keys) {
                EXPECT_EQ(language.table().GetString(tb::TBID(key)), title) << file << ": " << key << " against "
                                                                           << keys.front();
            }
        }
        for (const auto& [longer, shorter] : holdsName) {
            const std::string text = language.table().GetString(tb::TBID(longer));
            const std::string name = language.table().GetString(tb::TBID(shorter));
            EXPECT_NE(text.find(name), std::string::npos) << file << ": " << longer << " \"" << text
                                                          << "\" does not say " << shorter << " \"" << name << "\"";
        }
    }
}

// Each language names each thing one way, the same on every screen that
// names it: every text that names it holds the language's one form (a
// regular expression over the text), and no text of the file holds another
// name for it.
TEST(LanguageText, EachLanguageNamesEveryThingOneWay) {
    // The texts that name each thing, the same keys in every language.
    const std::map<std::string, std::vector<const char*>> namedBy = {
        {"the scanning probe",
         {"scanning_probe", "OPTIONS_KEY_PROBE", "GAMEPAD_HELP_TEXT", "GAMEPAD_TUTORIAL_RADAR_TEXT", "HUD_COUNT_PROBES"}},
        {"the loot box",
         {"loot_box_1", "loading_tip_3", "TUTORIAL_INFO_FIRST_SHOP", "WEAPON_UPGRADE_LEARN_MORE", "CRAFT_LEARN_MORE"}},
        {"the shields",
         {"SHIP_UPGRADE_PARAM_SHIELDS", "MISSION_FAILED_TIP", "DAAR_SHIELD_UP", "DAAR_SHIELD_DOWN", "ss_daar_carrier_descr"}},
        {"the cargo hold",
         {"CARGO_CONTENTS", "CARGO_IS_FULL", "MINING_LEAVE_TEXT", "tutorial_first_mining_2",
          "quest_mining_full_cargo_custom_descr", "SHIP_UPGRADE_KIND_CARGO", "SHIP_UPGRADE_PARAM_CARGO"}},
        {"the pirate uniform", {"UNIFORM_TITLE", "quest_skin_pirate_descr"}},
        {"the daily gift", {"HUD_DAILY_GIFT", "DAILY_GIFT_TITLE", "loading_tip_9", "NEW_YEAR_NOT_AVAILABLE"}},
        {"Big Planet",
         {"ss_big_planet", "LEADERBOARD_BIG_PLANET", "quest_travel_big_planet_descr", "bonus_text_second_ss_complete",
          "ss_big_planet_battle_1_descr", "big_planet_relay", "big_planet_wreck_field", "dlg_big_planet_all_clear_1"}},
        {"Foggy", {"ss_foggy", "LEADERBOARD_FOGGY", "bonus_text_third_ss_complete"}},
        {"Cold", {"ss_cold", "LEADERBOARD_COLD", "bonus_text_4_ss_complete", "dlg_cold_drones_1", "cold_fortress"}},
        {"Cloudy", {"ss_cloudy", "LEADERBOARD_CLOUDY", "cloudy_nebula"}},
        {"a solar system",
         {"LOCATION_UNLOCKED", "STAT_UNLOCKED_LOCATIONS", "LOCATION_LOCKED", "TRAVEL_TO_SYSTEM", "loading_tip_6"}},
        {"a location", {"EXPLORATION_LEAVE_TITLE", "TUTORIAL_INFO_FIRST_SOLAR_SYSTEM", "TUTORIAL_INFO_MINING_GALAXY_MAP"}},
        {"the relay",
         {"ss_flamy_battle_2_descr", "dlg_flamy_outpost_1", "OBJ_FLAMY_RELAY", "ss_big_planet_battle_1_descr",
          "big_planet_relay", "dlg_big_planet_relay_1", "game_outro_2"}},
        {"the outpost",
         {"ss_flamy_battle_1_descr", "flamy_outpost", "OBJ_FLAMY_OUTPOST", "dlg_flamy_after_outpost_1",
          "narrative_intro_text_3"}},
        {"the raiders",
         {"ss_flamy_battle_1_descr", "ss_flamy_battle_2_descr", "ss_flamy_battle_3_descr", "ss_flamy_battle_3_replay",
          "OBJ_FLAMY_LAST_STAND", "OBJ_FLAMY_OUTPOST", "narrative_intro_text_2", "game_outro_1"}},
        {"a turret",
         {"ss_big_planet_revada_descr", "OBJ_BIG_PLANET_REVADA", "ss_big_planet_revada_replay", "ss_daar_battle_14_descr"}},
        {"a wave", {"FREEHUNT_WAVE", "ss_flamy_battle_2_descr", "ss_flamy_freehunt_descr", "tutorial_first_freehunt_1"}},
        {"the portal", {"GOTO_PORTAL", "tutorial_first_mining_2", "TUTORIAL_INFO_FIRST_MINING"}},
        {"the crystal ore", {"goods_ore_crystal", "goods_ore_crystal_craft_hint", "ship_avalon_craft_descr"}},
        {"the pilot", {"local_notification_every_day", "REVIEW_QUESTION", "narrative_intro_text_4", "game_outro_6"}},
        {"a story mission",
         {"MISSION_KIND_MAIN", "MISSION_KIND_MAIN_COUNTABLE", "MISSION_TITLE_REPLAY", "REPLAY_MISSION_TITLE",
          "SAVE_DESCRIPTION", "daily_battles_custom_descr", "quest_complete_location_custom_descr"}},
        {"a quest",
         {"HUD_QUESTS", "NO_ACTIVE_QUESTS", "QUESTS_WILL_BE_AVAILABLE", "daily_complete_all_descr",
          "WEAPON_UPGRADE_LEARN_MORE"}},
        {"an upgrade",
         {"UPGRADE", "UPGRADE_WEAPON_CONFIRM", "UPGRADE_WEAPON_PROMPT", "WOULD_YOU_LIKE_TO_UPGRADE", "loading_tip_1",
          "quest_upgrade_weapon_descr"}},
        {"the HUD's opacity", {"OPTIONS_HUD_OPACITY"}},
        {"the fire control", {"OPTIONS_KEY_FIRE", "GAMEPAD_HELP_TEXT", "GAMEPAD_TUTORIAL_TEXT", "HUD_BTN_FIRE"}},
        {"the fire key", {"OPTIONS_KEY_FIRE", "TUTORIAL_INFO_FIRST_ACTION_MOUSE", "TUTORIAL_INFO_FIRST_MINING_MOUSE"}},
        {"the boost key", {"OPTIONS_KEY_BOOST", "TUTORIAL_INFO_FIRST_ACTION_MOUSE"}},
        {"the pause key", {"OPTIONS_KEY_PAUSE", "TUTORIAL_INFO_FIRST_ACTION_MOUSE"}},
        {"the pad's right trigger", {"GAMEPAD_HELP_TEXT", "GAMEPAD_TUTORIAL_TEXT", "TUTORIAL_INFO_FIRST_MINING_PAD"}},
        // The Ships button, the windows it opens and every text about the
        // ship the player flies.
        {"the player's ship",
         {"HUD_SHIPS", "YOUR_SHIP", "YOU_OWN_THIS_SHIP", "EXCLUSIVE_SHIP", "BUY_SHIP_TITLE", "BUY_SHIP_QUESTION",
          "SELL_SHIP_TITLE", "SELL_SHIP_QUESTION", "SHIP_INFO_TITLE", "UNSUPPORTED_BY_SHIP", "MISSION_FAILED_TIP",
          "MISSION_FAILED_DESCR", "TUTORIAL_INFO_FIRST_INVENTORY", "TUTORIAL_INFO_FIRST_SHIPS_LIST",
          "hangar_notification_new_ship", "HUD_SHIP_CANNOT_BE_LOST_YET", "local_notification_every_day"}},
        {"later", {"LATER", "REVIEW_LATER"}},
        {"loading a saved game",
         {"LOAD_GAME", "MAIN_MENU_LOAD_GAME", "LOAD_GAME_CONFIRM", "SAVE_CANNOT_BE_LOADED", "SAVE_KEPT_ASIDE"}},
        // The HUD's bar and button, the key and the ship's upgrades of it,
        // and the lessons that name it; the acceleration upgrades are
        // another thing (a check below).
        {"the boost",
         {"HUD_BAR_BOOST", "HUD_BTN_BOOST", "OPTIONS_KEY_BOOST", "SHIP_UPGRADE_PARAM_ACCELERATION_RESTORE_TIME",
          "SHIP_UPGRADE_PARAM_ACCELERATION_THRUST", "SHIP_UPGRADE_PARAM_ACCELERATION_TIME", "WARNING_MISSILE",
          "GAMEPAD_HELP_TEXT", "GAMEPAD_TUTORIAL_TEXT", "TUTORIAL_INFO_FIRST_ACTION", "TUTORIAL_INFO_FIRST_ACTION_MOUSE"}},
        {"steering", {"OPTIONS_KEY_STEER", "GAMEPAD_HELP_TEXT", "GAMEPAD_TUTORIAL_TEXT"}},
    };
    struct Name {
        const char* file;
        const char* thing;
        const char* form;
        std::vector<const char*> otherNames;
        // Words that hold another name but are other things (a cargo ship,
        // "輸送船", beside the player's "機体"): not read as that name.
        std::vector<const char*> otherThings = {};
    };
    const std::vector<Name> names = {
        {"lng_en.txt", "the scanning probe", "(P|p)robe", {}},
        {"lng_ru.txt", "the scanning probe", "(З|з)онд", {"зонд-разведчик"}},
        {"lng_ja.txt", "the scanning probe", "プローブ", {"探査プローブ"}},
        {"lng_kr.txt", "the scanning probe", "탐사정", {"탐침"}},
        {"lng_en.txt", "the loot box", "(L|l)oot box", {}},
        {"lng_ru.txt", "the loot box", "(Я|я)щик(а|и|ов|ах|ами)? с добычей", {}},
        {"lng_ja.txt", "the loot box", "戦利品ボックス", {}},
        {"lng_kr.txt", "the loot box", "전리품 상자", {}},
        {"lng_en.txt", "the shields", "(S|s)hield", {}},
        {"lng_ru.txt", "the shields", "(Щ|щ)ит", {}},
        {"lng_ja.txt", "the shields", "シールド", {}},
        {"lng_kr.txt", "the shields", "실드", {"보호막"}},
        {"lng_ru.txt", "the cargo hold", "(Т|т)рюм", {}},
        {"lng_ja.txt", "the cargo hold", "貨物室", {}},
        {"lng_kr.txt", "the cargo hold", "화물칸", {}},
        {"lng_en.txt", "the pirate uniform", "(P|p)irate uniform", {"skin"}},
        {"lng_ru.txt", "the pirate uniform", "(П|п)иратск(ая|ую) униформ", {"раскраск"}},
        {"lng_ja.txt", "the pirate uniform", "海賊ユニフォーム", {"スキン"}},
        {"lng_kr.txt", "the pirate uniform", "해적 유니폼", {"스킨"}},
        {"lng_en.txt", "the daily gift", "(G|g)ift", {}},
        {"lng_ru.txt", "the daily gift", "(П|п)одар", {}},
        {"lng_ja.txt", "the daily gift", "ギフト", {"プレゼント"}},
        {"lng_kr.txt", "the daily gift", "선물", {}},
        {"lng_en.txt", "Big Planet", "(B|b)ig (P|p)lanet", {}},
        // A name in Russian keeps its capital however it is declined.
        {"lng_ru.txt", "Big Planet", "Больш(ая|ой|ую) планет", {"больш(ая|ой|ую) планет"}},
        {"lng_ja.txt", "Big Planet", "ビッグプラネット", {"巨大惑星"}},
        {"lng_kr.txt", "Big Planet", "빅 플래닛", {"거대 행성", "빅플래닛"}},
        {"lng_en.txt", "Foggy", "Foggy", {}},
        {"lng_ru.txt", "Foggy", "Фогги", {}},
        {"lng_ja.txt", "Foggy", "フォギー", {}},
        // Written 포기, the name reads "giving up" (which 포기 means where a
        // verb follows it: "포기할까요?"); 퍼기 reads as a name, as 커피 does
        // for "coffee".
        {"lng_kr.txt", "Foggy", "퍼기", {"포기(?!하|할|한|했)"}},
        {"lng_en.txt", "Cold", "Cold", {}},
        {"lng_ru.txt", "Cold", "Колд", {}},
        {"lng_ja.txt", "Cold", "コールド", {}},
        {"lng_kr.txt", "Cold", "콜드", {}},
        {"lng_en.txt", "Cloudy", "Cloudy", {}},
        {"lng_ru.txt", "Cloudy", "Клауди", {}},
        {"lng_ja.txt", "Cloudy", "クラウディ", {}},
        {"lng_kr.txt", "Cloudy", "클라우디", {}},
        {"lng_en.txt", "a solar system", "(S|s)ystem", {}},
        {"lng_ru.txt", "a solar system", "(С|с)истем", {}},
        {"lng_ja.txt", "a solar system", "星系", {}},
        {"lng_kr.txt", "a solar system", "성계", {"항성계"}},
        {"lng_en.txt", "a location", "(L|l)ocation", {}},
        {"lng_ru.txt", "a location", "(Л|л)окаци", {}},
        {"lng_ja.txt", "a location", "ロケーション", {"宙域"}},
        {"lng_kr.txt", "a location", "지역", {}},
        {"lng_en.txt", "the relay", "(R|r)elay", {}},
        {"lng_ru.txt", "the relay", "(Р|р)етрансл", {}},
        {"lng_ja.txt", "the relay", "中継基地", {"中継局", "中継ステーション"}},
        {"lng_kr.txt", "the relay", "중계기지", {"중계 기지", "중계국"}},
        {"lng_en.txt", "the outpost", "(O|o)utpost", {}},
        {"lng_ru.txt", "the outpost", "(А|а)ванпост", {}},
        {"lng_ja.txt", "the outpost", "前哨基地", {}},
        {"lng_kr.txt", "the outpost", "전초기지", {"전초 기지"}},
        {"lng_en.txt", "the raiders", "(R|r)aider", {}},
        {"lng_ru.txt", "the raiders", "(Р|р)ейдер", {"налётчик"}},
        {"lng_ja.txt", "the raiders", "襲撃者", {}},
        {"lng_kr.txt", "the raiders", "약탈자", {"습격자"}},
        {"lng_en.txt", "a turret", "(T|t)urret", {}},
        {"lng_ru.txt", "a turret", "(Т|т)урел", {}},
        {"lng_ja.txt", "a turret", "砲塔", {"砲台"}},
        {"lng_kr.txt", "a turret", "포탑", {}},
        {"lng_en.txt", "a wave", "(W|w)ave", {}},
        {"lng_ru.txt", "a wave", "(В|в)олн", {}},
        {"lng_ja.txt", "a wave", "ウェーブ", {}},
        {"lng_kr.txt", "a wave", "웨이브", {"공세마다", "물결"}},
        {"lng_en.txt", "the portal", "portal", {}},
        {"lng_ru.txt", "the portal", "портал", {}},
        {"lng_ja.txt", "the portal", "ポータル", {}},
        {"lng_kr.txt", "the portal", "포털", {"포탈"}},
        {"lng_en.txt", "the crystal ore", "(C|c)rystal", {}},
        {"lng_ru.txt", "the crystal ore", "(К|к)ристалл", {}},
        {"lng_ja.txt", "the crystal ore", "クリスタル", {}},
        {"lng_kr.txt", "the crystal ore", "크리스탈", {"수정"}},
        {"lng_en.txt", "the pilot", "pilot", {}},
        {"lng_ru.txt", "the pilot", "пилот", {}},
        {"lng_ja.txt", "the pilot", "パイロット", {}},
        {"lng_kr.txt", "the pilot", "파일럿", {"조종사"}},
        {"lng_en.txt", "a story mission", "(M|m)ission", {}},
        {"lng_ru.txt", "a story mission", "(М|м)исси", {}},
        {"lng_ja.txt", "a story mission", "ミッション", {}},
        {"lng_kr.txt", "a story mission", "임무", {}},
        {"lng_en.txt", "a quest", "(Q|q)uest", {}},
        {"lng_ru.txt", "a quest", "(З|з)адани", {}},
        {"lng_ja.txt", "a quest", "クエスト", {}},
        {"lng_kr.txt", "a quest", "퀘스트", {}},
        {"lng_en.txt", "an upgrade", "(U|u)pgrade", {}},
        {"lng_ru.txt", "an upgrade", "(У|у)лучш", {}},
        {"lng_ja.txt", "an upgrade", "強化", {"アップグレード"}},
        {"lng_kr.txt", "an upgrade", "강화", {"업그레이드"}},
        {"lng_en.txt", "the HUD's opacity", "opacity", {}},
        // The slider raises how opaque the HUD is, not how clear.
        {"lng_ru.txt", "the HUD's opacity", "^Непрозрачность", {}},
        {"lng_ja.txt", "the HUD's opacity", "不透明度", {}},
        {"lng_kr.txt", "the HUD's opacity", "불투명도", {}},
        {"lng_en.txt", "the fire control", "(F|f)ire|FIRE", {}},
        {"lng_ru.txt", "the fire control", "(О|о)гонь|ОГОНЬ", {}},
        {"lng_ja.txt", "the fire control", "射撃", {"発射を"}},
        {"lng_kr.txt", "the fire control", "사격", {"발사를"}},
        {"lng_en.txt", "the fire key", "Space", {}},
        {"lng_ru.txt", "the fire key", "Пробел", {"пробел"}},
        {"lng_ja.txt", "the fire key", "スペースキー", {}},
        {"lng_kr.txt", "the fire key", "스페이스", {}},
        {"lng_en.txt", "the boost key", "Shift", {}},
        {"lng_ru.txt", "the boost key", "Shift", {}},
        {"lng_ja.txt", "the boost key", "Shift", {}},
        {"lng_kr.txt", "the boost key", "Shift", {}},
        {"lng_en.txt", "the pause key", "Escape", {}},
        {"lng_ru.txt", "the pause key", "Escape", {}},
        {"lng_ja.txt", "the pause key", "Esc", {}},
        {"lng_kr.txt", "the pause key", "Esc", {}},
        {"lng_en.txt", "the pad's right trigger", "(R|r)ight trigger", {}},
        {"lng_ru.txt", "the pad's right trigger", "(П|п)равый курок", {}},
        {"lng_ja.txt", "the pad's right trigger", "右トリガー", {}},
        {"lng_kr.txt", "the pad's right trigger", "오른쪽 트리거", {}},
        {"lng_en.txt", "the player's ship", "(S|s)hip", {"vessel", "spacecraft"}},
        {"lng_ru.txt", "the player's ship", "(К|к)орабл", {"(С|с)удн", "(З|з)вездол"}},
        // A fighter craft is 機体 in Japanese, the enemy's too ("敵の機体");
        // 船 stays in the names of other ships and of what holds them.
        {"lng_ja.txt", "the player's ship", "機体", {"艦船", "船"}, {"輸送船", "難破船", "造船所", "船団", "船体"}},
        {"lng_kr.txt", "the player's ship", "함선", {"기체", "우주선"}},
        {"lng_en.txt", "later", "^Later$", {}},
        {"lng_ru.txt", "later", "^Позже$", {}},
        {"lng_ja.txt", "later", "^あとで$", {"後で(?!す)"}},  // not "%s後です", after a time
        {"lng_kr.txt", "later", "^나중에$", {}},
        {"lng_en.txt", "loading a saved game", "(L|l)oad", {"could not be read"}},
        {"lng_ru.txt", "loading a saved game", "(З|з)агруз", {"прочитать"}},
        // The loading screen (読み込み中) and a menu built again (再読み込み)
        // are no saved game loaded.
        {"lng_ja.txt", "loading a saved game", "ロード", {"読み込"}, {"読み込み中", "再読み込み"}},
        {"lng_kr.txt", "loading a saved game", "불러오|불러올", {"읽을 수"}},
        {"lng_en.txt", "the boost", "(B|b)oost|BOOST", {}},
        // Форсаж, as Russian games call it: Ускорение is the acceleration
        // upgrade, which English keeps apart.
        {"lng_ru.txt", "the boost", "(Ф|ф)орсаж|ФОРСАЖ", {"ускорени", "УСКОРЕНИЕ", "«Ускорение»"}},
        {"lng_ja.txt", "the boost", "ブースト", {}},
        {"lng_kr.txt", "the boost", "부스트", {}},
        {"lng_en.txt", "steering", "(S|s)teer", {}},
        {"lng_ru.txt", "steering", "(П|п)оворот", {"(К|к)урс"}},
        {"lng_ja.txt", "steering", "操縦", {}},
        {"lng_kr.txt", "steering", "조종", {}},
    };
    for (const char* file : {"lng_en.txt", "lng_ru.txt", "lng_ja.txt", "lng_kr.txt"}) {
        SCOPED_TRACE(file);
        const std::string data = readLanguageFile(file);
        tb::TBLanguage table;
        ASSERT_TRUE(table.LoadData(data.data(), data.size()));
        const std::vector<std::string> keys = keysOf(data);
        int checked = 0;
        for (const Name& name : names) {
            if (std::string(name.file) != file) continue;
            ++checked;
            const auto thing = namedBy.find(name.thing);
            ASSERT_NE(thing, namedBy.end()) << name.thing;
            const std::regex form(name.form);
            for (const char* key : thing->second) {
                if (!table.HasString(tb::TBID(key))) {
                    ADD_FAILURE() << key << " is missing";
                    continue;
                }
                const std::string text = table.GetString(tb::TBID(key));
                EXPECT_TRUE(std::regex_search(text, form))
                    << name.thing << " is \"" << name.form << "\", but " << key << " says: " << text;
            }
            for (const char* other : name.otherNames) {
                const std::regex wrong(other);
                for (const std::string& key : keys) {
                    std::string text = table.GetString(tb::TBID(key.c_str()));
                    for (const std::string thing : name.otherThings) {
                        for (std::size_t at = text.find(thing); at != std::string::npos; at = text.find(thing, at)) {
                            text.replace(at, thing.size(), "_");
                        }
                    }
                    EXPECT_FALSE(std::regex_search(text, wrong))
                        << name.thing << " is \"" << name.form << "\", but " << key << " calls it \"" << other
                        << "\": " << text;
                }
            }
        }
        EXPECT_GE(checked, 33) << "each language names the things its texts share";
    }
}

// The solar systems are named alike in each language: each name bare,
// without the language's word for a system ("포기 성계" beside "콜드"), and
// each free hunt's board under the name the galaxy map shows.
TEST(LanguageText, TheSolarSystemsAreNamedAlike) {
    const struct {
        const char* system;
        const char* board;
    } systems[] = {{"ss_flamy", "LEADERBOARD_FLAMY"}, {"ss_big_planet", "LEADERBOARD_BIG_PLANET"},
                   {"ss_foggy", "LEADERBOARD_FOGGY"}, {"ss_cold", "LEADERBOARD_COLD"},
                   {"ss_cloudy", "LEADERBOARD_CLOUDY"}, {"ss_daar", nullptr}};
    for (const auto& [file, systemWord] : {std::pair{"lng_en.txt", "(S|s)ystem"}, std::pair{"lng_ru.txt", "(С|с)истем"},
                                           std::pair{"lng_ja.txt", "星系"}, std::pair{"lng_kr.txt", "성계"}}) {
        ScopedLanguage language(readLanguageFile(file));
        const std::regex word(systemWord);
        for (const auto& entry : systems) {
            const std::string name = language.table().GetString(tb::TBID(entry.system));
            EXPECT_FALSE(std::regex_search(name, word)) << file << ": " << entry.system << " is \"" << name
                                                        << "\", not the bare name the others are";
            if (entry.board == nullptr) continue;
            const std::string board = language.table().GetString(tb::TBID(entry.board));
            EXPECT_TRUE(board.size() >= name.size() && board.compare(board.size() - name.size(), name.size(), name) == 0)
                << file << ": " << entry.board << " \"" << board << "\" does not end with the system's name \"" << name
                << "\"";
        }
    }
}

// A figure and its unit (an amount of credits, minutes, seconds) are joined
// in every text as the language's NUMBER_AND_UNIT joins them: with a space
// in English and Russian, without one in Japanese and Korean ("%sクレジット"
// as "2分").
TEST(LanguageText, AFigureAndItsUnitAreJoinedOneWay) {
    const struct {
        const char* file;
        const char* units;
    } languages[] = {{"lng_en.txt", "credit|min\\b"},
                     {"lng_ru.txt", "кредит|мин\\b"},
                     {"lng_ja.txt", "クレジット|分|秒"},
                     {"lng_kr.txt", "크레딧|분|초"}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.file);
        const std::string data = readLanguageFile(language.file);
        ScopedLanguage table(data);
        const std::string joined = formatText(table.table().GetString(tb::TBID("NUMBER_AND_UNIT")), {"1", "u"});
        ASSERT_TRUE(joined.size() >= 2 && joined.front() == '1' && joined.back() == 'u') << joined;
        const std::string joiner = joined.substr(1, joined.size() - 2);
        // A conversion, what stands between it and its unit (a plural arm's
        // opening is part of the unit), and the unit.
        const std::regex figure(std::string("%([0-9]+\\$)?[-+ #0-9.lh]*[sdiu]( *)(\\{one\\{)?(") + language.units + ")");
        int found = 0;
        for (const std::string& key : keysOf(data)) {
            const std::string text = table.table().GetString(tb::TBID(key.c_str()));
            for (std::sregex_iterator it(text.begin(), text.end(), figure), end; it != end; ++it) {
                ++found;
                EXPECT_EQ((*it)[2].str(), joiner) << key << " joins a figure and its unit otherwise than NUMBER_AND_UNIT \""
                                                  << joined << "\": " << text;
            }
        }
        EXPECT_GE(found, 2) << "the amounts of credits";
    }
}

// Two things English keeps apart are two things in every language: the
// acceleration upgrades and the boost.
TEST(LanguageText, TheAccelerationIsNotTheBoost) {
    for (const char* file : {"lng_en.txt", "lng_ru.txt", "lng_ja.txt", "lng_kr.txt"}) {
        ScopedLanguage language(readLanguageFile(file));
        const std::string acceleration = language.table().GetString(tb::TBID("SHIP_UPGRADE_KIND_ACCELERATION"));
        const std::string boost = language.table().GetString(tb::TBID("HUD_BAR_BOOST"));
        EXPECT_EQ(boost.find(acceleration), std::string::npos) << file << ": the boost is \"" << boost << "\"";
        EXPECT_EQ(acceleration.find(boost), std::string::npos) << file << ": the acceleration is \"" << acceleration << "\"";
    }
}

// A window's title says what the window is about, never what its button
// does ("확인" over a "확인" button); what English asks, every language asks,
// and a sale's price is asked about in the languages that end a question
// after it (Japanese and Korean ask before the price is shown).
TEST(LanguageText, TitlesSayWhatAWindowIsAndQuestionsAsk) {
    const std::string english = readLanguageFile("lng_en.txt");
    tb::TBLanguage en;
    ASSERT_TRUE(en.LoadData(english.data(), english.size()));
    for (const char* file : {"lng_en.txt", "lng_ru.txt", "lng_ja.txt", "lng_kr.txt"}) {
        SCOPED_TRACE(file);
        const std::string data = readLanguageFile(file);
        ScopedLanguage language(data);
        const auto text = [&language](const char* key) { return std::string(language.table().GetString(tb::TBID(key))); };
        for (const char* title : {"CONFIRMATION_TITLE", "INFORMATION_TITLE"}) {
            for (const char* button : {"OK", "CANCEL", "YES", "NO"}) {
                EXPECT_NE(text(title), text(button)) << title << " reads as the button " << button;
            }
        }
        const auto asks = [](const std::string& said) {
            return said.ends_with("?") || said.ends_with("\uFF1F");
        };
        for (const std::string& key : keysOf(english)) {
            if (!asks(en.GetString(tb::TBID(key.c_str())))) continue;
            EXPECT_TRUE(asks(text(key.c_str()))) << key << " is no question: " << text(key.c_str());
        }
        if (std::string(file) == "lng_ja.txt" || std::string(file) == "lng_kr.txt") {
            EXPECT_TRUE(asks(text("SELL_SHIP_QUESTION"))) << "a label where English asks: " << text("SELL_SHIP_QUESTION");
        }
    }
}

// A text that tells the player where to go or what to press names each
// place and control in the words of the screen that shows it: the failed
// mission's tip the hangar's buttons, tab and row on the way to the
// shields, the touch screen's lessons the HUD's buttons and bars, and the
// desktop's the controls the HUD shows with their keys as Options lists
// them.
TEST(LanguageText, ATipNamesEveryPlaceAndControlAsTheScreenShowsIt) {
    const struct {
        const char* tip;
        std::vector<const char*> shown;
    } tips[] = {
        {"MISSION_FAILED_TIP", {"HUD_SHIPS", "UPGRADE", "SHIP_UPGRADE_KIND_ARMOR", "SHIP_UPGRADE_PARAM_SHIELDS"}},
        {"TUTORIAL_INFO_FIRST_ACTION", {"HUD_BTN_FIRE", "HUD_BTN_MISSILE", "HUD_BTN_BOOST", "HUD_BAR_BOOST"}},
        {"TUTORIAL_INFO_FIRST_ACTION_MOUSE", {"OPTIONS_KEY_FIRE", "OPTIONS_KEY_MISSILE", "OPTIONS_KEY_BOOST", "HUD_BAR_BOOST"}},
        {"TUTORIAL_INFO_FIRST_MINING", {"HUD_BTN_FIRE"}},
    };
    for (const char* file : {"lng_en.txt", "lng_ru.txt", "lng_ja.txt", "lng_kr.txt"}) {
        SCOPED_TRACE(file);
        const std::string data = readLanguageFile(file);
        tb::TBLanguage table;
        ASSERT_TRUE(table.LoadData(data.data(), data.size()));
        for (const auto& tip : tips) {
            ASSERT_TRUE(table.HasString(tb::TBID(tip.tip))) << tip.tip;
            const std::string text = table.GetString(tb::TBID(tip.tip));
            for (const char* key : tip.shown) {
                ASSERT_TRUE(table.HasString(tb::TBID(key))) << key;
                const std::string name = table.GetString(tb::TBID(key));
                EXPECT_NE(text.find(name), std::string::npos) << tip.tip << " does not name " << key << " \""
                                                              << name << "\": " << text;
            }
        }
    }
}

// No text shows a Korean particle pair as written: a pair stands only
// right after a placeholder, where the game chooses its particle.
TEST(LanguageText, NoTextLeavesAParticlePairForThePlayerToChoose) {
    static const std::regex pair("(을\\(를\\)|이\\(가\\)|은\\(는\\)|과\\(와\\)|\\(으\\)로|를\\(을\\)|가\\(이\\)|는\\(은\\)|와\\(과\\)|\\(를\\)|\\(을\\))");
    static const std::regex afterPlaceholder("%([0-9]+\\$)?[-+ #0-9.lh]*[sdiu]$");
    for (const char* file : {"lng_en.txt", "lng_ru.txt", "lng_ja.txt", "lng_kr.txt"}) {
        std::istringstream lines(readLanguageFile(file));
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line[0] == '#') continue;
            for (std::sregex_iterator it(line.begin(), line.end(), pair), end; it != end; ++it) {
                const std::string before = line.substr(0, static_cast<std::size_t>(it->position()));
                EXPECT_TRUE(std::regex_search(before, afterPlaceholder)) << file << ": " << line;
            }
        }
    }
}

// A sentence the game fills in is one text of the language, its arguments
// standing where the language's word order puts them: so every language's
// text of such a key takes the same arguments as the English one, each of
// the same kind, in order or by number.
TEST(LanguageText, EveryLanguageFillsTheSameArgumentsIntoItsSentences) {
    const auto read = readLanguageFile;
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
    for (const std::string& key : keysOf(english)) {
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
