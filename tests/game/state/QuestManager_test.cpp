/*
 * Checks the quest manager inside a game state: quests come from script tables, are completed by
 * an event, claimed for a reward and followed by their successors, and the daily ones renew by
 * local date. The fixture holds a server clock that tests set by hand before calling update(), and
 * counts renewals (SimpleEvent 20) and claims (SimpleEvent 39). A script change must run before
 * newGame() or fromJson(), since that is when the manager reads the tables. Several tests pass the
 * manager through JSON, some with damaged values, to see what survives. The last one makes the
 * quests of the game's shipped data.
 */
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

// The maps have no fixed order, so the ids are sorted before they are compared with a list.
std::vector<std::string> sortedIds(const std::unordered_map<std::string, std::unique_ptr<Quest>>& quests) {
    std::vector<std::string> ids;
    for (const auto& [id, quest] : quests) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

using Ids = std::vector<std::string>;

class QuestManagerTest : public StateFixture {
protected:
    // The script and the clock are set before newGame(), because making the game already renews
    // the daily quests at that time. The subscription follows, so this first renewal is not in the
    // count.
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
    // Looks the manager up at every call. Tests replace it, so a reference must not be kept across
    // newGame() or a reload.
    QuestManager& manager() { return *state_->m_questManager; }
    // Reaches pending quests too: a successor completed here can be claimed as soon as it opens,
    // without a second event.
    void completeAll() { bus_.publish(events::SimpleEvent{38}); }
    // For tests that need only the outcome; the reward itself is paid into the game state all the
    // same.
    bool claim(const std::string& id) {
        QuestReward reward;
        return manager().claimQuest(id, reward);
    }

    // Local 00:00:01 of the fixture's day (UTC days).
    static constexpr std::int64_t kDay = kSomeUtcMidnight + 1;
    // Its `now` is an optional: reset() stands for a server time that is not known.
    TestProgressServices clock_{services_};
    EventBus::Subscription renewals_;
    int renewals = 0;
    int claims = 0;
};

TEST_F(QuestManagerTest, ClaimingAStoryQuestOpensItsSuccessors) {
    // "a" is no quest's successor and so is active from the start; "b", "c" and "d" each follow
    // another quest and wait.
    EXPECT_EQ(manager().getActiveQuestIdsByTag(1), Ids{"a"});
    EXPECT_EQ(sortedIds(manager().m_pendingQuests), (Ids{"b", "c", "d"}));
    // The lookup sees only active quests, so a pending one is not found.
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
    // "b" was already completed by the event above, while it was still pending.
    EXPECT_TRUE(claim("b"));
    EXPECT_NE(manager().findQuest("d"), nullptr);
    // "d" opened with "b", and "c" has no successors, so nothing is left waiting.
    EXPECT_TRUE(manager().m_pendingQuests.empty());
    // Two claims of 10 each. The refused claims of "a" and "b" paid nothing.
    EXPECT_EQ(state_->getCurrency(CurrencyKind::SOFT).amount, 20);
}

TEST_F(QuestManagerTest, ASharedSuccessorOpensWithTheFirstPredecessorClaimed) {
    // "s" follows both "a" and "b", and "a" names it twice, which must neither make two quests nor
    // open it twice.
    run(R"(g_questsSeq <- { a = ["s", "s"], b = ["s"], s = [] };)");
    newGame();
    EXPECT_EQ(sortedIds(manager().m_activeQuests), (Ids{"a", "b", "daily_battles", "daily_one"}));
    completeAll();
    // One claimed predecessor is enough: "s" opens although "a" is still unclaimed.
    EXPECT_TRUE(claim("b"));
    ASSERT_NE(manager().findQuest("s"), nullptr);
    // This claim finds "s" already open and must leave it as it is.
    EXPECT_TRUE(claim("a"));
    EXPECT_NE(manager().findQuest("s"), nullptr);
    EXPECT_TRUE(manager().m_pendingQuests.empty());
}

TEST_F(QuestManagerTest, DailyQuestsRenewOnceADateAndNotWhenTheClockGoesBack) {
    constexpr std::int64_t kNextMidnight = kSomeUtcMidnight + 86400;
    // The record holds the moment of the renewal, here 01:00:01, and not the midnight before it.
    EXPECT_EQ(manager().m_dailyRenewals.last, kDay + 3600);
    EXPECT_EQ(manager().getActiveQuestIdsByTag(2).size(), 2u) << "the script knows no \"gone_daily\"";
    completeAll();
    ASSERT_TRUE(claim("daily_one"));
    EXPECT_EQ(manager().findQuest("daily_one"), nullptr);

    clock_.now = kDay + 7200;
    // The wait runs to the next local midnight: at 02:00:01 it is 86400 - 7201 = 79199 seconds.
    EXPECT_EQ(manager().getSecondsUntilDailyRefresh(), kNextMidnight - (kDay + 7200));
    clock_.now = kNextMidnight - 1;
    manager().update();
    EXPECT_EQ(renewals, 0);
    EXPECT_EQ(manager().getSecondsUntilDailyRefresh(), 1);

    clock_.now = kNextMidnight;
    manager().update();
    // A second update within the same date must not renew again.
    manager().update();
    EXPECT_EQ(renewals, 1);
    // The renewal takes the claimed quest off the completed list and makes it anew with progress
    // 0, so it can be earned again.
    EXPECT_EQ(manager().m_completedQuests.count("daily_one"), 0u);
    ASSERT_NE(manager().findQuest("daily_one"), nullptr);
    EXPECT_EQ(manager().findQuest("daily_one")->getProgress(), 0);

    // Back to the day before, renewed already: nothing.
    ::testing::internal::CaptureStderr();
    // Ten seconds before the midnight at which the last renewal happened. That renewal now lies
    // ahead of the clock, which the manager reports on stderr, hence the capture.
    clock_.now = kNextMidnight - 10;
    manager().update();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(renewals, 1);
    clock_.now.reset();
    manager().update();
    EXPECT_EQ(renewals, 1);
    // -1 means there is no known server time to count from, as opposed to 0 seconds left.
    EXPECT_EQ(manager().getSecondsUntilDailyRefresh(), -1);
    EXPECT_FALSE(manager().isServerTimeKnown());
}

// Sessions of a player, each in the time zone of its device and at the
// server time it was given, each reading the manager as the one before
// saved it; the first starts the game. In each, the daily quests renew or
// not, and a complete "daily_one" (the day's earnings, say) is claimed: it
// pays only after a renewal. Never two renewals on one date of the zone in
// force; after one answer of 2099, the next honest date renews.
TEST_F(QuestManagerTest, EachDateOfTheZoneInForceRenewsTheDailyQuestsOnce) {
    struct Session {
        const char* zone;
        // Server time in UTC seconds; the zone decides which date it falls on.
        std::int64_t at;
        // For the first session of a case this is the renewal made by the new game itself.
        bool renews;
    };
    struct Case {
        const char* name;
        std::vector<Session> sessions;
    };
    // Dates are judged in the zone now in force. In Kathmandu, 5:45 ahead, 18:00Z is 23:45 and
    // 18:15Z is midnight, so both sessions renew; seen from UTC the latter is still 5 March, so
    // 19:00Z does not. Across the date line, 02:00Z on the 6th is 16:00 on the 5th in Adak, the
    // date on which the 20:00Z renewal falls there too.
    const Case cases[] = {
        {"three days in UTC, then Tokyo at 13:00Z of each and of the fourth",
         {{kUtc, march(5, 12), true}, {kUtc, march(6, 12), true}, {kUtc, march(7, 12), true},
          {kTokyo, march(5, 13), false}, {kTokyo, march(6, 13), false}, {kTokyo, march(7, 13), false},
          {kTokyo, march(8, 13), true}}},
        {"Kiritimati, then UTC half an hour later",
         {{kKiritimati, march(5, 9, 30), true}, {kUtc, march(5, 10, 0, 30), false}, {kUtc, march(6, 0), true},
          {kUtc, march(6, 0, 0, 1), false}}},
        {"45 minutes off the hour",
         {{kKathmandu, march(5, 18), true}, {kKathmandu, march(5, 18, 15), true}, {kUtc, march(5, 19), false},
          {kUtc, march(6, 0), true}}},
        {"across the date line",
         {{kKiritimati, march(5, 20), true}, {kAdak, march(6, 2), false}, {kAdak, march(6, 10), true},
          {kKiritimati, march(6, 11), false}}},
        {"the clock set back by days, and forward again",
         {{kUtc, march(5, 12), true}, {kUtc, march(6, 12), true}, {kUtc, march(7, 12), true},
          {kUtc, march(6, 13), false}, {kUtc, march(4, 13), false}, {kUtc, march(7, 14), false},
          {kUtc, march(8, 1), true}, {kUtc, march(8, 2), false}}},
        {"one answer of 2099, then honest",
         {{kUtc, march(5, 10), true}, {kUtc, k2099, true}, {kUtc, march(5, 11), false}, {kUtc, march(6, 10), true},
          {kUtc, k2099 + 60, false}, {kUtc, march(7, 10), true}}},
    };
    // Covers the whole test; the sessions below change the zone within it.
    ScopedZone zone(kUtc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Null marks the first session of a case, which starts a game instead of loading one.
        Json::Value saved;
        std::vector<std::int64_t> renewedAt;
        for (const Session& session : c.sessions) {
            SCOPED_TRACE(std::string(session.zone) + " at " + std::to_string(session.at));
            ScopedZone::setZone(session.zone);
            TestProgressServices clock(services_, std::nullopt);
            // Set before the manager is made or read, as both may already look at the time.
            clock.now = session.at;
            const int before = renewals;
            ::testing::internal::CaptureStderr();
            if (saved.isNull()) {
                newGame();
            } else {
                // Only the manager is rebuilt from the save. The game state goes on, so its
                // currency adds up over the sessions and has to be compared as a difference.
                state_->m_questManager = std::make_unique<QuestManager>(false);
                manager().fromJson(saved);
            }
            // Several updates at one time stand for frames: only the first may renew.
            for (int frame = 0; frame < 3; ++frame) manager().update();
            ::testing::internal::GetCapturedStderr();
            // A new game renews in its making, before the count starts.
            const bool renewed = saved.isNull() || renewals - before == 1;
            EXPECT_LE(renewals - before, 1);
            EXPECT_EQ(renewed, session.renews);
            const std::int64_t credits = state_->getCurrency(CurrencyKind::SOFT).amount;
            completeAll();
            // The quest was claimed in the session before and saved so. Completing it again is not
            // enough to be paid; only a renewal makes it claimable.
            EXPECT_EQ(claim("daily_one"), session.renews);
            EXPECT_EQ(state_->getCurrency(CurrencyKind::SOFT).amount - credits, session.renews ? 10 : 0);
            if (renewed) {
                const std::int64_t today = *clock.localDayStart(session.at, 0, 0, 0);
                // Checks the rule without relying on the manager: earlier renewals are turned into
                // dates in the zone of this session, not the one they happened in, and none may
                // share today's date.
                for (const std::int64_t at : renewedAt) {
                    EXPECT_NE(*clock.localDayStart(at, 0, 0, 0), today) << "a second renewal on one date";
                }
                renewedAt.push_back(session.at);
            }
            // Saved after the claim, so the next session starts with "daily_one" already claimed.
            saved = manager().toJson();
        }
    }
}

// A server time outside the years the game trusts renews nothing, and a
// renewal ahead of the server's time counts today as renewed: each line
// said once in a run, however many frames see it.
TEST_F(QuestManagerTest, TheClocksFaultsAreToldOnce) {
    // Puts the last renewal five days ahead of the clock, as if the server's time had since gone
    // back.
    manager().m_dailyRenewals.last = kDay + 5 * 86400;
    ::testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; ++frame) manager().update();
    clock_.now = 32503680000; // the year 3000
    for (int frame = 0; frame < 3; ++frame) manager().update();
    // Six updates, but exactly two lines: the whole output is compared, so a repeat in a later
    // frame would fail here.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "zorva: daily quests: a renewal at " + std::to_string(kDay + 5 * 86400) + " is ahead of the server's time " +
                  std::to_string(kDay + 3600) + "; today counts as renewed\n"
                  "zorva: daily quests: the server's time 32503680000 is before 2020 or past 2100; it counts as none\n");
    EXPECT_EQ(renewals, 0);
    // The recorded renewal is still four days ahead, yet it does not hold back the next date.
    clock_.now = kDay + 86400;
    manager().update();
    EXPECT_EQ(renewals, 1) << "the next date renews";
}

