#include "game/state/QuestManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/core/JsonUtils.h"
#include "game/app/Events.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/QuestKinds.h"
#include "game/state/ScriptData.h"
#include "ProgressFixture.h"
#include "StateFixture.h"

namespace zorva::testing {
namespace {

// Quest definitions of the tests: every quest of g_quest is a free-hunt
// quest (SimpleEvent 38 completes them all) with a soft reward of 10,
// unless g_questOverrides says otherwise.
constexpr const char* kQuestScript = R"(
g_questOverrides <- {};
function GetQuestData(id) {
    if (id in g_questOverrides) return g_questOverrides[id];
    if (id.len() > 4 && id.slice(0, 4) == "gone") return null;
    return { id = id, type = 11, data = {}, reward = { type = 0, data = zorva.MakeCurrency(10, CurrencyKind.SOFT) } };
}
g_questsSeq <- { a = ["b", "c"], b = ["d"] };
g_dailyQuests <- ["daily_one", "daily_battles", "gone_daily"];
)";

std::vector<std::string> sortedIds(const std::unordered_map<std::string, std::unique_ptr<Quest>>& quests) {
    std::vector<std::string> ids;
    for (const auto& [id, quest] : quests) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

using Ids = std::vector<std::string>;

class QuestManagerTest : public StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        loadData(kQuestScript);
        clock_.now = kDay + 3600;
        newGame();
        renewals_ = bus_.subscribe<events::SimpleEvent>([this](const events::SimpleEvent& e) {
            if (e.id == 20) ++renewals;
            if (e.id == 39) ++claims;
        });
    }
    QuestManager& manager() { return *state_->m_questManager; }
    void completeAll() { bus_.publish(events::SimpleEvent{38}); }
    bool claim(const std::string& id) {
        QuestReward reward;
        return manager().claimQuest(id, reward);
    }

    // Local 00:00:01 of the fixture's day (UTC days).
    static constexpr std::int64_t kDay = kSomeUtcMidnight + 1;
    TestProgressServices clock_{services_};
    EventBus::Subscription renewals_;
    int renewals = 0;
    int claims = 0;
};

TEST_F(QuestManagerTest, ClaimingAStoryQuestOpensItsSuccessors) {
    EXPECT_EQ(manager().getActiveQuestIdsByTag(1), Ids{"a"});
    EXPECT_EQ(sortedIds(manager().m_pendingQuests), (Ids{"b", "c", "d"}));
    EXPECT_EQ(manager().findQuest("b"), nullptr);
    EXPECT_FALSE(claim("b")) << "pending";
    EXPECT_FALSE(claim("a")) << "not complete yet";
    EXPECT_EQ(claims, 0);

    completeAll();
    EXPECT_TRUE(claim("a"));
    EXPECT_FALSE(claim("a")) << "already claimed";
    EXPECT_EQ(claims, 1);
    std::vector<std::string> story = manager().getActiveQuestIdsByTag(1);
    std::sort(story.begin(), story.end());
    EXPECT_EQ(story, (Ids{"b", "c"}));
    EXPECT_TRUE(claim("b"));
    EXPECT_NE(manager().findQuest("d"), nullptr);
    EXPECT_TRUE(manager().m_pendingQuests.empty());
    EXPECT_EQ(state_->getCurrency(CurrencyKind::SOFT).amount, 20);
}

TEST_F(QuestManagerTest, ASharedSuccessorOpensWithTheFirstPredecessorClaimed) {
    run(R"(g_questsSeq <- { a = ["s", "s"], b = ["s"], s = [] };)");
    newGame();
    EXPECT_EQ(sortedIds(manager().m_activeQuests), (Ids{"a", "b", "daily_battles", "daily_one"}));
    completeAll();
    EXPECT_TRUE(claim("b"));
    ASSERT_NE(manager().findQuest("s"), nullptr);
    EXPECT_TRUE(claim("a"));
    EXPECT_NE(manager().findQuest("s"), nullptr);
    EXPECT_TRUE(manager().m_pendingQuests.empty());
}

