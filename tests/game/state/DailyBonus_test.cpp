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

// Local days three hours east of UTC, through the process's time zone.
class DailyBonusTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        if (zone != nullptr) savedZone_ = zone;
        hadZone_ = zone != nullptr;
        setenv("TZ", "<+03>-3", 1);
        tzset();
    }
    void TearDown() override {
        if (hadZone_) {
            setenv("TZ", savedZone_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    // Seconds of a local time on the fixture's day.
    static std::int64_t local(int hour, int minute, int second = 0) {
        return kSomeUtcMidnight - 3 * 3600 + hour * 3600 + minute * 60 + second;
    }

    GameServices services_;
    ScopedGameServices installed_{services_};
    TestProgressServices clock_{services_, std::nullopt};
    std::string savedZone_;
    bool hadZone_ = false;
};

TEST_F(DailyBonusTest, WithoutServerTimeNothingIsClaimableAndNothingChanges) {
    DailyBonus bonus;
    bonus.m_timepoint = 42;
    const DailyBonusResult result = bonus.claim();
    EXPECT_EQ(result.status, DailyBonusResult::NO_SERVER_TIME);
    EXPECT_TRUE(result.item.empty());
    EXPECT_FALSE(bonus.isAvailable());
    EXPECT_EQ(bonus.m_timepoint, 42);
}

TEST_F(DailyBonusTest, AClaimOpensAgainAtTwoSecondsPastTheNextLocalMidnight) {
    const std::int64_t nextOpening = local(24, 0, 2);
    for (const std::int64_t claimedAt : {local(23, 59), local(0, 5)}) {
        DailyBonus bonus;
        clock_.now = claimedAt;
        EXPECT_TRUE(bonus.isAvailable());
        const DailyBonusResult granted = bonus.claim();
        EXPECT_EQ(granted.status, DailyBonusResult::GRANTED);
        EXPECT_EQ(granted.item, grelt::Id("loot_box_1"));
        EXPECT_EQ(bonus.m_timepoint, local(0, 0, 1));
        EXPECT_FALSE(bonus.isAvailable());

        clock_.now = nextOpening - 1;
        const DailyBonusResult waiting = bonus.claim();
        EXPECT_EQ(waiting.status, DailyBonusResult::NOT_YET);
        EXPECT_EQ(waiting.secondsLeft, 0) << "exactly a day after the reference time";
        EXPECT_EQ(waiting.itemCount, 0);

        clock_.now = nextOpening;
        EXPECT_TRUE(bonus.isAvailable());
        EXPECT_EQ(bonus.claim().status, DailyBonusResult::GRANTED);
    }
}

TEST_F(DailyBonusTest, SecondsLeftCountDownAndAFutureReferenceHolds) {
    DailyBonus bonus;
    bonus.m_timepoint = local(0, 0, 1);
    clock_.now = local(12, 0, 1);
    EXPECT_EQ(bonus.claim().secondsLeft, 12 * 3600);

    // A claim 100 s ahead of the server: the day before counts as claimed,
    // and the claim's own day stays claimed, so the wait runs to the end of
    // that day.
    clock_.now = local(0, 0, 1) - 100;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(bonus.isAvailable());
    ::testing::internal::GetCapturedStderr();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DailyBonusResult held = bonus.claim();
        EXPECT_EQ(held.status, DailyBonusResult::NOT_YET);
        EXPECT_EQ(held.secondsLeft, 86400 + 100);
        EXPECT_EQ(bonus.m_timepoint, local(-24, 0, 1));
        EXPECT_EQ(bonus.m_claimedDays, std::vector<std::int64_t>{local(0, 0, 1)});
    }
    clock_.now = local(24, 0, 1);
    EXPECT_TRUE(bonus.isAvailable());
}

// Claims in the order of a player's sessions, each at the server time the
// session was given: a day's gift is given once, however the times
// alternate. Hours past 24 are later days of the fixture's day.
TEST_F(DailyBonusTest, AlternatingServerTimesNeverGiveADaysGiftTwice) {
    constexpr std::int64_t k1970 = 3600;
    constexpr std::int64_t kYear3000 = 32503680000;
    constexpr std::int64_t k2099 = 4102358400 + 12 * 3600; // 2099-12-31 12:00 UTC
    constexpr auto G = DailyBonusResult::GRANTED;
    constexpr auto W = DailyBonusResult::NOT_YET;
    constexpr auto N = DailyBonusResult::NO_SERVER_TIME;
    struct Claim {
        std::int64_t at;
        std::int32_t status;
    };
    struct Case {
        const char* name;
        std::optional<std::int64_t> stored;
        std::vector<Claim> claims;
    };
    const Case cases[] = {
        {"a day ahead, then honest",
         std::nullopt,
         {{local(10, 0), G}, {local(24 + 10, 0), G}, {local(11, 0), W}, {local(24 + 11, 0), W}, {local(12, 0), W},
          {local(24 + 12, 0), W}, {local(48, 0, 2), G}}},
        {"a day ahead first",
         std::nullopt,
         {{local(24 + 10, 0), G}, {local(10, 0), W}, {local(24 + 10, 0), W}, {local(23, 0), W}, {local(48, 0, 2), G}}},
        // The future day's gift was given; today counts as claimed and the
        // next honest day opens as usual.
        {"three days ahead, then honest",
         std::nullopt,
         {{local(10, 0), G}, {local(72 + 10, 0), G}, {local(11, 0), W}, {local(72 + 11, 0), W}, {local(24 + 10, 0), G},
          {local(72 + 12, 0), W}, {local(96, 0, 2), G}}},
        // One answer of 2099-12-31 locks the gift no longer than today.
        {"2099-12-31 answered once, then honest",
         std::nullopt,
         {{local(10, 0), G}, {k2099, G}, {local(11, 0), W}, {local(23, 59, 59), W}, {local(24, 0, 2), G}, {k2099 + 60, W},
          {local(24 + 11, 0), W}, {local(48, 0, 2), G}}},
        {"a stored claim of 2099-12-31", k2099, {{local(10, 0), W}, {local(24, 0, 2), G}, {local(24 + 9, 0), W}}},
        {"1970, then honest",
         std::nullopt,
         {{k1970, N}, {local(10, 0), G}, {k1970, N}, {local(11, 0), W}, {k1970, N}, {local(12, 0), W}}},
        {"the year 3000 as the server's time", local(0, 0, 1) - 86400,
         {{kYear3000, N}, {local(10, 0), G}, {kYear3000, N}, {local(11, 0), W}}},
        {"honest across midnight", std::nullopt, {{local(23, 59), G}, {local(23, 59, 59), W}, {local(24, 0, 2), G}}},
        {"a stored claim in the year 3000",
         kYear3000,
         {{local(10, 0), W}, {local(11, 0), W}, {local(23, 59, 59), W}, {local(24, 0, 2), G}, {local(24 + 9, 0), W}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DailyBonus bonus;
        bonus.m_timepoint = c.stored;
        for (const Claim& claim : c.claims) {
            clock_.now = claim.at;
            // The hangar looks at the gift (and so settles a claim ahead of
            // the server's time) before it offers it.
            bonus.isAvailable();
            const Json::Value looked = bonus.toJson();
            const DailyBonusResult result = bonus.claim();
            if (result.status != G) {
                EXPECT_EQ(bonus.toJson(), looked) << "a claim refused changes nothing";
            }
            EXPECT_EQ(result.status, claim.status) << "at " << claim.at;
            EXPECT_EQ(result.itemCount > 0, claim.status == G) << "at " << claim.at;
        }
    }
}

// The server's clock set back day by day over days already claimed, and
// forward again, in sessions that each read the record as saved: every day
// is given once, the days it passes on its way back and forth included; a
// day before the first claim counts as claimed when it comes after them.
// A server wrongly far ahead for a session gives that day once and locks
// nothing: the next honest day opens.
TEST_F(DailyBonusTest, WindingTheClockBackAndForthGivesEachDayOnce) {
    constexpr std::int64_t k2099 = 4102358400 + 12 * 3600; // 2099-12-31 12:00 UTC
    constexpr auto G = DailyBonusResult::GRANTED;
    constexpr auto W = DailyBonusResult::NOT_YET;
    const auto day = [](int n, int hour = 13) { return local(24 * n + hour, 0); };
    struct Claim {
        std::int64_t at;
        std::int32_t status;
    };
    const Claim claims[] = {
        {day(0), G}, {day(1), G}, {day(2), G},                  // three days claimed
        {day(1), W}, {day(0), W}, {day(-1), W},                 // back, one day at a time
        {day(0), W}, {day(1), W}, {day(2), W}, {day(2, 23), W}, // forward again
        {day(3, 1), G}, {day(3), W},                            // the next day, once
        {day(0), W}, {day(2), W}, {day(3), W},                  // back three days, forward again
        {k2099, G}, {day(3), W}, {day(4), G}, {k2099 + 3600, W}, {day(5), G}, // a server far ahead, once
        {day(-3), W}, {day(1), W}, {day(4), W}, {day(5), W}, {day(6), G},     // and back past everything
    };
    Json::Value saved(Json::objectValue);
    std::map<std::int64_t, int> given;
    for (const Claim& claim : claims) {
        SCOPED_TRACE(claim.at);
        DailyBonus bonus;
        bonus.fromJson(saved);
        clock_.now = claim.at;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(bonus.isAvailable(), claim.status == G);
        const DailyBonusResult result = bonus.claim();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result.status, claim.status);
        EXPECT_EQ(result.itemCount > 0, claim.status == G);
        if (result.status == G) ++given[*clock_.localDayStart(claim.at, 0, 0, 1)];
        saved = bonus.toJson();
    }
    for (const auto& [dayStart, count] : given) EXPECT_EQ(count, 1) << "the day of " << dayStart;
    EXPECT_EQ(given.size(), 8u);
}

// Past the days remembered one by one, the oldest are forgotten into a day
// up to which every day counts as claimed: a clock set back to any of
// seventy days claimed finds it claimed, in a record that stays small.
TEST_F(DailyBonusTest, DaysForgottenFromTheListStayClaimed) {
    constexpr int kDays = 70;
    DailyBonus bonus;
    for (int n = 0; n < kDays; ++n) {
        clock_.now = local(24 * n + 10, 0);
        ASSERT_EQ(bonus.claim().status, DailyBonusResult::GRANTED) << n;
    }
    ASSERT_EQ(bonus.m_claimedDays.size(), DailyBonus::kRememberedDays);
    // The last claim's day is kept apart from the list.
    EXPECT_EQ(bonus.m_claimedThrough, local(24 * (kDays - 2 - static_cast<int>(DailyBonus::kRememberedDays)), 0, 1));
    EXPECT_LT(compactText(bonus.toJson()).size(), 1000u);
    for (int n = kDays - 1; n >= -1; --n) {
        DailyBonus reread;
        reread.fromJson(bonus.toJson());
        clock_.now = local(24 * n + 20, 0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(reread.claim().status, DailyBonusResult::NOT_YET) << n;
        ::testing::internal::GetCapturedStderr();
        bonus = reread;
    }
    for (int n = 0; n < kDays; ++n) {
        clock_.now = local(24 * n + 20, 0);
        EXPECT_EQ(bonus.claim().status, DailyBonusResult::NOT_YET) << n;
    }
    clock_.now = local(24 * kDays, 0, 2);
    EXPECT_EQ(bonus.claim().status, DailyBonusResult::GRANTED);
}

// Records as saved: an older version's day claimed ahead is a claimed day;
// a list out of order, with entries that name no day of a claim, keeps the
// days it names, in one line; days counted as claimed up to a day are
// claimed, and up to no day at all close the gift for today. Each record is
// looked at on day 1 and day 2 (day 0's claim the last), then on day 5.
TEST_F(DailyBonusTest, SavedClaimedDaysAreReadAsClaims) {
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
         "claimed", "open", "claimed", "m_dailyBonus.m_claimedDays: 3 entries that are no days of a claim are left out"},
        {"claimed through day 1", "{" + last + ", \"m_claimedThrough\": " + std::to_string(start(1)) + "}", "claimed",
         "open", "open", ""},
        {"claimed through no day", "{" + last + ", \"m_claimedThrough\": \"yesterday\"}", "claimed", "open", "open",
         "m_dailyBonus.m_claimedThrough \"yesterday\" is not a day of the years a claim is made in; today counts as "
         "claimed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DailyBonus bonus;
        ::testing::internal::CaptureStderr();
        bonus.fromJson(grelt::JsonUtils::fromString(c.record));
        std::string said;
        const auto look = [&](int n) {
            clock_.now = local(24 * n + 12, 0);
            const bool open = bonus.isAvailable();
            EXPECT_EQ(bonus.claim().status, open ? DailyBonusResult::GRANTED : DailyBonusResult::NOT_YET);
            return std::string(open ? "open" : "claimed");
        };
        EXPECT_EQ(look(1), c.day1);
        EXPECT_EQ(look(2), c.day2);
        EXPECT_EQ(look(5), c.day5);
        said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.told), std::string::npos) << said;
        if (std::string(c.told).empty()) EXPECT_EQ(said, "");
    }
}