// The day the clocks go back lasts 25 hours: a day of seconds after its
// start the same date is still on, and the quests are not rebuilt until the
// next date begins.
TEST_F(QuestManagerTest, ALongDayRenewsItsQuestsOnceAtTheNextDayStart) {
    // Central European time with its own rule in the string: summer time runs from the last Sunday
    // of March to the last Sunday of October, ending at 03:00.
    ScopedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    constexpr std::int64_t kMidnight = 1792879200; // 2026-10-25 00:00:00 CEST
    // At 03:00 the clock goes back to 02:00, so the date lasts 25 hours.
    constexpr std::int64_t kNextMidnight = kMidnight + 25 * 3600;
    TestProgressServices clock(services_, std::nullopt);
    clock.now = kMidnight + 3600;
    newGame();
    // The new game renewed at 01:00 of this date; only what comes later is of interest.
    renewals = 0;
    // 86400 seconds after midnight it is 23:00 of the same date, and 88000 seconds after it is
    // 23:26:40. A renewal by elapsed seconds would come too early at either.
    for (const std::int64_t now : {kMidnight + 86400, kMidnight + 88000, kNextMidnight - 1}) {
        clock.now = now;
        manager().update();
    }
    EXPECT_EQ(renewals, 0);
    clock.now = kNextMidnight;
    manager().update();
    manager().update();
    EXPECT_EQ(renewals, 1);
    // The update happened exactly at midnight, so the moment recorded and the start of the day are
    // the same here.
    EXPECT_EQ(manager().m_dailyRenewals.last, kNextMidnight);
}

