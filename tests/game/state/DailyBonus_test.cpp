#include "game/state/DailyBonus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/JsonUtils.h"
#include "engine/core/Random.h"
#include "game/state/GameState.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/SaveGameCodec.h"
#include "game/state/ScriptData.h"
#include "ProgressFixture.h"
#include "StateFixture.h"

namespace zorva::testing {
namespace {

// The local days of the process's time zone, which each test sets (three
// hours east of UTC unless it says otherwise).
class DailyBonusTest : public ::testing::Test {
protected:
    static void setZone(const char* zone) { ScopedZone::setZone(zone); }

    // Seconds of a local time on the fixture's day, in its first zone.
    static std::int64_t local(int hour, int minute, int second = 0) {
        return kSomeUtcMidnight - 3 * 3600 + hour * 3600 + minute * 60 + second;
    }

    ScopedZone zone_{"<+03>-3"};
    GameServices services_;
    ScopedGameServices installed_{services_};
    TestProgressServices clock_{services_, std::nullopt};
};

TEST_F(DailyBonusTest, WithoutServerTimeNothingIsClaimableAndNothingChanges) {
    DailyBonus bonus;
    bonus.m_claims.last = 42;
    const DailyBonusResult result = bonus.claim();
    EXPECT_EQ(result.status, DailyBonusResult::NO_SERVER_TIME);
    EXPECT_TRUE(result.item.empty());
    EXPECT_FALSE(bonus.isAvailable());
    EXPECT_EQ(bonus.m_claims.last, 42);
}

TEST_F(DailyBonusTest, AClaimOpensAgainAtTheNextLocalMidnight) {
    const std::int64_t midnight = local(24, 0);
    for (const std::int64_t claimedAt : {local(23, 59, 59), local(0, 0)}) {
        SCOPED_TRACE(claimedAt);
        DailyBonus bonus;
        clock_.now = claimedAt;
        EXPECT_TRUE(bonus.isAvailable());
        const DailyBonusResult granted = bonus.claim();
        EXPECT_EQ(granted.status, DailyBonusResult::GRANTED);
        EXPECT_EQ(granted.item, grelt::Id("loot_box_1"));
        EXPECT_EQ(bonus.m_claims.last, claimedAt) << "the claim's own instant, never one ahead of it";
        EXPECT_FALSE(bonus.isAvailable());

        clock_.now = midnight - 1;
        const DailyBonusResult waiting = bonus.claim();
        EXPECT_EQ(waiting.status, DailyBonusResult::NOT_YET);
        EXPECT_EQ(waiting.secondsLeft, 1);
        EXPECT_EQ(waiting.itemCount, 0);

        clock_.now = midnight;
        EXPECT_TRUE(bonus.isAvailable()) << "the first second of a date";
        EXPECT_EQ(bonus.claim().status, DailyBonusResult::GRANTED);
    }
}

// Claims in the order of a player's sessions, each in the time zone of its
// device and at the server time it was given, each reading the record as
// the session before saved it. Never two gifts on one date of the zone in
// force; a date with no claim gets its gift, except that a claim ahead of
// the server's time counts the server's today as claimed, once (marked).
TEST_F(DailyBonusTest, EachDateOfTheZoneInForceGetsOneGift) {
    constexpr auto G = DailyBonusResult::GRANTED;
    constexpr auto W = DailyBonusResult::NOT_YET;
    struct Claim {
        const char* zone;
        std::int64_t at;
        std::int32_t status;
        bool ahead = false; // refused only because a claim is ahead of the server's time
    };
    struct Case {
        const char* name;
        std::vector<Claim> claims;
    };
    const Case cases[] = {
        {"three days in UTC, then Tokyo at 13:00Z of each and of the fourth",
         {{kUtc, march(5, 12), G}, {kUtc, march(6, 12), G}, {kUtc, march(7, 12), G}, {kTokyo, march(5, 13), W, true},
          {kTokyo, march(6, 13), W}, {kTokyo, march(7, 13), W}, {kTokyo, march(8, 13), G}}},
        {"three days in UTC, then Adak",
         {{kUtc, march(5, 12), G}, {kUtc, march(6, 12), G}, {kUtc, march(7, 12), G}, {kAdak, march(7, 13), W},
          {kAdak, march(8, 9, 59, 59), W}, {kAdak, march(8, 10), G}, {kUtc, march(8, 11), W}}},
        {"UTC, then Kiritimati on the same date",
         {{kUtc, march(5, 9), G}, {kKiritimati, march(5, 9, 30), W}, {kKiritimati, march(5, 10), G},
          {kUtc, march(5, 10, 0, 30), W}}},
        {"Kiritimati, then UTC half an hour later",
         {{kKiritimati, march(5, 9, 30), G}, {kUtc, march(5, 10, 0, 30), W}, {kUtc, march(5, 23, 59, 59), W},
          {kUtc, march(6, 0), G}, {kUtc, march(6, 0, 0, 1), W}}},
        {"45 minutes off the hour",
         {{kKathmandu, march(5, 18), G}, {kKathmandu, march(5, 18, 14, 59), W}, {kKathmandu, march(5, 18, 15), G},
          {kUtc, march(5, 19), W}, {kUtc, march(6, 0), G}}},
        {"across the date line, west",
         {{kKiritimati, march(5, 20), G}, {kAdak, march(6, 2), W}, {kAdak, march(6, 10), G},
          {kKiritimati, march(6, 11), W}}},
        {"across the date line, east",
         {{kAdak, march(5, 20), G}, {kKiritimati, march(5, 21), W}, {kKiritimati, march(6, 10), G}}},
        {"the clock set back by hours",
         {{kUtc, march(5, 12), G}, {kUtc, march(5, 6), W, true}, {kUtc, march(5, 18), W}, {kUtc, march(6, 6), G},
          {kUtc, march(5, 23), W, true}, {kUtc, march(6, 7), W}, {kUtc, march(7, 0, 30), G}}},
        {"the clock set back by days, and forward again",
         {{kUtc, march(5, 12), G}, {kUtc, march(6, 12), G}, {kUtc, march(7, 12), G}, {kUtc, march(6, 13), W, true},
          {kUtc, march(5, 13), W, true}, {kUtc, march(4, 13), W, true}, {kUtc, march(5, 14), W}, {kUtc, march(6, 14), W},
          {kUtc, march(7, 14), W}, {kUtc, march(8, 1), G}, {kUtc, march(8, 2), W}}},
        {"the clock set back across zones",
         {{kTokyo, march(6, 1), G}, {kAdak, march(5, 20), W, true}, {kTokyo, march(6, 14), W},
          {kTokyo, march(6, 15), G}}},
        {"one answer of 2099, then honest",
         {{kUtc, march(5, 10), G}, {kUtc, k2099, G}, {kUtc, march(5, 11), W, true}, {kUtc, march(6, 10), G},
          {kUtc, k2099 + 60, W}, {kUtc, march(6, 11), W}, {kUtc, march(7, 10), G}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value saved(Json::objectValue);
        std::vector<std::int64_t> granted;
        for (const Claim& claim : c.claims) {
            SCOPED_TRACE(std::string(claim.zone) + " at " + std::to_string(claim.at));
            setZone(claim.zone);
            TestProgressServices session(services_, std::nullopt);
            session.now = claim.at;
            DailyBonus bonus;
            bonus.fromJson(saved);
            ::testing::internal::CaptureStderr();
            EXPECT_EQ(bonus.isAvailable(), claim.status == G);
            const DailyBonusResult result = bonus.claim();
            const std::string told = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(result.status, claim.status);
            EXPECT_EQ(result.itemCount > 0, claim.status == G);
            EXPECT_EQ(told.find("ahead of the server's time") != std::string::npos, claim.ahead) << told;
            // The property itself: no earlier gift fell on this date in
            // this zone.
            if (result.status == G) {
                const std::int64_t today = *session.localDayStart(claim.at, 0, 0, 0);
                for (const std::int64_t at : granted) {
                    EXPECT_NE(*session.localDayStart(at, 0, 0, 0), today) << "a second gift on one date";
                }
                granted.push_back(claim.at);
            }
            saved = bonus.toJson();
        }
    }
}

// A record kept by an older version, which saved the start of the day of a
// claim (00:00:01 local time), read under another zone: its date is the
// date the value falls on. A claimed day that is no day start (a record of
// another making) names the date it falls on all the same.
TEST_F(DailyBonusTest, RecordsOfDayStartsAndOfOtherTimesNameTheirDates) {
    setZone(kTokyo);
    struct Case {
        const char* name;
        std::string record;
        std::int64_t at;
        std::int32_t status;
    };
    const std::string dayStartInUtc = std::to_string(march(6, 0, 0, 1));
    const Case cases[] = {
        {"a UTC day start, on its date in Tokyo", "{\"m_timepoint\": " + dayStartInUtc + "}", march(6, 13),
         DailyBonusResult::NOT_YET},
        {"a UTC day start, on the next date in Tokyo", "{\"m_timepoint\": " + dayStartInUtc + "}", march(6, 15),
         DailyBonusResult::GRANTED},
        {"a claimed day at 15:27", "{\"m_timepoint\": " + std::to_string(march(4, 2)) + ", \"m_claimedDays\": [" +
                                       std::to_string(march(6, 6, 27)) + "]}",
         march(6, 10), DailyBonusResult::NOT_YET},
        {"the date after it", "{\"m_timepoint\": " + std::to_string(march(4, 2)) + ", \"m_claimedDays\": [" +
                                  std::to_string(march(6, 6, 27)) + "]}",
         march(7, 10), DailyBonusResult::GRANTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock_.now = c.at;
        DailyBonus bonus;
        bonus.fromJson(grelt::JsonUtils::fromString(c.record));
        EXPECT_EQ(bonus.claim().status, c.status);
    }
}

// Past the claims remembered one by one, the oldest are forgotten into a
// floor up to which every date counts as claimed: of seventy days claimed,
// a clock set back day by day over those remembered finds each claimed,
// and so does one that comes forward again over them, in a record that
// stays small.
TEST_F(DailyBonusTest, DaysForgottenFromTheListStayClaimed) {
    constexpr int kDays = 70;
    DailyBonus bonus;
    for (int n = 0; n < kDays; ++n) {
        clock_.now = local(24 * n + 10, 0);
        ASSERT_EQ(bonus.claim().status, DailyBonusResult::GRANTED) << n;
    }
    ASSERT_EQ(bonus.m_claims.earlier.size(), ClaimedDates::kRemembered);
    // The last claim is kept apart from the list.
    EXPECT_EQ(bonus.m_claims.through, local(24 * (kDays - 2 - static_cast<int>(ClaimedDates::kRemembered)) + 10, 0));
    EXPECT_LT(compactText(bonus.toJson()).size(), 1000u);
    for (int n = kDays - 1; n >= kDays - 1 - static_cast<int>(ClaimedDates::kRemembered); --n) {
        DailyBonus reread;
        reread.fromJson(bonus.toJson());
        clock_.now = local(24 * n + 20, 0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(reread.claim().status, DailyBonusResult::NOT_YET) << n;
        ::testing::internal::GetCapturedStderr();
        bonus = reread;
    }
    for (int n = kDays - 1 - static_cast<int>(ClaimedDates::kRemembered); n < kDays; ++n) {
        clock_.now = local(24 * n + 20, 0);
        EXPECT_EQ(bonus.claim().status, DailyBonusResult::NOT_YET) << n;
    }
    clock_.now = local(24 * kDays, 0);
    EXPECT_EQ(bonus.claim().status, DailyBonusResult::GRANTED);
}

// Sixty-six claims while the server said 2099 leave the floor in 2099: back
// in 2027 it stands no later than the server's today, which counts as
// claimed once; each next date gets its gift.
TEST_F(DailyBonusTest, AFloorFromTheFutureLocksOnlyToday) {
    setZone(kUtc);
    DailyBonus bonus;
    for (int n = 0; n < 66; ++n) {
        clock_.now = k2099 - std::int64_t{86400} * (66 - n);
        ASSERT_EQ(bonus.claim().status, DailyBonusResult::GRANTED) << n;
    }
    ASSERT_TRUE(bonus.m_claims.through.has_value());
    ASSERT_GT(*bonus.m_claims.through, march(5, 12));
    const std::int32_t expected[] = {DailyBonusResult::NOT_YET, DailyBonusResult::GRANTED, DailyBonusResult::GRANTED,
                                      DailyBonusResult::GRANTED};
    for (int day = 0; day < 4; ++day) {
        DailyBonus reread;
        reread.fromJson(bonus.toJson());
        clock_.now = march(5 + day, 12);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(reread.claim().status, expected[day]) << day;
        ::testing::internal::GetCapturedStderr();
        EXPECT_LE(reread.m_claims.through.value_or(0), march(5 + day, 12)) << "the floor never stands past today";
        bonus = reread;
    }
}

// With claims ahead of it on three dates, a server time set back counts
// today as claimed, and the wait runs to the first date none of them falls
// on.
TEST_F(DailyBonusTest, TheWaitRunsPastEveryDateClaimedAhead) {
    setZone(kUtc);
    DailyBonus bonus;
    for (const int day : {5, 6, 7}) {
        clock_.now = march(day, 12);
        ASSERT_EQ(bonus.claim().status, DailyBonusResult::GRANTED);
    }
    clock_.now = march(5, 6);
    ::testing::internal::CaptureStderr();
    const DailyBonusResult held = bonus.claim();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(held.status, DailyBonusResult::NOT_YET);
    EXPECT_EQ(held.secondsLeft, march(8, 0) - march(5, 6));
}

// Records as saved: an older version's day claimed ahead is a claimed day;
// a list out of order, with entries that name no time of a claim, keeps the
// times it names, in one line; dates up to a floor are claimed, and a floor
// that is no time closes the gift for today. Each record is looked at on
// day 1 and day 2 (day 0's claim the last), then on day 5.
TEST_F(DailyBonusTest, SavedClaimsAreReadAsClaims) {
    const auto start = [](int n) { return Json::Int64(local(24 * n, 0, 1)); };
    struct Case {
        const char* name;
        std::string record;
        const char* day1;
        const char* day2;
        const char* day5;
        const char* told;
    };
    const std::string last = "\"m_timepoint\": " + std::to_string(start(0));
    const Case cases[] = {
        {"an older version's claim ahead", "{" + last + ", \"m_claimedAhead\": " + std::to_string(start(1)) + "}",
         "claimed", "open", "open", ""},
        {"days out of order, and no days", "{" + last + ", \"m_claimedDays\": [" + std::to_string(start(5)) +
                                               ", \"x\", 1e300, 12, " + std::to_string(start(1)) + "]}",
         "claimed", "open", "claimed", "m_dailyBonus.m_claimedDays: 3 entries that are no times of a claim are left out"},
        {"claimed through day 1", "{" + last + ", \"m_claimedThrough\": " + std::to_string(start(1)) + "}", "claimed",
         "open", "open", ""},
        {"claimed through no day", "{" + last + ", \"m_claimedThrough\": \"yesterday\"}", "claimed", "open", "open",
         "m_dailyBonus.m_claimedThrough \"yesterday\" is not a time of the years a claim is made in; today counts as "
         "claimed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestProgressServices session(services_, std::nullopt);
        DailyBonus bonus;
        ::testing::internal::CaptureStderr();
        bonus.fromJson(grelt::JsonUtils::fromString(c.record));
        const std::string said = ::testing::internal::GetCapturedStderr();
        const auto look = [&](int n) {
            session.now = local(24 * n + 12, 0);
            ::testing::internal::CaptureStderr();
            const bool open = bonus.isAvailable();
            EXPECT_EQ(bonus.claim().status, open ? DailyBonusResult::GRANTED : DailyBonusResult::NOT_YET);
            ::testing::internal::GetCapturedStderr();
            return std::string(open ? "open" : "claimed");
        };
        EXPECT_EQ(look(1), c.day1);
        EXPECT_EQ(look(2), c.day2);
        EXPECT_EQ(look(5), c.day5);
        EXPECT_NE(said.find(c.told), std::string::npos) << said;
        if (std::string(c.told).empty()) EXPECT_EQ(said, "");
    }
}

// Central Europe's 2026-10-25 lasts 25 hours: at 03:00 summer time the
// clocks go back to 02:00. A day of seconds after its start it is 23:00 of
// the same date, and the gift stays claimed until midnight.
TEST_F(DailyBonusTest, OnTheDayTheClocksGoBackTheGiftIsGivenOnce) {
    setZone("CET-1CEST,M3.5.0,M10.5.0/3");
    constexpr std::int64_t kMidnight = 1792879200; // 2026-10-25 00:00:00 CEST
    constexpr std::int64_t kNextMidnight = kMidnight + 25 * 3600;
    DailyBonus bonus;
    clock_.now = kMidnight + 12 * 3600;
    ASSERT_EQ(bonus.claim().status, DailyBonusResult::GRANTED);

    // Claims in the date's last hour: 23:00 to 23:59:59 local time.
    for (const std::int64_t now : {kMidnight + 86400, kMidnight + 87000, kMidnight + 89000, kNextMidnight - 1}) {
        clock_.now = now;
        EXPECT_FALSE(bonus.isAvailable()) << now;
        const DailyBonusResult result = bonus.claim();
        EXPECT_EQ(result.status, DailyBonusResult::NOT_YET) << now;
        EXPECT_EQ(result.secondsLeft, kNextMidnight - now) << now;
    }
    clock_.now = kNextMidnight;
    EXPECT_TRUE(bonus.isAvailable());
    EXPECT_EQ(bonus.claim().status, DailyBonusResult::GRANTED);
}

// An edited save may hold any number; the arithmetic never overflows, a
// claim far in the past lets the gift be claimed, and one past the years a
// server time can be in counts as today's claim. The line about a claim
// ahead, and the one about a server time the game does not trust, are each
// said once in a run, however often the gift is looked at.
TEST_F(DailyBonusTest, SavedTimesAtTheEndsOfTheRangeAreClampedAndToldOnce) {
    clock_.now = local(12, 0);
    DailyBonus past;
    past.fromJson(grelt::JsonUtils::fromString(R"({"m_timepoint": -9223372036854775808})"));
    EXPECT_TRUE(past.isAvailable());
    EXPECT_EQ(past.claim().status, DailyBonusResult::GRANTED);

    for (const char* future : {R"({"m_timepoint": 9223372036854775807})", R"({"m_timepoint": 18446744073709551615})",
                               R"({"m_timepoint": 1e300})"}) {
        SCOPED_TRACE(future);
        TestProgressServices session(services_, std::nullopt);
        session.now = local(12, 0);
        DailyBonus bonus;
        bonus.fromJson(grelt::JsonUtils::fromString(future));
        ::testing::internal::CaptureStderr();
        for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(bonus.isAvailable()) << "today counts as claimed";
        const DailyBonusResult held = bonus.claim();
        session.now = k2099 + std::int64_t{86400} * 365;
        for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(bonus.claim().status, DailyBonusResult::NO_SERVER_TIME);
        session.now = local(12, 0);
        EXPECT_EQ(bonus.claim().status, DailyBonusResult::NOT_YET);
        const std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(told, "zorva: daily gift: a claim at 1099511627776 is ahead of the server's time " +
                            std::to_string(local(12, 0)) + "; today counts as claimed\n"
                            "zorva: daily gift: the server's time " + std::to_string(k2099 + std::int64_t{86400} * 365) +
                            " is before 2020 or past 2100; no gift is given\n");
        EXPECT_TRUE(bonus.m_claims.earlier.empty()) << "a time past 2100 was no day the gift was given";
        EXPECT_EQ(held.status, DailyBonusResult::NOT_YET);
        EXPECT_EQ(held.secondsLeft, local(24, 0) - local(12, 0));
        session.now = local(24, 0);
        EXPECT_EQ(bonus.claim().status, DailyBonusResult::GRANTED);
    }
}

// A session whose server said 9999-12-31 gets no gift and changes nothing;
// the honest sessions of the date find its gift given once.
TEST_F(DailyBonusTest, AServerThatSaysTheFarFutureGivesNothingAndChangesNothing) {
    constexpr std::int64_t kLastDayOf9999 = 253402214400; // 9999-12-31 00:00:00 UTC
    DailyBonus bonus;
    clock_.now = local(9, 0);
    ASSERT_EQ(bonus.claim().status, DailyBonusResult::GRANTED);
    const Json::Value claimed = bonus.toJson();
    clock_.now = kLastDayOf9999 + 3600;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(bonus.isAvailable());
    EXPECT_EQ(bonus.claim().status, DailyBonusResult::NO_SERVER_TIME);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(bonus.toJson(), claimed);

    for (const std::int64_t now : {local(15, 0), local(16, 0), local(23, 59, 59)}) {
        clock_.now = now;
        EXPECT_FALSE(bonus.isAvailable()) << now;
        const DailyBonusResult result = bonus.claim();
        EXPECT_EQ(result.status, DailyBonusResult::NOT_YET) << now;
        EXPECT_EQ(result.secondsLeft, local(24, 0) - now) << now;
        EXPECT_EQ(bonus.toJson(), claimed) << now;
    }
    clock_.now = local(24, 0);
    EXPECT_EQ(bonus.claim().status, DailyBonusResult::GRANTED);
}

TEST_F(DailyBonusTest, OneDailyGiftInTenIsRichAndEveryGiftIsWithinItsRanges) {
    int rich = 0;
    const int days = 2000;
    for (int day = 0; day < days; ++day) {
        DailyBonus bonus;
        clock_.now = local(24 * day + 10, 0);
        const DailyBonusResult result = bonus.claim();
        ASSERT_EQ(result.status, DailyBonusResult::GRANTED);
        EXPECT_EQ(result.item, grelt::Id("loot_box_1"));
        EXPECT_EQ(result.currency.kind, static_cast<CurrencyKind>(1));
        if (result.currency.amount >= 4000) {
            ++rich;
            EXPECT_LE(result.currency.amount, 5000);
            EXPECT_GE(result.itemCount, 20);
            EXPECT_LE(result.itemCount, 30);
        } else {
            EXPECT_GE(result.currency.amount, 2000);
            EXPECT_LE(result.currency.amount, 3000);
            EXPECT_GE(result.itemCount, 10);
            EXPECT_LE(result.itemCount, 20);
        }
    }
    EXPECT_GT(rich, days / 20);
    EXPECT_LT(rich, days * 3 / 20);
}

// A recorded run (or a script) reseeds the engine's generator to the same
// value at every start: the gifts of a month of such sessions still
// differ from day to day, and a day's gift does not hang on the generator.
TEST_F(DailyBonusTest, GiftsOfDifferentDaysDifferWhateverTheEnginesSeed) {
    std::set<std::pair<std::int64_t, std::int32_t>> gifts;
    DailyBonus bonus;
    const int days = 30;
    for (int day = 0; day < days; ++day) {
        grelt::utils::srand(5489);
        clock_.now = local(24 * day + 10, 0);
        const DailyBonusResult result = bonus.claim();
        ASSERT_EQ(result.status, DailyBonusResult::GRANTED);
        gifts.emplace(result.currency.amount, result.itemCount);
    }
    EXPECT_GT(gifts.size(), static_cast<std::size_t>(days * 9 / 10));

    const auto giftOfTheFirstDay = [&](std::uint32_t seed) {
        grelt::utils::srand(seed);
        DailyBonus fresh;
        clock_.now = local(12, 0);
        const DailyBonusResult result = fresh.claim();
        return std::make_pair(result.currency.amount, result.itemCount);
    };
    EXPECT_EQ(giftOfTheFirstDay(1), giftOfTheFirstDay(2));
}

TEST_F(DailyBonusTest, TheClaimsAreSavedOnlyOnceClaimed) {
    DailyBonus bonus;
    EXPECT_EQ(bonus.toJson(), Json::Value(Json::objectValue));
    bonus.m_claims.last = 1773100801;
    DailyBonus restored;
    restored.fromJson(bonus.toJson());
    EXPECT_EQ(restored.m_claims.last, 1773100801);
    restored.fromJson(Json::Value(Json::objectValue));
    EXPECT_EQ(restored.m_claims.last, 1773100801);
}

class LocationBonusTest : public StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        loadData(R"(
g_bonusAsked <- [];
function GetBonusLocationValue(location) {
    g_bonusAsked.append(location);
    return zorva.MakeCurrency(location == "big_planet" ? 700 : 300, CurrencyKind.SOFT);
}
)");
        newGame();
    }
    std::string asked() {
        run("g_askedText <- \"\"; foreach (a in g_bonusAsked) g_askedText += a + \";\";");
        return scriptGlobal("g_askedText").toText();
    }
};

TEST_F(LocationBonusTest, UnknownKindsAreDroppedAndTheNextOneIsPaid) {
    PlayerProgressState& progress = *state_->m_playerProgressState;
    progress.bonusQueue = {7, 1};
    std::vector<std::string> popups;
    const auto present = [&](const std::string&, const GameCurrency& amount, const std::string& popupId) {
        popups.push_back(popupId + "=" + std::to_string(amount.amount));
    };
    EXPECT_TRUE(showPendingLocationBonus(present));
    EXPECT_EQ(popups, std::vector<std::string>{"_bonus_bigplanet=700"});
    EXPECT_EQ(asked(), "big_planet;");
    EXPECT_EQ(state_->getCurrency(CurrencyKind::SOFT).amount, 700);
    EXPECT_EQ(progress.bonusesGiven, (std::unordered_set<std::int32_t>{1}));
    EXPECT_TRUE(progress.bonusQueue.empty());
    EXPECT_FALSE(showPendingLocationBonus(present));
}

TEST_F(LocationBonusTest, AKindAlreadyGivenIsNeverPaidTwice) {
    PlayerProgressState& progress = *state_->m_playerProgressState;
    progress.bonusesGiven = {3};
    progress.bonusQueue = {3, 3, -1};
    EXPECT_FALSE(showPendingLocationBonus({}));
    EXPECT_TRUE(progress.bonusQueue.empty());
    EXPECT_EQ(asked(), "");
    EXPECT_EQ(state_->getCurrency(CurrencyKind::SOFT).amount, 0);
}

} // namespace
} // namespace zorva::testing
