#include "game/state/DailyBonus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/core/JsonUtils.h"
#include "engine/core/Random.h"
#include "game/state/GameState.h"
#include "game/state/PlayerProgressState.h"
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

TEST_F(DailyBonusTest, SecondsLeftCountDownAndAFutureReferenceHoldsOnlyOnce) {
    DailyBonus bonus;
    bonus.m_timepoint = local(0, 0, 1);
    clock_.now = local(12, 0, 1);
    EXPECT_EQ(bonus.claim().secondsLeft, 12 * 3600);

    clock_.now = local(0, 0, 1) - 100;
    EXPECT_FALSE(bonus.isAvailable());
    const DailyBonusResult held = bonus.claim();
    EXPECT_EQ(held.status, DailyBonusResult::NOT_YET);
    EXPECT_FALSE(bonus.m_timepoint.has_value());
    EXPECT_EQ(bonus.claim().status, DailyBonusResult::GRANTED);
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
// far in the future counts as today's claim.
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
        EXPECT_FALSE(bonus.isAvailable());
        const DailyBonusResult held = bonus.claim();
        EXPECT_EQ(held.status, DailyBonusResult::NOT_YET);
        EXPECT_EQ(held.secondsLeft, local(24, 0, 1) - local(12, 0));
        EXPECT_EQ(bonus.m_timepoint, local(0, 0, 1));
        EXPECT_EQ(bonus.claim().status, DailyBonusResult::NOT_YET);
        clock_.now = local(24, 0, 2);
        EXPECT_EQ(bonus.claim().status, DailyBonusResult::GRANTED);
    }
}

// One session whose server said 9999-12-31 (and granted on that "day"),
// then honest sessions: the day of the honest claim gives nothing more.
TEST_F(DailyBonusTest, AServerThatOnceSaidTheFarFutureGivesNoSecondGiftOnTheSameDay) {
    constexpr std::int64_t kLastDayOf9999 = 253402214400; // 9999-12-31 00:00:00 UTC
    DailyBonus bonus;
    clock_.now = local(9, 0);
    ASSERT_EQ(bonus.claim().status, DailyBonusResult::GRANTED);
    clock_.now = kLastDayOf9999 + 3600;
    ASSERT_EQ(bonus.claim().status, DailyBonusResult::GRANTED);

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

TEST_F(DailyBonusTest, TheSeededRollGivesOneRichGiftInTenWithinItsRanges) {
    grelt::utils::srand(1234);
    int rich = 0;
    const int claims = 2000;
    for (int i = 0; i < claims; ++i) {
        DailyBonus bonus;
        clock_.now = local(10, 0);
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
    EXPECT_GT(rich, claims / 20);
    EXPECT_LT(rich, claims * 3 / 20);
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