TEST_F(QuestManagerTest, WithoutServerTimeDailyQuestsWaitAndCannotBeClaimed) {
    clock_.now.reset();
    // Without a server time the new game makes no daily quests and records no renewal, so the
    // first update with a known time can renew at once.
    newGame();
    EXPECT_TRUE(manager().m_dailyRenewals.empty());
    EXPECT_TRUE(manager().getActiveQuestIdsByTag(2).empty());
    clock_.now = kDay + 5;
    manager().update();
    EXPECT_EQ(renewals, 1);
    completeAll();
    // 1970 and the year 3000 are no times a server can honestly give.
    using Time = std::optional<std::int64_t>;
    // "daily_one" is active and complete by now, so the unknown time alone makes the claims fail.
    for (const Time untrusted : {Time(), Time(3600), Time(32503680000)}) {
        clock_.now = untrusted;
        EXPECT_FALSE(claim("daily_one"));
        EXPECT_FALSE(manager().isServerTimeKnown());
        EXPECT_EQ(manager().getSecondsUntilDailyRefresh(), -1);
    }
    // The refused claims paid nothing, and the check comes before "a" is claimed for its 10.
    EXPECT_EQ(state_->getCurrency(CurrencyKind::SOFT).amount, 0);
    EXPECT_TRUE(claim("a")) << "story quests do not need the server";
}

