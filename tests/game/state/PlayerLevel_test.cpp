/*
 * Checks how experience becomes a level and a rank through a table of pairs, each an experience
 * threshold followed by its level. The first tests pass small tables to the constructor, the
 * script tests let the default constructor read g_expTable, and the last ones check the shipped
 * table and language files. Only the experience is stored; the level is worked out from the table
 * whenever it is asked for.
 */
#include "game/state/PlayerLevel.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include <fstream>
#include <iterator>
#include <limits>

#include "StateFixture.h"

namespace zorva::testing {
namespace {

TEST(PlayerLevelTest, TheLevelIsThatOfTheLastThresholdReached) {
    PlayerLevel level({{0, 1}, {100, 2}, {250, 3}});
    struct Case {
        std::int32_t experience;
        std::int32_t level;
        bool max;
    };
    // Each threshold is tried on both sides: 99 is still level 1 and 100 is level 2. Everything
    // from 250 up stays at level 3.
    const Case cases[] = {{0, 1, false},   {99, 1, false},  {100, 2, false}, {249, 2, false},
                          {250, 3, true},  {100000, 3, true}, {-5, 0, false}};
    for (const Case& c : cases) {
        level.m_experience = c.experience;
        EXPECT_EQ(level.getLevel(), c.level) << c.experience;
        EXPECT_EQ(level.isMaxLevel(), c.max) << c.experience;
    }
    EXPECT_EQ(level.getMaxLevel(), 3);
    // The two ways of asking differ below zero: with -5 stored, getLevel gives 0, while
    // getLevelForExperience treats -5 like 0.
    EXPECT_EQ(level.getLevelForExperience(-5), level.getLevelForExperience(0));
    EXPECT_EQ(level.getExperienceForLevel(3), 250);
    // An unknown level answers 0, which is also the true threshold of level 1, so the caller
    // cannot tell the two apart.
    EXPECT_EQ(level.getExperienceForLevel(7), 0);
}

TEST(PlayerLevelTest, BelowTheFirstThresholdIsLevelZero) {
    PlayerLevel level({{50, 1}, {100, 2}});
    level.addExperience(10);
    EXPECT_EQ(level.getLevel(), 0);
    EXPECT_FALSE(level.isMaxLevel());
    level.addExperience(-30);
    // 10 - 30 = -20: experience is not held at zero.
    EXPECT_EQ(level.getExperience(), -20);
}

TEST(PlayerLevelTest, ExperienceAtTheTopTakesAGainWithoutWrapping) {
    PlayerLevel level({{0, 1}, {100, 2}, {250, 3}});
    // Five below the limit, so adding 100 in 32 bits would overflow; the sum stops at the limit,
    // and likewise at the lower end.
    level.m_experience = std::numeric_limits<std::int32_t>::max() - 5;
    level.addExperience(100);
    EXPECT_EQ(level.getExperience(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(level.getLevel(), 3);
    level.m_experience = std::numeric_limits<std::int32_t>::min() + 5;
    level.addExperience(-100);
    EXPECT_EQ(level.getExperience(), std::numeric_limits<std::int32_t>::min());
}

TEST(PlayerLevelTest, AnEmptyTableAnswersZero) {
    // The explicit empty table matters, because the constructor without arguments reads the script
    // instead.
    PlayerLevel level(PlayerLevel::LevelTable{});
    level.addExperience(500);
    EXPECT_EQ(level.getLevel(), 0);
    EXPECT_EQ(level.getMaxLevel(), 0);
    EXPECT_EQ(level.getLevelForExperience(10), 0);
    EXPECT_EQ(level.getExperienceForLevel(1), 0);
    // Level 0 equals the highest level, 0, so this counts as the maximum, unlike level 0 below the
    // first threshold of a filled table.
    EXPECT_TRUE(level.isMaxLevel());
}

TEST(PlayerLevelTest, RankKeysSpanTheirLevels) {
    struct Case {
        std::int32_t level;
        const char* key;
    };
    // The spans are uneven: rank 7 covers four levels, 19 to 22, and rank 9 covers five, 26 to 30.
    // Levels below 1 fall to the first rank and those above 30 to the last.
    const Case cases[] = {{-4, "PLAYER_RANK_1"},  {3, "PLAYER_RANK_1"},  {4, "PLAYER_RANK_2"},
                          {18, "PLAYER_RANK_6"},  {19, "PLAYER_RANK_7"}, {22, "PLAYER_RANK_7"},
                          {23, "PLAYER_RANK_8"},  {26, "PLAYER_RANK_9"}, {30, "PLAYER_RANK_9"},
                          {31, "PLAYER_RANK_10"}, {500, "PLAYER_RANK_10"}};
    for (const Case& c : cases) EXPECT_STREQ(getPlayerRankKey(c.level), c.key) << c.level;
}

TEST(PlayerLevelTest, OnlyTheExperienceIsSaved) {
    PlayerLevel level({{0, 1}, {100, 2}});
    level.addExperience(150);
    const Json::Value saved = level.toJson();
    EXPECT_EQ(saved.getMemberNames(), std::vector<std::string>{"m_experience"});
    // The second threshold is 200 here, so the 150 that meant level 2 when saved means level 1
    // after loading.
    PlayerLevel back({{0, 1}, {200, 2}});
    back.fromJson(saved);
    EXPECT_EQ(back.getExperience(), 150);
    EXPECT_EQ(back.getLevel(), 1); // the level follows the current table
    PlayerLevel missing(PlayerLevel::LevelTable{});
    missing.fromJson(Json::Value(Json::objectValue));
    EXPECT_EQ(missing.getExperience(), 0);
}

class PlayerLevelScriptTest : public StateFixture {};

TEST_F(PlayerLevelScriptTest, ReadsTheScriptTableInAnyOrder) {
    loadData(); // g_expTable lists level 2 first
    PlayerLevel level;
    // The constructor must sort by threshold, since a level is looked up as the last threshold
    // reached.
    EXPECT_EQ(level.getTable(), (PlayerLevel::LevelTable{{0, 1}, {100, 2}, {250, 3}}));
    loadLanguage("PLAYER_RANK_1 Cadet\n");
    EXPECT_EQ(level.getRankName(), "Cadet");
}

TEST_F(PlayerLevelScriptTest, NoTableOrNotATableGivesAnEmptyOne) {
    EXPECT_TRUE(PlayerLevel().getTable().empty());
    // An array of plain numbers has no pairs to read and counts as no table, not as an error.
    run("g_expTable <- [0, 100, 250];");
    EXPECT_TRUE(PlayerLevel().getTable().empty());
}

class ShippedLevelTest : public ShippedDataFixture {};

TEST_F(ShippedLevelTest, TheShippedTableStartsAtLevelOneAndRises) {
    const PlayerLevel level;
    // Stops the test before front() is called on an empty vector.
    ASSERT_FALSE(level.getTable().empty());
    EXPECT_EQ(level.getTable().front(), (std::pair<std::int32_t, std::int32_t>{0, 1}));
    for (std::size_t i = 1; i < level.getTable().size(); ++i) {
        // Thresholds must rise strictly and levels by exactly one, so no level is skipped or
        // unreachable.
        EXPECT_GT(level.getTable()[i].first, level.getTable()[i - 1].first);
        EXPECT_EQ(level.getTable()[i].second, level.getTable()[i - 1].second + 1);
    }
}

TEST_F(ShippedLevelTest, EveryLanguageNamesEveryRank) {
    tb::tb_core_init(nullptr);
    for (const char* language : {"en", "ru", "ja", "kr"}) {
        // Without clearing, a key missing from one language would be answered with the text of the
        // language before it.
        tb::g_tb_lng->Clear();
        std::ifstream in(std::string("data/gui/language/lng_") + language + ".txt", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened also reads as empty text, so this catches a missing file.
        ASSERT_FALSE(text.empty()) << language;
        tb::g_tb_lng->LoadData(text.data(), text.size());
        // The first level of each of the ten ranks.
        for (std::int32_t level : {1, 4, 7, 10, 13, 16, 19, 23, 26, 31}) {
            EXPECT_NE(getPlayerRankName(level), tb::TBLanguage::kMissingText) << language << " level " << level;
        }
    }
    // Uses the language loaded last, so it has to come before the shutdown. Different names rule
    // out one text standing in for all ranks.
    EXPECT_NE(getPlayerRankName(1), getPlayerRankName(31));
    tb::tb_core_shutdown();
}

} // namespace
} // namespace zorva::testing
