/*
 * Tests the clock that holds the server's time: it asks a real ServerAccessor for the time, stores
 * the answer and adds the local time passed since. The local clock is a plain number that the
 * tests move by hand, so the retry interval needs no waiting, while the requests really travel to
 * a loopback server. Parsing and the start of the local day are tested under a fixed Central
 * European time zone.
 */
#include "game/online/ServerTime.h"

#include "tools/gameserver/LoopbackGameServer.h"
#include "OnlineTestSupport.h"
#include "game/app/GameServices.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

#include "tests/support/AllocationWatch.h"
#include <optional>

namespace zorva {
namespace {

using gameserver::LoopbackGameServer;

// 2024-03-05T07:08:09Z
constexpr std::int64_t kMarch5 = 1709622489;

// Central European time with its daylight-saving rule, set for one test.
class CentralEuropeanTime {
public:
    // The old value must be copied before setenv, which may invalidate the pointer getenv
    // returned. tzset makes the C library take up the change.
    CentralEuropeanTime() {
        if (const char* tz = std::getenv("TZ")) {
            m_saved = tz;
        }
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
    }
    ~CentralEuropeanTime() {
        if (m_saved) {
            ::setenv("TZ", m_saved->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    // Empty when TZ was not set at all, which is restored by unsetting it and not by an empty
    // value.
    std::optional<std::string> m_saved;
};

class ServerTimeTest : public ::testing::Test {
protected:
    ServerTimeTest() : client(test::onlineSettings(server.url())) {
        installed.server = &client;
    }

    // Pumps until the clock's refresh was answered.
    void answer(ServerTime& time) { ASSERT_TRUE(test::pumpUntil(client, [&] { return !time.isRefreshing(); })); }
    std::size_t timeRequests() const {
        std::size_t n = 0;
        for (const auto& arrival : server.arrivals()) {
            n += arrival.path == "time";
        }
        return n;
    }

    // Declared before the client, whose constructor argument reads the server's address.
    LoopbackGameServer server{test::kOnlineTestKey, "quorlith2"};
    ServerAccessor client;
    GameServices installed;
    ScopedGameServices scope{installed};
    std::int64_t micros = 1'000'000'000'000'000;
    // Reads micros anew on each call, so a test moves the clock by assigning to it.
    ServerTime::Clock clock = [this] { return micros; };
};

TEST_F(ServerTimeTest, AnswerTextsAreReadAsUtcIgnoringWhatFollowsTheSeconds) {
    // An hour or two off UTC, so reading the text as local time would show as a wrong result.
    CentralEuropeanTime zone;
    // The offset is ignored too: 12:00:00+02:00 gives 1719835200, which is 12:00:00 UTC and not
    // 10:00:00.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"2024-03-05T07:08:09", kMarch5},
        {"2024-03-05T07:08:09.123456Z", kMarch5},
        {"2024-03-05T07:08:09Z", kMarch5},
        {"1970-01-01T00:00:00", 0},
        {"2024-07-01T12:00:00+02:00", 1719835200},
        {"", std::nullopt},
        {"2024-03-05 07:08:09", std::nullopt},
        {"2024-03-05T07:08", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ServerTime::parseServerTime(text), expected) << text;
    }
}

TEST_F(ServerTimeTest, HoldsTheServerTimeAndAddsWholeLocalSecondsSinceItArrived) {
    server.setNow("2024-03-05T07:08:09.5Z");
    ServerTime time(clock);
    EXPECT_EQ(time.now(), std::nullopt);
    time.refresh();
    EXPECT_TRUE(client.isLoggingIn()) << "a refresh starts a login when none is pending";
    answer(time);
    EXPECT_TRUE(client.isLoggedIn());
    // Part seconds are cut toward zero: 2'900'000 adds 2, and -999'999 still adds 0. A local clock
    // set back by a full second or more makes the time unknown.
    const std::pair<std::int64_t, std::optional<std::int64_t>> cases[] = {
        {0, kMarch5},          {900'000, kMarch5},         {2'900'000, kMarch5 + 2},
        {3'000'000, kMarch5 + 3}, {-999'999, kMarch5},     {-1'000'000, std::nullopt},
        {86'400'000'000, kMarch5 + 86400},
    };
    const std::int64_t receipt = micros;
    for (const auto& [offset, expected] : cases) {
        micros = receipt + offset;
        EXPECT_EQ(time.now(), expected) << offset;
    }
}

TEST_F(ServerTimeTest, ASecondRefreshBeforeTheAnswerIsIgnored) {
    ServerTime time(clock);
    time.refresh();
    time.refresh();
    answer(time);
    ASSERT_TRUE(test::pumpUntil(client, [&] { return client.isLoggedIn(); }));
    // One more update would give a wrongly queued second request its chance to go out.
    client.onUpdate();
    EXPECT_EQ(timeRequests(), 1u);
    EXPECT_EQ(server.logins().size(), 1u);
}

TEST_F(ServerTimeTest, WithoutATimeItAsksAgainSixSecondsAfterTheLastRequestStarted) {
    server.setFault("time", LoopbackGameServer::Fault::NotJson);
    ServerTime time(clock);
    const std::int64_t start = micros;
    time.refresh();
    answer(time);
    EXPECT_EQ(time.now(), std::nullopt);

    // The wait counts from the start of the request, not from its answer: one microsecond short of
    // six seconds does nothing.
    micros = start + 5'999'999;
    time.update();
    EXPECT_FALSE(time.isRefreshing());
    micros = start + 6'000'000;
    time.update();
    EXPECT_TRUE(time.isRefreshing());
    // An update during a refresh must not ask again, hence two requests in total and not three.
    time.update();
    answer(time);
    EXPECT_EQ(timeRequests(), 2u);
    EXPECT_EQ(server.logins().size(), 2u) << "each retry also retries the login";

    server.setFault("time", LoopbackGameServer::Fault::None);
    // The retry started at 6 s, so the next one is due at 12 s.
    micros = start + 12'000'000;
    time.update();
    answer(time);
    EXPECT_EQ(time.now(), kMarch5);
    micros += 60'000'000;
    time.update();
    EXPECT_FALSE(time.isRefreshing()) << "no retry while a time is held";
}

// A refresh (and the login it starts) that finds no memory for its request
// is not left under way: the retry asks again, and a time comes.
TEST_F(ServerTimeTest, ARefreshWithoutMemoryForItsRequestIsAskedAgain) {
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "allocations are not watched under this sanitizer";
    server.setNow("2024-03-05T07:08:09Z");
    ServerTime time(clock);
    const std::int64_t start = micros;
    ::test::AllocationWatch::failing = true;
    bool ranOut = false;
    try {
        time.refresh();
    } catch (const std::bad_alloc&) {
        ranOut = true;
    }
    ::test::AllocationWatch::failing = false;
    // Shows that the memory really ran out inside refresh; without it the checks below would prove
    // nothing.
    ASSERT_TRUE(ranOut);
    EXPECT_FALSE(time.isRefreshing());
    EXPECT_FALSE(client.isLoggingIn());
    micros = start + 6'000'000;
    time.update();
    EXPECT_TRUE(client.isLoggingIn());
    answer(time);
    EXPECT_EQ(time.now(), kMarch5);
    EXPECT_TRUE(client.isLoggedIn());
}

TEST_F(ServerTimeTest, ResetDropsTheTimeButNotAPendingRefresh) {
    ServerTime time(clock);
    const std::int64_t start = micros;
    time.refresh();
    time.reset();
    // The reset came while the request was pending and did not cancel it.
    answer(time);
    EXPECT_EQ(time.now(), kMarch5) << "the answer after the reset is still stored";

    time.reset();
    EXPECT_EQ(time.now(), std::nullopt);
    micros = start + 3'000'000;
    time.update();
    EXPECT_FALSE(time.isRefreshing()) << "the last refresh started under 6 s ago";
    micros = start + 6'000'000;
    time.update();
    EXPECT_TRUE(time.isRefreshing());
    answer(time);
}

TEST_F(ServerTimeTest, AnAnswerAfterTheClockIsGoneIsDropped) {
    {
        ServerTime time(clock);
        time.refresh();
        // Starts the queue, so that the clock is destroyed with its work already under way in the
        // client.
        client.onUpdate();
    }
    // A request behind the clock's: once it is answered, so was the clock's.
    bool done = false;
    client.getTime([&](const std::string&) { done = true; });
    ASSERT_TRUE(test::pumpUntil(client, [&] { return done; }));
    // The clock's request was still sent and answered; only its result had nowhere to go.
    EXPECT_EQ(timeRequests(), 2u);
}

TEST(ServerTimeDays, LocalDayStartIsTheSameForEveryMomentOfTheLocalDay) {
    CentralEuropeanTime zone;
    struct Case {
        std::int64_t moment;
        std::int64_t dayStart;
    };
    // 2024-03-05 in CET (UTC+1) starts at 2024-03-04T23:00:00Z; 2024-03-31
    // switches to CEST at 02:00 local, so its start is still CET.
    const std::int64_t march5Start = 1709593200 + 1;
    const std::int64_t march31Start = 1711839600 + 1;
    // 31 March has only 23 hours, so its last second is 23 * 3600 - 1 after midnight.
    const Case cases[] = {
        {1709593200, march5Start},          // 00:00:00 local
        {kMarch5, march5Start},             // 08:08:09 local
        {1709679599, march5Start},          // 23:59:59 local
        {1709679600, march5Start + 86400},  // the next day's midnight
        {1711839600 + 10 * 3600, march31Start},
        {1711839600 + 23 * 3600 - 1, march31Start},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ServerTime::getLocalDayStart(c.moment, 0, 0, 1), c.dayStart) << c.moment;
    }
    EXPECT_EQ(ServerTime::getLocalDayStart(std::nullopt, 0, 0, 1), std::nullopt);
}

TEST(ServerTimeDays, WithoutAServerClientARefreshEndsAtOnce) {
    GameServices none;
    ScopedGameServices scope(none);
    std::int64_t micros = 0;
    ServerTime time([&] { return micros; });
    // With nobody to ask, the refresh must not stay pending, or later ones would be ignored.
    time.refresh();
    EXPECT_FALSE(time.isRefreshing());
    EXPECT_EQ(time.now(), std::nullopt);
}

} // namespace
} // namespace zorva