TEST_F(QuestManagerTest, TheStoryBattleQuestIsOfferedOnlyWhileAStoryLocationIsIncomplete) {
    EXPECT_NE(manager().findQuest("daily_battles"), nullptr);
    // "ss_flamy" holds the only main missions of the test data; the other
    // story systems have none and count as complete.
    for (const char* mission : {"flamy_1", "flamy_2"}) state_->m_completeMissions.insert(grelt::Id(mission));
    // The check below means something only if the state really sees no open story location.
    ASSERT_FALSE(state_->hasIncompleteStoryLocation());
    // Rebuilds the daily quests directly, without waiting for a new date; the other daily quest
    // has to stay on offer.
    manager().refreshDailyQuests();
    EXPECT_EQ(manager().findQuest("daily_battles"), nullptr);
    EXPECT_NE(manager().findQuest("daily_one"), nullptr);
}

TEST_F(QuestManagerTest, EachRewardTypeIsGrantedAsItSays) {
    // All four quests stand in the sequence without successors, so they are active together.
    // "nothing" has no reward and "odd" has a reward type that is neither currency (0) nor item
    // (1).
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
    // A new game may already own such boxes, so the test compares with the number before.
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
        // Cleared first, so that the type left by the claim before cannot be mistaken for this
        // one's.
        reward = QuestReward();
        // A quest without a usable reward can still be claimed, and it grants neither money nor an
        // item.
        ASSERT_TRUE(manager().claimQuest(id, reward)) << id;
        EXPECT_NE(reward.type, QuestRewardType::CURRENCY);
        EXPECT_NE(reward.type, QuestRewardType::ITEM);
    }
    EXPECT_EQ(state_->getCurrency(CurrencyKind::SOFT).amount, 500);
    EXPECT_EQ(state_->m_playerInventory->m_otherItems.getItemCount(grelt::Id("loot_box_1")), boxesBefore + 1);
    // All four claims are announced, including the two that granted nothing.
    EXPECT_EQ(claims, 4);
}