// Central Europe's 2026-10-25 lasts 25 hours: at 03:00 summer time the
// clocks go back to 02:00. A day of seconds after the day's start it is
// 23:00 of the same day, and the gift stays claimed until midnight.
TEST_F(DailyBonusTest, OnTheDayTheClocksGoBackTheGiftIsGivenOnce) {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    constexpr std::int64_t kDayStart = 1792879201; // 2026-10-25 00:00:01 CEST
    constexpr std::int64_t kNextMidnight = kDayStart - 1 + 25 * 3600;
    DailyBonus bonus;
    clock_.now = kDayStart + 12 * 3600;
    ASSERT_EQ(bonus.claim().status, DailyBonusResult::GRANTED);
    ASSERT_EQ(bonus.m_timepoint, kDayStart);

    // Five claims in the day's last hour: 23:00:02 to 23:59:59 local time.
    for (const std::int64_t now : {kDayStart + 86401, kDayStart + 87000, kDayStart + 88000, kDayStart + 89000,
                                   kNextMidnight - 1}) {
        clock_.now = now;
        EXPECT_FALSE(bonus.isAvailable()) << now;
        const DailyBonusResult result = bonus.claim();
        EXPECT_EQ(result.status, DailyBonusResult::NOT_YET) << now;
        EXPECT_EQ(result.secondsLeft, kNextMidnight - now) << now;
        EXPECT_EQ(bonus.m_timepoint, kDayStart);
    }
    clock_.now = kNextMidnight;
    EXPECT_TRUE(bonus.isAvailable());
    EXPECT_EQ(bonus.claim().status, DailyBonusResult::GRANTED);
    EXPECT_EQ(bonus.m_timepoint, kNextMidnight + 1);
}

