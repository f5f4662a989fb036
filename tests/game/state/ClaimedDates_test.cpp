#include "game/state/ClaimedDates.h"

#include <gtest/gtest.h>

#include <json/value.h>

#include "ProgressFixture.h"

namespace zorva::testing {
namespace {

constexpr ClaimedDates::Record kKeys{"last", "earlier", "through", "record", "claimed"};

class ClaimedDatesTest : public ::testing::Test {
protected:
    ScopedZone zone_{kUtc};
    GameServices services_;
    ScopedGameServices installed_{services_};
    TestProgressServices clock_{services_, std::nullopt};
};

TEST_F(ClaimedDatesTest, ARecordReadsBackAsWrittenAndEmptyWritesNothing) {
    ClaimedDates claims;
    Json::Value empty(Json::objectValue);
    claims.write(empty, kKeys);
    EXPECT_EQ(empty, Json::Value(Json::objectValue));

    for (const int day : {3, 1, 2}) claims.claim(march(day, 12));
    claims.through = march(1, 0);
    Json::Value written(Json::objectValue);
    claims.write(written, kKeys);
    ClaimedDates read;
    read.read(written, kKeys);
    EXPECT_EQ(read.last, march(2, 12));
    EXPECT_EQ(read.earlier, (std::vector<std::int64_t>{march(1, 12), march(3, 12)}));
    EXPECT_EQ(read.through, march(1, 0));
}

// Claims all ahead of the server's now (a clock wound back far) never raise
// the floor past now: past the claims remembered, the one furthest ahead
// is let go instead, so the dates nearest to now stay claimed.
TEST_F(ClaimedDatesTest, TheFloorNeverRisesPastNowWhenEveryClaimIsAhead) {
    ClaimedDates claims;
    for (std::size_t n = 0; n < ClaimedDates::kRemembered + 1; ++n) claims.claim(march(10, 12) + 86400 * n);
    ASSERT_EQ(claims.earlier.size(), ClaimedDates::kRemembered);
    ASSERT_FALSE(claims.through.has_value());

    const std::int64_t now = march(5, 12);
    EXPECT_TRUE(claims.settle(now).has_value());
    EXPECT_FALSE(claims.through.has_value());
    EXPECT_EQ(claims.earlier.size(), ClaimedDates::kRemembered);
    EXPECT_EQ(claims.earlier.front(), march(10, 12));
    EXPECT_EQ(claims.earlier.back(), march(10, 12) + 86400 * (ClaimedDates::kRemembered - 1));
    EXPECT_TRUE(claims.isClaimed(now)) << "today counts as claimed";
    EXPECT_FALSE(claims.isClaimed(march(6, 12)));
    EXPECT_TRUE(claims.isClaimed(march(10, 23)));
}

} // namespace
} // namespace zorva::testing