TEST_F(QuestManagerTest, TheFactoryReadsKindsParametersAndRewards) {
    // The script helper leaves the reward key out when it is null, so the factory meets a table
    // without that key and not one with a null value.
    run(R"(
function quest(type, data, reward) {
    local table = { id = "x", type = type, data = data };
    if (reward != null) table.reward <- reward;
    return table;
}
)");
    // Stores the table in a script global and reads it back, so the factory gets a real script
    // value.
    const auto make = [&](const char* script) {
        run(std::string("g_made <- ") + script + ";");
        return QuestManager::createQuest(scriptGlobal("g_made"));
    };
    // The quest lives only to the end of the statement. The pointer is compared with null and not
    // used afterwards.
    EXPECT_NE(dynamic_cast<Quest_PlayerReachLevel*>(make("quest(16, { level = 4 }, null)").get()), nullptr);
    // A fractional type is cut, not rounded: 13.9 is read as 13.
    EXPECT_NE(dynamic_cast<Quest_CompleteFreeHunt*>(make("quest(13.9, { count = 2 }, null)").get()), nullptr);
    // A table without a type gives the kill quest.
    EXPECT_NE(dynamic_cast<Quest_KillEnemy*>(make("{ id = \"x\", data = {} }").get()), nullptr);
    // Types beyond either end of the range, and values that are no table, give no quest at all
    // instead of falling back to some kind.
    EXPECT_EQ(make("quest(21, {}, null)"), nullptr);
    EXPECT_EQ(make("quest(-1, {}, null)"), nullptr);
    EXPECT_EQ(make("\"not a table\""), nullptr);

    const auto plain = make("quest(12, {}, null)");
    EXPECT_EQ(plain->type, QuestType::QUEST_COMPLETE_STORY_MISSIONS);
    EXPECT_EQ(plain->id, "x");
    EXPECT_EQ(plain->getTarget(), 0) << "a quest table without a target";
    // 2 is the type of a quest without a reward; its currency and item stay at their defaults.
    EXPECT_EQ(static_cast<int>(plain->reward.type), 2);
    EXPECT_EQ(plain->reward.currency.amount, 0);
    EXPECT_EQ(plain->reward.currency.kind, static_cast<CurrencyKind>(1));
    EXPECT_TRUE(plain->reward.item.empty());

    EXPECT_EQ(make("quest(2, {}, { type = 1, data = \"goods_ore_iron\" })")->reward.item, grelt::Id("goods_ore_iron"));
    const auto money = make("quest(2, {}, { type = 0, data = zorva.MakeCurrency(500, CurrencyKind.SOFT) })");
    EXPECT_EQ(money->reward.currency.amount, 500);
    EXPECT_EQ(money->reward.currency.kind, CurrencyKind::SOFT);
    // Currency has to be the script's own currency object; a plain number is read as an amount of
    // 0.
    EXPECT_EQ(make("quest(2, {}, { type = 0, data = 500 })")->reward.currency.amount, 0);

    const auto missions = make("quest(1, { missions = [\"m1\", \"m2\", \"m1\"] }, null)");
    // The mission list becomes a set, so "m1" counts once.
    EXPECT_EQ(missions->getTarget(), 2);
}