// An edited save may hold any number; the claim's arithmetic never
// overflows, a time point far in the past lets the gift be claimed, and one
// past the years a server time can be in counts as today's claim, told once.
TEST_F(DailyBonusTest, SavedTimePointsAtTheEndsOfTheRangeAreClampedNotOverflowed) {
    clock_.now = local(12, 0);
    DailyBonus past;
    past.fromJson(grelt::JsonUtils::fromString(R"({"m_timepoint": -9223372036854775808})"));
    EXPECT_TRUE(past.isAvailable());
    EXPECT_EQ(past.claim().status, DailyBonusResult::GRANTED);

    for (const char* future : {R"({"m_timepoint": 9223372036854775807})", R"({"m_timepoint": 18446744073709551615})",
                               R"({"m_timepoint": 1e300})"}) {
        SCOPED_TRACE(future);
        clock_.now = local(12, 0);
        DailyBonus bonus;
        bonus.fromJson(grelt::JsonUtils::fromString(future));
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(bonus.isAvailable()) << "today counts as claimed";
        const DailyBonusResult held = bonus.claim();
        EXPECT_EQ(bonus.claim().status, DailyBonusResult::NOT_YET);
        const std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(told, "zorva: daily gift: the last claim's time 1099511627776 is ahead of the server's " +
                            std::to_string(local(12, 0)) + "; today counts as claimed\n");
        EXPECT_TRUE(bonus.m_claimedDays.empty()) << "a time past 2100 was no day the gift was given";
        EXPECT_FALSE(bonus.isAvailable());
        EXPECT_EQ(held.status, DailyBonusResult::NOT_YET);
        EXPECT_EQ(held.secondsLeft, local(24, 0, 1) - local(12, 0));
        EXPECT_EQ(bonus.m_timepoint, local(0, 0, 1));
        clock_.now = local(24, 0, 2);
        EXPECT_EQ(bonus.claim().status, DailyBonusResult::GRANTED);
    }
}