TEST_F(QuestManagerTest, DailyQuestsRenewOnceADayAndNotWhenTheClockGoesBack) {
    EXPECT_EQ(manager().m_dailyQuestsTimepoint, kDay);
    EXPECT_EQ(manager().getActiveQuestIdsByTag(2).size(), 2u) << "the script knows no \"gone_daily\"";
    completeAll();
    ASSERT_TRUE(claim("daily_one"));
    EXPECT_EQ(manager().findQuest("daily_one"), nullptr);

    clock_.now = kDay;
    EXPECT_EQ(manager().getSecondsUntilDailyRefresh(), 86400);
    clock_.now = kDay + 86400;
    EXPECT_EQ(manager().getSecondsUntilDailyRefresh(), 0);
    manager().update();
    EXPECT_EQ(renewals, 0);

    clock_.now = kDay + 86401;
    manager().update();
    EXPECT_EQ(renewals, 1);
    EXPECT_EQ(manager().m_dailyQuestsTimepoint, kDay + 86400);
    EXPECT_EQ(manager().m_completedQuests.count("daily_one"), 0u);
    ASSERT_NE(manager().findQuest("daily_one"), nullptr);
    EXPECT_EQ(manager().findQuest("daily_one")->getProgress(), 0);

    clock_.now = kDay + 86400 - 10;
    manager().update();
    EXPECT_EQ(renewals, 1);
    EXPECT_EQ(manager().m_dailyQuestsTimepoint, kDay + 86400);
    clock_.now.reset();
    manager().update();
    EXPECT_EQ(renewals, 1);
    EXPECT_EQ(manager().getSecondsUntilDailyRefresh(), -1);
    EXPECT_FALSE(manager().isServerTimeKnown());
}