TEST_F(QuestManagerTest, ASavedManagerComesBackWithItsQuestsAndDayStart) {
    completeAll();
    // Opens "b" and "c", so the save holds active, pending and completed quests at once.
    ASSERT_TRUE(claim("a"));
    const Json::Value saved = manager().toJson();
    EXPECT_EQ(saved["m_saveVersion"].asInt(), 1);

    QuestManager restored(false);
    restored.fromJson(saved);
    EXPECT_EQ(sortedIds(restored.m_activeQuests), (Ids{"b", "c", "daily_battles", "daily_one"}));
    EXPECT_EQ(sortedIds(restored.m_pendingQuests), Ids{"d"});
    EXPECT_EQ(restored.m_completedQuests, (std::unordered_set<std::string>{"a"}));
    EXPECT_EQ(restored.m_dailyRenewals.last, kDay + 3600);
    // The event came before the save and the restored quest heard none, so its completion can only
    // have been read.
    EXPECT_TRUE(restored.findQuest("b")->isComplete()) << "progress comes from the saved data";
    EXPECT_EQ(restored.findQuest("daily_one")->tag, 2);

    clock_.now.reset();
    // With no server time there is no renewal to save, and the key is left out instead of being
    // written with a placeholder.
    QuestManager fresh(false);
    EXPECT_FALSE(fresh.toJson().isMember("m_dailyQuestsTimepoint"));
}

TEST_F(QuestManagerTest, AnOldSaveLosesItsDayStartAndLearnsNewStoryQuests) {
    Json::Value saved = manager().toJson();
    // A save without a version counts as old: its renewal time is ignored although the key is
    // still there.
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
    // Changed before the load, which compares the save with the script: "c", "d" and "root" are
    // unknown to the save and have to be added.
    run(R"(g_questsSeq <- { a = ["b", "c"], b = ["d"], root = [] };)");

    QuestManager restored(false);
    restored.fromJson(saved);
    EXPECT_TRUE(restored.m_dailyRenewals.empty());
    // "c" opens at once because "a" is among the completed quests. "d" waits below, as "b" is
    // still unclaimed.
    EXPECT_EQ(sortedIds(restored.m_activeQuests), (Ids{"c", "root"})) << "successor of a claimed quest, and a root";
    EXPECT_EQ(sortedIds(restored.m_pendingQuests), (Ids{"b", "d"}));
    // With no renewal on record, the first update renews and brings the daily quests that the
    // emptied list lacked.
    restored.update();
    EXPECT_EQ(restored.m_dailyRenewals.last, kDay + 3600);
    EXPECT_NE(restored.findQuest("daily_one"), nullptr);
}