// A session whose server said 9999-12-31 gets no gift and changes nothing;
// the honest sessions of the day find the day's gift given once.
TEST_F(DailyBonusTest, AServerThatSaysTheFarFutureGivesNothingAndChangesNothing) {
    constexpr std::int64_t kLastDayOf9999 = 253402214400; // 9999-12-31 00:00:00 UTC
    DailyBonus bonus;
    clock_.now = local(9, 0);
    ASSERT_EQ(bonus.claim().status, DailyBonusResult::GRANTED);
    clock_.now = kLastDayOf9999 + 3600;
    EXPECT_FALSE(bonus.isAvailable());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(bonus.claim().status, DailyBonusResult::NO_SERVER_TIME);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "zorva: daily gift: the server's time 253402218000 is before 2020 or past 2100; no gift is given\n");
    EXPECT_EQ(bonus.m_timepoint, local(0, 0, 1));

    for (const std::int64_t now : {local(15, 0), local(16, 0), local(23, 59, 59)}) {
        clock_.now = now;
        EXPECT_FALSE(bonus.isAvailable()) << now;
        const DailyBonusResult result = bonus.claim();
        EXPECT_EQ(result.status, DailyBonusResult::NOT_YET) << now;
        EXPECT_EQ(result.secondsLeft, local(24, 0, 1) - now) << now;
        EXPECT_EQ(bonus.m_timepoint, local(0, 0, 1)) << now;
    }
    clock_.now = local(24, 0, 2);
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

TEST_F(DailyBonusTest, TheReferenceTimeIsSavedOnlyOnceClaimed) {
    DailyBonus bonus;
    EXPECT_EQ(bonus.toJson(), Json::Value(Json::objectValue));
    bonus.m_timepoint = 1773100801;
    DailyBonus restored;
    restored.fromJson(bonus.toJson());
    EXPECT_EQ(restored.m_timepoint, 1773100801);
    restored.fromJson(Json::Value(Json::objectValue));
    EXPECT_EQ(restored.m_timepoint, 1773100801);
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