// Frames in the order of a player's sessions, each at the server time the
// session was given (the new game began at the fixture's day, 01:00): the
// daily quests are renewed, and a claimed one paid again, once a day
// however the times alternate.
TEST_F(QuestManagerTest, AlternatingServerTimesRenewTheDailyQuestsOnceADay) {
    constexpr std::int64_t kHour = 3600;
    constexpr std::int64_t kYear3000 = 32503680000;
    struct Frame {
        std::int64_t at;
        bool renews;
    };
    struct Case {
        const char* name;
        std::optional<std::int64_t> stored;
        std::vector<Frame> frames;
    };
    const Case cases[] = {
        {"a day ahead, then honest",
         std::nullopt,
         {{kDay + 86400 + 2 * kHour, true}, {kDay + 2 * kHour, false}, {kDay + 86400 + 3 * kHour, false},
          {kDay + 3 * kHour, false}, {kDay + 2 * 86400 + 1, true}}},
        {"three days ahead, then honest",
         std::nullopt,
         {{kDay + 3 * 86400, true}, {kDay + 2 * kHour, false}, {kDay + 3 * 86400 + kHour, false},
          {kDay + 86400 + kHour, false}, {kDay + 4 * 86400 + 1, true}}},
        {"1970, then honest",
         std::nullopt,
         {{kHour, false}, {kDay + 2 * kHour, false}, {kHour, false}, {kDay + 86401, true}}},
        {"the year 3000 as the server's time",
         std::nullopt,
         {{kYear3000, false}, {kDay + 2 * kHour, false}, {kDay + 86401, true}}},
        {"honest across midnight", std::nullopt, {{kDay + 86399, false}, {kDay + 86401, true}, {kDay + 86402, false}}},
        {"a stored renewal in the year 3000",
         kYear3000,
         {{kDay + 2 * kHour, false}, {kDay + 3 * kHour, false}, {kDay + 86401, true}, {kDay + 86401 + kHour, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock_.now = kDay + kHour;
        newGame();
        if (c.stored) manager().m_dailyQuestsTimepoint = c.stored;
        completeAll();
        ASSERT_TRUE(claim("daily_one"));
        for (const Frame& frame : c.frames) {
            clock_.now = frame.at;
            const int before = renewals;
            manager().update();
            manager().update();
            EXPECT_EQ(renewals - before, frame.renews ? 1 : 0) << "at " << frame.at;
            completeAll();
            EXPECT_EQ(claim("daily_one"), frame.renews) << "at " << frame.at;
        }
    }
}

// The day the clocks go back lasts 25 hours: a day after its start the same
// day start comes back, and the quests are not rebuilt every frame until
// the next day begins.
TEST_F(QuestManagerTest, ALongDayRenewsItsQuestsOnceAtTheNextDayStart) {
    struct LongDay : TestProgressServices {
        using TestProgressServices::TestProgressServices;
        std::optional<std::int64_t> localDayStart(std::optional<std::int64_t> time, int, int, int) const override {
            if (!time) return std::nullopt;
            return *time < kDay + 90000 ? kDay : kDay + 90000;
        }
    } longDay{services_};
    for (const std::int64_t now : {kDay + 86401, kDay + 88000, kDay + 89999}) {
        longDay.now = now;
        manager().update();
    }
    EXPECT_EQ(renewals, 0);
    EXPECT_EQ(manager().m_dailyQuestsTimepoint, kDay);
    longDay.now = kDay + 90000;
    manager().update();
    manager().update();
    EXPECT_EQ(renewals, 1);
    EXPECT_EQ(manager().m_dailyQuestsTimepoint, kDay + 90000);
}

TEST_F(QuestManagerTest, WithoutServerTimeDailyQuestsWaitAndCannotBeClaimed) {
    clock_.now.reset();
    newGame();
    EXPECT_FALSE(manager().m_dailyQuestsTimepoint.has_value());
    EXPECT_TRUE(manager().getActiveQuestIdsByTag(2).empty());
    clock_.now = kDay + 5;
    manager().update();
    EXPECT_EQ(renewals, 1);
    completeAll();
    // 1970 and the year 3000 are no times a server can honestly give.
    using Time = std::optional<std::int64_t>;
    for (const Time untrusted : {Time(), Time(3600), Time(32503680000)}) {
        clock_.now = untrusted;
        EXPECT_FALSE(claim("daily_one"));
        EXPECT_FALSE(manager().isServerTimeKnown());
        EXPECT_EQ(manager().getSecondsUntilDailyRefresh(), -1);
    }
    EXPECT_EQ(state_->getCurrency(CurrencyKind::SOFT).amount, 0);
    EXPECT_TRUE(claim("a")) << "story quests do not need the server";
}

TEST_F(QuestManagerTest, TheStoryBattleQuestIsOfferedOnlyWhileAStoryLocationIsIncomplete) {
    EXPECT_NE(manager().findQuest("daily_battles"), nullptr);
    // "ss_flamy" holds the only main missions of the test data; the other
    // story systems have none and count as complete.
    for (const char* mission : {"flamy_1", "flamy_2"}) state_->m_completeMissions.insert(grelt::Id(mission));
    ASSERT_FALSE(state_->hasIncompleteStoryLocation());
    manager().refreshDailyQuests();
    EXPECT_EQ(manager().findQuest("daily_battles"), nullptr);
    EXPECT_NE(manager().findQuest("daily_one"), nullptr);
}

TEST_F(QuestManagerTest, EachRewardTypeIsGrantedAsItSays) {
    run(R"(
g_questOverrides <- {
    money = { id = "money", type = 11, data = {}, reward = { type = 0, data = zorva.MakeCurrency(500, CurrencyKind.SOFT) } },
    box = { id = "box", type = 11, data = {}, reward = { type = 1, data = "loot_box_1" } },
    nothing = { id = "nothing", type = 11, data = {} },
    odd = { id = "odd", type = 11, data = {}, reward = { type = 7, data = "loot_box_1" } },
};
g_questsSeq <- { money = [], box = [], nothing = [], odd = [] };
)");
    newGame();
    completeAll();
    const std::int32_t boxesBefore = state_->m_playerInventory->m_otherItems.getItemCount(grelt::Id("loot_box_1"));
    QuestReward reward;
    ASSERT_TRUE(manager().claimQuest("money", reward));
    EXPECT_EQ(reward.type, QuestRewardType::CURRENCY);
    EXPECT_EQ(reward.currency.amount, 500);
    EXPECT_EQ(state_->getCurrency(CurrencyKind::SOFT).amount, 500);

    ASSERT_TRUE(manager().claimQuest("box", reward));
    EXPECT_EQ(reward.type, QuestRewardType::ITEM);
    EXPECT_EQ(reward.item, grelt::Id("loot_box_1"));
    EXPECT_EQ(state_->m_playerInventory->m_otherItems.getItemCount(grelt::Id("loot_box_1")), boxesBefore + 1);

    for (const char* id : {"nothing", "odd"}) {
        reward = QuestReward();
        ASSERT_TRUE(manager().claimQuest(id, reward)) << id;
        EXPECT_NE(reward.type, QuestRewardType::CURRENCY);
        EXPECT_NE(reward.type, QuestRewardType::ITEM);
    }
    EXPECT_EQ(state_->getCurrency(CurrencyKind::SOFT).amount, 500);
    EXPECT_EQ(state_->m_playerInventory->m_otherItems.getItemCount(grelt::Id("loot_box_1")), boxesBefore + 1);
    EXPECT_EQ(claims, 4);
}

TEST_F(QuestManagerTest, TheFactoryReadsKindsParametersAndRewards) {
    run(R"(
function quest(type, data, reward) {
    local table = { id = "x", type = type, data = data };
    if (reward != null) table.reward <- reward;
    return table;
}
)");
    const auto make = [&](const char* script) {
        run(std::string("g_made <- ") + script + ";");
        return QuestManager::createQuest(scriptGlobal("g_made"));
    };
    EXPECT_NE(dynamic_cast<Quest_PlayerReachLevel*>(make("quest(16, { level = 4 }, null)").get()), nullptr);
    EXPECT_NE(dynamic_cast<Quest_CompleteFreeHunt*>(make("quest(13.9, { count = 2 }, null)").get()), nullptr);
    EXPECT_NE(dynamic_cast<Quest_KillEnemy*>(make("{ id = \"x\", data = {} }").get()), nullptr);
    EXPECT_EQ(make("quest(21, {}, null)"), nullptr);
    EXPECT_EQ(make("quest(-1, {}, null)"), nullptr);
    EXPECT_EQ(make("\"not a table\""), nullptr);

    const auto plain = make("quest(12, {}, null)");
    EXPECT_EQ(plain->type, QuestType::QUEST_COMPLETE_STORY_MISSIONS);
    EXPECT_EQ(plain->id, "x");
    EXPECT_EQ(plain->getTarget(), 0) << "a quest table without a target";
    EXPECT_EQ(static_cast<int>(plain->reward.type), 2);
    EXPECT_EQ(plain->reward.currency.amount, 0);
    EXPECT_EQ(plain->reward.currency.kind, static_cast<CurrencyKind>(1));
    EXPECT_TRUE(plain->reward.item.empty());

    EXPECT_EQ(make("quest(2, {}, { type = 1, data = \"goods_ore_iron\" })")->reward.item, grelt::Id("goods_ore_iron"));
    const auto money = make("quest(2, {}, { type = 0, data = zorva.MakeCurrency(500, CurrencyKind.SOFT) })");
    EXPECT_EQ(money->reward.currency.amount, 500);
    EXPECT_EQ(money->reward.currency.kind, CurrencyKind::SOFT);
    EXPECT_EQ(make("quest(2, {}, { type = 0, data = 500 })")->reward.currency.amount, 0);

    const auto missions = make("quest(1, { missions = [\"m1\", \"m2\", \"m1\"] }, null)");
    EXPECT_EQ(missions->getTarget(), 2);
}

TEST_F(QuestManagerTest, ASavedManagerComesBackWithItsQuestsAndDayStart) {
    completeAll();
    ASSERT_TRUE(claim("a"));
    const Json::Value saved = manager().toJson();
    EXPECT_EQ(saved["m_saveVersion"].asInt(), 1);

    QuestManager restored(false);
    restored.fromJson(saved);
    EXPECT_EQ(sortedIds(restored.m_activeQuests), (Ids{"b", "c", "daily_battles", "daily_one"}));
    EXPECT_EQ(sortedIds(restored.m_pendingQuests), Ids{"d"});
    EXPECT_EQ(restored.m_completedQuests, (std::unordered_set<std::string>{"a"}));
    EXPECT_EQ(restored.m_dailyQuestsTimepoint, kDay);
    EXPECT_TRUE(restored.findQuest("b")->isComplete()) << "progress comes from the saved data";
    EXPECT_EQ(restored.findQuest("daily_one")->tag, 2);

    clock_.now.reset();
    QuestManager fresh(false);
    EXPECT_FALSE(fresh.toJson().isMember("m_dailyQuestsTimepoint"));
}

TEST_F(QuestManagerTest, AnOldSaveLosesItsDayStartAndLearnsNewStoryQuests) {
    Json::Value saved = manager().toJson();
    saved.removeMember("m_saveVersion");
    // The save knows only "a", already claimed, and "b", still pending.
    saved["m_completedQuests"] = Json::Value(Json::arrayValue);
    saved["m_completedQuests"].append("a");
    Json::Value pending(Json::arrayValue);
    for (const Json::Value& quest : saved["m_pendingQuests"]) {
        if (quest["__id"] == "b") pending.append(quest);
    }
    saved["m_pendingQuests"] = pending;
    saved["m_activeQuests"] = Json::Value(Json::arrayValue);
    run(R"(g_questsSeq <- { a = ["b", "c"], b = ["d"], root = [] };)");

    QuestManager restored(false);
    restored.fromJson(saved);
    EXPECT_FALSE(restored.m_dailyQuestsTimepoint.has_value());
    EXPECT_EQ(sortedIds(restored.m_activeQuests), (Ids{"c", "root"})) << "successor of a claimed quest, and a root";
    EXPECT_EQ(sortedIds(restored.m_pendingQuests), (Ids{"b", "d"}));
    restored.update();
    EXPECT_EQ(restored.m_dailyQuestsTimepoint, kDay);
    EXPECT_NE(restored.findQuest("daily_one"), nullptr);
}

TEST_F(QuestManagerTest, SavedDayStartsAtTheEndsOfTheRangeNeverOverflowTheDayArithmetic) {
    for (const char* number : {"-9223372036854775808", "9223372036854775807"}) {
        Json::Value saved = manager().toJson();
        saved["m_dailyQuestsTimepoint"] = grelt::JsonUtils::fromString(number);
        QuestManager restored(false);
        restored.fromJson(saved);
        ASSERT_TRUE(restored.m_dailyQuestsTimepoint.has_value()) << number;
        EXPECT_NE(restored.getSecondsUntilDailyRefresh(), 0) << number;
        restored.update();
        EXPECT_EQ(restored.m_dailyQuestsTimepoint, kDay) << number << ": renewed, as for any day start long past or ahead";
    }
}

TEST_F(QuestManagerTest, BadSavedQuestsAreDroppedAndTheRestIsKept) {
    Json::Value saved = manager().toJson();
    Json::Value active(Json::arrayValue);
    const auto entry = [](const Json::Value& id, const Json::Value& tag, const Json::Value& data) {
        Json::Value quest(Json::objectValue);
        quest["__id"] = id;
        quest["__tag"] = tag;
        quest["__data"] = data;
        return quest;
    };
    Json::Value done(Json::objectValue);
    done["completed"] = true;
    active.append(entry("a", 1, done));
    active.append(entry("gone_quest", 1, done));
    active.append(entry("c", 1, Json::Value("not an object")));
    active.append(entry(7, 1, done));
    active.append(Json::Value(3));
    saved["m_activeQuests"] = active;
    saved["m_pendingQuests"] = Json::Value("not an array");
    run(R"(g_questOverrides <- { b = { id = "b", type = 99, data = {} } };)");

    QuestManager restored(false);
    ASSERT_NO_THROW(restored.fromJson(saved));
    EXPECT_EQ(sortedIds(restored.m_activeQuests), (Ids{"a"}));
    EXPECT_TRUE(restored.findQuest("a")->isComplete());
    EXPECT_EQ(sortedIds(restored.m_pendingQuests), (Ids{"c", "d"})) << "remade from the script, \"b\" has no kind";
    EXPECT_EQ(restored.m_dailyQuestsTimepoint, kDay);
    EXPECT_THROW(restored.fromJson(Json::Value(5)), JsonFormatError);
}

// A saved count or flag of a quest that is of the wrong kind or out of its
// range is told in one line naming the quest, the key and the value as
// saved, and replaced at once: the quest never reads it as 0 unsaid, nor
// writes that over it at its next count.
TEST_F(QuestManagerTest, ASavedCountOrFlagThatIsNoneIsToldAndReplaced) {
    run(R"(g_questOverrides <- {
        hunts = { id = "hunts", type = 13, data = { count = 5 }, reward = { type = 0, data = zorva.MakeCurrency(10, CurrencyKind.SOFT) } }
    };)");
    struct Case {
        const char* key;
        Json::Value saved;
        Json::Value kept;
        std::string line;  // empty: none
    };
    const Case cases[] = {
        {"currentCount", Json::Value("3"), Json::Value(0), R"(currentCount "3" is not a number; 0 is kept)"},
        {"currentCount", Json::Value(1.8e19), Json::Value(2147483647), "currentCount 1.8e+19 is above 2147483647; 2147483647 is kept"},
        {"currentCount", Json::Value(-5), Json::Value(0), "currentCount -5 is below 0; 0 is kept"},
        {"currentCount", Json::Value(2.5), Json::Value(2), "currentCount 2.5 is not a whole number; 2 is kept"},
        {"currentCount", Json::Value(4), Json::Value(4), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved.toStyledString());
        Json::Value saved = manager().toJson();
        Json::Value quest(Json::objectValue);
        quest["__id"] = "hunts";
        quest["__tag"] = 0;
        quest["__data"][c.key] = c.saved;
        saved["m_activeQuests"].append(quest);
        QuestManager restored(false);
        ::testing::internal::CaptureStderr();
        restored.fromJson(saved);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        ASSERT_NE(restored.findQuest("hunts"), nullptr);
        EXPECT_EQ(restored.findQuest("hunts")->data[c.key], c.kept);
        EXPECT_EQ(restored.findQuest("hunts")->getProgress(), c.kept.asInt());
        if (c.line.empty()) {
            EXPECT_EQ(printed, "");
        } else {
            EXPECT_EQ(printed, "zorva: saved game: m_questManager.m_activeQuests hunts " + c.line + "\n");
        }
    }
    // A flag that is no flag.
    Json::Value saved = manager().toJson();
    for (Json::Value& quest : saved["m_activeQuests"]) {
        if (quest["__id"] == "a") quest["__data"]["completed"] = 3;
    }
    QuestManager restored(false);
    ::testing::internal::CaptureStderr();
    restored.fromJson(saved);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "zorva: saved game: m_questManager.m_activeQuests a completed 3 is neither true nor false; false is kept\n");
    EXPECT_EQ(restored.findQuest("a")->data["completed"], Json::Value(false));
}

TEST_F(QuestManagerTest, TheGameStateSavesAndReadsItsProgressionRecords) {
    completeAll();
    ASSERT_TRUE(claim("a"));
    const Json::Value document = state_->toJson();
    for (const char* key : {"m_narrativeState", "m_stats", "m_questManager", "m_dailyBonus"}) {
        EXPECT_TRUE(document.isMember(key)) << key;
    }
    EXPECT_TRUE(document["m_narrativeState"].isNull());

    GameState loaded;
    ASSERT_TRUE(loaded.fromJson(document));
    EXPECT_EQ(loaded.m_questManager->m_completedQuests, (std::unordered_set<std::string>{"a"}));
    EXPECT_NE(loaded.m_questManager->findQuest("b"), nullptr);

    // A broken record is read as new; the others stay.
    Json::Value broken = document;
    broken["m_stats"] = Json::Value("not an object");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(loaded.fromJson(broken));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("m_stats"), std::string::npos);
    EXPECT_EQ(loaded.m_questManager->m_completedQuests, (std::unordered_set<std::string>{"a"}));
}

} // namespace
} // namespace zorva::testing

namespace zorva::testing {
namespace {

// The game's own quest tables: every quest they name can be made.
TEST_F(ShippedDataFixture, EverySampleQuestCanBeMade) {
    TestProgressServices clock{services_};
    clock.now = kSomeUtcMidnight;
    QuestManager quests(true);
    std::size_t made = quests.m_activeQuests.size() + quests.m_pendingQuests.size();
    std::size_t named = 0;
    scriptGlobal("g_questsSeq").forEach([&](const ScriptValue&, const ScriptValue&) { ++named; });
    scriptGlobal("g_dailyQuests").forEach([&](const ScriptValue&, const ScriptValue&) { ++named; });
    // Every story location is incomplete in a new game, so "daily_battles" is offered.
    EXPECT_EQ(made, named + 2) << "the story sequence names two quests only as successors";
    for (const auto& [id, quest] : quests.m_activeQuests) {
        EXPECT_GT(quest->getTarget(), 0) << id;
        EXPECT_NE(static_cast<int>(quest->reward.type), 2) << id;
    }
}

} // namespace
} // namespace zorva::testing