// An edited save may hold any number: one far in the past renews today's
// quests, one far ahead counts today as renewed; neither overflows the
// date arithmetic, and the next date renews.
TEST_F(QuestManagerTest, SavedRenewalsAtTheEndsOfTheRangeNeverOverflowTheDateArithmetic) {
    // The smallest and the largest 64-bit number. Subtracting a day from the first, or adding one
    // to the second, would overflow.
    for (const auto& [number, renewsToday] :
         {std::pair{"-9223372036854775808", true}, std::pair{"9223372036854775807", false}}) {
        SCOPED_TRACE(number);
        Json::Value saved = manager().toJson();
        // Parsed from text, so the exact integer reaches the save without passing through a
        // double.
        saved["m_dailyQuestsTimepoint"] = grelt::JsonUtils::fromString(number);
        QuestManager restored(false);
        restored.fromJson(saved);
        // Asked before any update, while the extreme number is still the last one loaded; the wait
        // must stay within one day.
        const std::int64_t wait = restored.getSecondsUntilDailyRefresh();
        EXPECT_GE(wait, 0);
        EXPECT_LE(wait, 86400);
        const int before = renewals;
        ::testing::internal::CaptureStderr();
        restored.update();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(renewals - before, renewsToday ? 1 : 0);
        // In both cases the record ends up at the present time: by a renewal for the small number,
        // and by counting today as renewed for the large one.
        EXPECT_EQ(restored.m_dailyRenewals.last, kDay + 3600);
        clock_.now = kDay + 86400;
        restored.update();
        EXPECT_EQ(renewals - before, renewsToday ? 2 : 1);
        // Back to the first date for the next number.
        clock_.now = kDay + 3600;
    }
}

TEST_F(QuestManagerTest, BadSavedQuestsAreDroppedAndTheRestIsKept) {
    Json::Value saved = manager().toJson();
    Json::Value active(Json::arrayValue);
    // Takes JSON values rather than strings and numbers, so an entry can carry a key of the wrong
    // kind.
    const auto entry = [](const Json::Value& id, const Json::Value& tag, const Json::Value& data) {
        Json::Value quest(Json::objectValue);
        quest["__id"] = id;
        quest["__tag"] = tag;
        quest["__data"] = data;
        return quest;
    };
    Json::Value done(Json::objectValue);
    done["completed"] = true;
    // Only this entry is sound. After it come an id the script does not know, data that is no
    // object, a number as id, and an entry that is no object at all.
    active.append(entry("a", 1, done));
    active.append(entry("gone_quest", 1, done));
    active.append(entry("c", 1, Json::Value("not an object")));
    active.append(entry(7, 1, done));
    active.append(Json::Value(3));
    saved["m_activeQuests"] = active;
    saved["m_pendingQuests"] = Json::Value("not an array");
    // Type 99 is no known kind, so "b" cannot be made even though the sequence names it.
    run(R"(g_questOverrides <- { b = { id = "b", type = 99, data = {} } };)");

    QuestManager restored(false);
    ASSERT_NO_THROW(restored.fromJson(saved));
    EXPECT_EQ(sortedIds(restored.m_activeQuests), (Ids{"a"}));
    EXPECT_TRUE(restored.findQuest("a")->isComplete());
    // "c" was dropped from the active list and is made again from the script, pending because "a"
    // is not claimed.
    EXPECT_EQ(sortedIds(restored.m_pendingQuests), (Ids{"c", "d"})) << "remade from the script, \"b\" has no kind";
    EXPECT_EQ(restored.m_dailyRenewals.last, kDay + 3600);
    // A damaged part is dropped, but a document that is no object at all is refused with an
    // exception.
    EXPECT_THROW(restored.fromJson(Json::Value(5)), JsonFormatError);
}

// A saved count or flag of a quest that is of the wrong kind or out of its
// range is told in one line naming the quest, the key and the value as
// saved, and replaced at once: the quest never reads it as 0 unsaid, nor
// writes that over it at its next count.
TEST_F(QuestManagerTest, ASavedCountOrFlagThatIsNoneIsToldAndReplaced) {
    // Type 13 counts free hunts up to `count`, so the target here is 5.
    run(R"(g_questOverrides <- {
        hunts = { id = "hunts", type = 13, data = { count = 5 }, reward = { type = 0, data = zorva.MakeCurrency(10, CurrencyKind.SOFT) } }
    };)");
    struct Case {
        const char* key;
        Json::Value saved;
        // The value the quest must hold after loading; it may differ from the saved one.
        Json::Value kept;
        std::string line;  // empty: none
    };
    // Values are brought into the range of a 32-bit count: 1.8e19 becomes 2147483647, -5 becomes 0
    // and 2.5 is cut to 2. The last row is valid and must print nothing.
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
        // Tag 0 is neither story (1) nor daily (2).
        quest["__tag"] = 0;
        quest["__data"][c.key] = c.saved;
        saved["m_activeQuests"].append(quest);
        QuestManager restored(false);
        ::testing::internal::CaptureStderr();
        restored.fromJson(saved);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        ASSERT_NE(restored.findQuest("hunts"), nullptr);
        // The data itself is corrected, so the next save carries the kept value and the message
        // does not come back.
        EXPECT_EQ(restored.findQuest("hunts")->data[c.key], c.kept);
        // Progress is not capped at the target: the largest count is answered as it stands
        // although the target is 5.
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
        // JSON would turn 3 into true without complaint, which would complete the quest; it has to
        // be replaced by false instead.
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
    // The key is written even when the record is null, so its presence says nothing about its
    // content.
    EXPECT_TRUE(document["m_narrativeState"].isNull());

    GameState loaded;
    // Read into a separate game state, so nothing seen below can come from the one that was saved.
    ASSERT_TRUE(loaded.fromJson(document));
    EXPECT_EQ(loaded.m_questManager->m_completedQuests, (std::unordered_set<std::string>{"a"}));
    EXPECT_NE(loaded.m_questManager->findQuest("b"), nullptr);

    // A broken record is read as new; the others stay.
    Json::Value broken = document;
    broken["m_stats"] = Json::Value("not an object");
    ::testing::internal::CaptureStderr();
    // One broken record does not fail the load; it is named on stderr, and the quest manager is
    // still read from the same document.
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
    // Set before the manager is made, because its constructor makes daily quests only when the
    // server's time is known.
    clock.now = kSomeUtcMidnight;
    QuestManager quests(true);
    // Pending quests count too, since those with an unclaimed predecessor are made at the start as
    // well.
    std::size_t made = quests.m_activeQuests.size() + quests.m_pendingQuests.size();
    std::size_t named = 0;
    // Counts the keys of the sequence. Quests that appear only in a successor list are missed,
    // which is why two are added below.
    scriptGlobal("g_questsSeq").forEach([&](const ScriptValue&, const ScriptValue&) { ++named; });
    scriptGlobal("g_dailyQuests").forEach([&](const ScriptValue&, const ScriptValue&) { ++named; });
    // Every story location is incomplete in a new game, so "daily_battles" is offered.
    EXPECT_EQ(made, named + 2) << "the story sequence names two quests only as successors";
    for (const auto& [id, quest] : quests.m_activeQuests) {
        // A target of 0 would mean a quest with nothing to do, and type 2 one without a reward.
        // Only the active quests are checked here.
        EXPECT_GT(quest->getTarget(), 0) << id;
        EXPECT_NE(static_cast<int>(quest->reward.type), 2) << id;
    }
}

} // namespace
} // namespace zorva::testing
