/*
 * Drives a ServerAccessor against an HTTP server on the loopback interface and judges it from both
 * ends: by the state the client reports and by the logins, arrivals and answers the server
 * recorded. A test queues requests, pumps the client until a condition holds, then reads those
 * records. Faults are set per path, before the request they should hit goes out. Since the client
 * sends one request at a time in the order they were queued, a time request queued last marks the
 * point where the ones before it are finished.
 */
#include "game/online/ServerAccessor.h"

#include "tools/gameserver/LoopbackGameServer.h"
#include "OnlineTestSupport.h"
#include "engine/core/JsonUtils.h"
#include "game/app/GameServices.h"
#include "os/Log.h"

#include <gtest/gtest.h>
#include <json/value.h>
#include <mutex>
#include <thread>

namespace zorva {
namespace {

using namespace std::chrono_literals;
using gameserver::LoopbackGameServer;
using Fault = LoopbackGameServer::Fault;

// Whether `count` requests for the path reach the server, waiting for each
// arrival in turn; only a fault makes this wait out the patience.
bool requestsArrive(const LoopbackGameServer& server, const std::string& path, std::size_t count) {
    // Counts matches among the arrivals seen so far. With arrivals login, player-event, time and a
    // count of 1 for "time", n runs 1, 2, 3 and seen becomes 1 on the third pass, which ends the
    // loop. A count of 0 is true at once.
    std::size_t seen = 0;
    // The wait for the n-th arrival comes before at(n - 1) is read, so the index is in range.
    // Testing seen first means no wait follows the last match.
    for (std::size_t n = 1; seen < count && server.waitForArrivals(n, test::kOnlinePatience); ++n) {
        seen += server.arrivals().at(n - 1).path == path;
    }
    // One pass adds at most one, so seen cannot overshoot count: false means that the patience ran
    // out.
    return seen == count;
}

// Googletest builds a new fixture for each test, so the server's records start empty and a fault
// set in one test does not reach the next.
class ServerAccessorTest : public ::testing::Test {
protected:
    // Outlives the clients, which are locals of the test bodies. Its key has to match the one the
    // client signs with, or the login is refused with "bad signature".
    LoopbackGameServer server{test::kOnlineTestKey, "quorlith2"};

    // Logs in and waits until the answer was handled.
    void loginAndWait(ServerAccessor& client) {
        // isLoggingIn turns false after a failed login as well, so a caller that needs success
        // checks isLoggedIn itself. A failed ASSERT here leaves only this helper; the test body
        // goes on.
        client.login();
        ASSERT_TRUE(test::pumpUntil(client, [&] { return !client.isLoggingIn(); }));
    }
    // Queues a time request behind everything else and pumps until it was
    // answered: every request before it has been answered too.
    std::string drain(ServerAccessor& client) {
        // A separate flag is needed because a failed time request also calls back, with an empty
        // text: an empty now cannot tell "failed" from "not answered yet".
        bool done = false;
        std::string now;
        client.getTime([&](const std::string& text) {
            done = true;
            now = text;
        });
        EXPECT_TRUE(test::pumpUntil(client, [&] { return done; }));
        return now;
    }
    // Keeps the order of arrival, so index 0 in the tests is the first request sent to that path.
    std::vector<LoopbackGameServer::Arrival> arrivalsAt(const std::string& path) {
        std::vector<LoopbackGameServer::Arrival> out;
        for (auto& arrival : server.arrivals()) {
            if (arrival.path == path) {
                out.push_back(arrival);
            }
        }
        return out;
    }
};

TEST_F(ServerAccessorTest, LogsInWithATokenTheServerVerifiesAndReadsTheRemoteConfig) {
    ServerAccessor client(test::onlineSettings(server.url()));
    // A copy taken before the login, so these checks see the defaults whatever the answer brings
    // later.
    const RemoteConfig before = client.getRemoteConfig();
    EXPECT_FALSE(before.LogoShouldShow);
    EXPECT_FALSE(before.LogoAvailableNow);
    EXPECT_TRUE(before.LogoClickUrlIOS.empty() && before.LogoClickUrlTVOS.empty() &&
                before.LogoClickUrlAndroid.empty() && before.LogoImgUrl.empty());

    loginAndWait(client);
    const auto logins = server.logins();
    // Has to stop the test when it fails, since logins[0] is read next.
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_TRUE(logins[0].verified) << logins[0].why;
    EXPECT_EQ(logins[0].claims.at("DeviceId"), test::kOnlineTestDevice);
    EXPECT_EQ(logins[0].claims.at("LoginDeviceId"), test::kOnlineTestDevice);
    EXPECT_EQ(logins[0].claims.at("DeviceModel"), "x86_64");
    EXPECT_EQ(logins[0].claims.at("CreateAccount"), "true");
    EXPECT_TRUE(client.isLoggedIn());

    const RemoteConfig config = client.getRemoteConfig();
    EXPECT_TRUE(config.LogoShouldShow);
    EXPECT_FALSE(config.LogoAvailableNow);
    EXPECT_EQ(config.LogoClickUrlIOS, "https://promo.example.com/ios");
    EXPECT_EQ(config.clickUrl(), "") << "no store of the answer's installs anything on a desktop";
    EXPECT_EQ(config.LogoClickUrlTVOS, "https://promo.example.com/tvos");
    EXPECT_EQ(config.LogoClickUrlAndroid, "https://promo.example.com/android");
    EXPECT_EQ(config.LogoImgUrl, "https://promo.example.com/logo.png");

    // The login is what fetches the token, so it goes out with no authorization header. at(0)
    // throws if no login arrived, which fails the test instead of reading past the end.
    const auto login = arrivalsAt("login_qv1/ios").at(0);
    EXPECT_EQ(login.contentType, "application/json");
    EXPECT_TRUE(login.authorization.empty());
}

TEST_F(ServerAccessorTest, ATokenSignedWithAnotherKeyIsRefused) {
    // Only the key differs from the working settings, so the refusal can come from nothing but the
    // signature.
    auto settings = test::onlineSettings(server.url());
    settings.signingKey = "WrongFleetLedger::BeaconRelayIndex::LoopbackSignalPath";
    ServerAccessor client(settings);
    loginAndWait(client);
    // The server records a refused login too, with its reason in why; a count of 1 also shows that
    // the client did not retry by itself.
    ASSERT_EQ(server.logins().size(), 1u);
    EXPECT_EQ(server.logins()[0].why, "bad signature");
    EXPECT_FALSE(client.isLoggedIn());
}

TEST_F(ServerAccessorTest, TimeAnalyticsAndPurchasesCarryTheIssuedToken) {
    ServerAccessor client(test::onlineSettings(server.url()));
    // Logged while logged out, so it is dropped rather than kept: the two events counted below are
    // the later ones. Purchase reports behave differently and wait for a login.
    client.logAnalytics("mission_started", {{"mission", "m1"}});
    client.login();
    // Queued before the login answer, sent after it: it carries the new token.
    std::string now;
    client.getTime([&](const std::string& text) { now = text; });
    // Waiting for a non-empty text is enough here because no fault is set on the time path. The
    // login was queued first, so it has been answered by then as well.
    ASSERT_TRUE(test::pumpUntil(client, [&] { return !now.empty(); }));
    EXPECT_EQ(now, "2024-03-05T07:08:09Z");

    client.logAnalytics("mission_completed", {{"mission", "m1"}, {"result", "won"}});
    client.logAnalytics("qv2_click", {});
    client.writeReceipt("blueprint_06");
    drain(client);

    // Taken from the server's record of what it issued, so the comparison does not depend on what
    // the client believes its token is.
    const std::string bearer = "Bearer " + server.logins().at(0).issuedToken;
    EXPECT_EQ(arrivalsAt("time").at(0).authorization, bearer);
    const auto events = arrivalsAt("player-event");
    ASSERT_EQ(events.size(), 2u) << "the event logged before the login was lost";
    EXPECT_EQ(events[0].authorization, bearer);
    EXPECT_EQ(events[0].status, 200);
    // Events are compared as parsed JSON, which leaves their spacing and key order open; the
    // receipt below is compared as text and so has its layout fixed.
    const Json::Value first = grelt::JsonUtils::fromString(events[0].body);
    EXPECT_EQ(first["eventName"], "mission_completed");
    EXPECT_EQ(first["eventData"]["mission"], "m1");
    EXPECT_EQ(first["eventData"]["result"], "won");
    const Json::Value second = grelt::JsonUtils::fromString(events[1].body);
    EXPECT_EQ(second["eventName"], "qv2_click");
    // An event without data still sends an empty object. isObject is needed beside empty, because
    // a missing key reads as null and jsoncpp calls null empty too.
    EXPECT_TRUE(second["eventData"].isObject() && second["eventData"].empty());

    const auto receipts = arrivalsAt("purchase-receipt");
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].status, 200);
    // The item id fills both fields, and the indentation and the spaces around the colons are part
    // of what is checked.
    EXPECT_EQ(receipts[0].body, "{\n  \"ItemId\" : \"blueprint_06\",\n  \"ItemName\" : \"blueprint_06\"\n}");
}

TEST_F(ServerAccessorTest, PurchaseReportsMadeWhileLoggedOutWaitForTheNextLogin) {
    ServerAccessor client(test::onlineSettings(server.url()));
    // The first of two reports made while logged out: this one before any login was tried, the
    // next one after a login has failed.
    client.writeReceipt("blueprint_04");
    // A 201 fails the login although it is a success code in HTTP: the client takes 200 as the
    // answer it needs.
    server.setFault("login_qv1/ios", Fault::Status201);
    loginAndWait(client);
    client.writeReceipt("blueprint_05");
    drain(client);
    // The drain's time request got through while the reports did not, so they are being held back
    // and not merely slow.
    EXPECT_TRUE(arrivalsAt("purchase-receipt").empty());

    server.setFault("login_qv1/ios", Fault::None);
    // This login succeeds and sets both reports free. They go out in the order they were made,
    // blueprint_04 before blueprint_05, ahead of the time request of the drain.
    loginAndWait(client);
    drain(client);
    const auto receipts = arrivalsAt("purchase-receipt");
    ASSERT_EQ(receipts.size(), 2u);
    EXPECT_NE(receipts[0].body.find("blueprint_04"), std::string::npos);
    EXPECT_NE(receipts[1].body.find("blueprint_05"), std::string::npos);
    EXPECT_EQ(receipts[1].status, 200);
}

TEST_F(ServerAccessorTest, OneRequestInFlightFirstInFirstOutCallbacksOnThisThread) {
    ServerAccessor client(test::onlineSettings(server.url()));
    // The server takes the login in but keeps the answer back until release, which holds the
    // client in the middle of a request for as long as the test likes.
    server.setFault("login_qv1/ios", Fault::Hold);
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::string> order;
    bool allOnMainThread = true;
    client.login();
    client.getTime([&](const std::string&) {
        order.push_back("time");
        // Folded into the earlier result, so one callback on a wrong thread keeps the flag false
        // to the end.
        allOnMainThread = allOnMainThread && std::this_thread::get_id() == mainThread;
    });
    // Requests leave from onUpdate, so one call is needed before the server can see the login at
    // all.
    client.onUpdate();
    ASSERT_TRUE(server.waitForArrivals(1, test::kOnlinePatience));
    // However often the pump runs, nothing else goes out while the login
    // answer is held.
    for (int frame = 0; frame < 200; ++frame) {
        client.onUpdate();
    }
    EXPECT_EQ(server.arrivals().size(), 1u);
    server.release();
    // The event below must wait for this: logged any earlier, it would be dropped for want of a
    // login.
    ASSERT_TRUE(test::pumpUntil(client, [&] { return client.isLoggedIn(); }));
    client.logAnalytics("buy_ship", {{"ship", "tornado"}});
    client.writeReceipt("blueprint_07");
    client.getTime([&](const std::string&) {
        order.push_back("time2");
        allOnMainThread = allOnMainThread && std::this_thread::get_id() == mainThread;
    });
    // The second time request is last in the queue, so its callback means that the event and the
    // receipt before it are finished too.
    ASSERT_TRUE(test::pumpUntil(client, [&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"time", "time2"}));
    EXPECT_TRUE(allOnMainThread);

    const auto arrivals = server.arrivals();
    std::vector<std::string> paths;
    for (const auto& arrival : arrivals) {
        paths.push_back(arrival.path);
    }
    // The paths match the order of the calls, including the time request that was queued while the
    // login was still held.
    EXPECT_EQ(paths, (std::vector<std::string>{"login_qv1/ios", "time", "player-event", "purchase-receipt", "time"}));
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
        // The answer's moment is compared only once it is known that there was an answer.
        ASSERT_TRUE(arrivals[i - 1].wasAnswered);
        EXPECT_GE(arrivals[i].arrived, arrivals[i - 1].answered) << "request " << i << " overlapped the one before";
    }
}

TEST_F(ServerAccessorTest, EveryLoginFaultEndsLoggedOutWithTheQueueMoving) {
    struct Case {
        const char* name;
        Fault fault;
        // Whether the answer's configuration is taken over although the login fails. That holds
        // for the empty authToken alone: the answer is well formed, so LogoShouldShow turns true
        // while isLoggedIn stays false. In the other rows the client keeps its default, false.
        bool configReplaced;
    };
    const Case cases[] = {
        {"status 201", Fault::Status201, false},
        {"empty body", Fault::EmptyBody, false},
        {"not JSON", Fault::NotJson, false},
        {"authToken a number", Fault::AuthTokenNumber, false},
        {"authToken an object", Fault::AuthTokenObject, false},
        {"empty authToken", Fault::EmptyAuthToken, true},
        {"hung", Fault::Hang, false},
        {"dropped", Fault::Drop, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server and client for each case, so that neither a configuration nor a fault
        // carries over from the row before.
        LoopbackGameServer faulty(test::kOnlineTestKey, "quorlith2");
        faulty.setFault("login_qv1/ios", c.fault);
        // Only a server that never answers needs a short time-out; any other
        // fault is answered at once, and the time behind it too, however
        // busy the machine.
        const bool hangs = c.fault == Fault::Hang;
        ServerAccessor client(test::onlineSettings(faulty.url(), hangs ? 400ms : test::kOnlinePatience));
        client.login();
        client.logAnalytics("lost", {});
        // Also waits for the login to end, since the time request stands behind it in the queue.
        const std::string time = drain(client);
        if (hangs) {
            // The short time-out may give up on the time's answer too on a
            // busy machine: that the request went out is what shows here.
            EXPECT_TRUE(requestsArrive(faulty, "time", 1)) << "the time request behind the login still went out";
        } else {
            EXPECT_EQ(time, "2024-03-05T07:08:09Z") << "the time request behind the login still went out";
        }
        EXPECT_FALSE(client.isLoggedIn());
        EXPECT_FALSE(client.isLoggingIn());
        EXPECT_EQ(client.getRemoteConfig().LogoShouldShow, c.configReplaced);
        faulty.release();
    }
}

TEST_F(ServerAccessorTest, AnUnparsableConfigLeavesNoConfigButTheLoginStands) {
    ServerAccessor client(test::onlineSettings(server.url()));
    loginAndWait(client);
    // The first login has to fill the configuration, or the clearing checked below could not be
    // told from never having had one.
    ASSERT_TRUE(client.getRemoteConfig().LogoShouldShow);
    server.setFault("login_qv1/ios", Fault::BadConfig);
    loginAndWait(client);
    EXPECT_TRUE(client.isLoggedIn());
    // The old configuration is not kept as a fallback: an accepted login replaces it, here with
    // the defaults. A refused login leaves it alone, as the next test shows.
    EXPECT_FALSE(client.getRemoteConfig().LogoShouldShow);
    EXPECT_TRUE(client.getRemoteConfig().LogoImgUrl.empty());
}

TEST_F(ServerAccessorTest, AFailedLoginKeepsThePreviousConfig) {
    ServerAccessor client(test::onlineSettings(server.url()));
    loginAndWait(client);
    server.setFault("login_qv1/ios", Fault::NotJson);
    loginAndWait(client);
    // The second login fails as a whole: it costs the client the session it had, but touches
    // nothing of the configuration.
    EXPECT_FALSE(client.isLoggedIn());
    EXPECT_TRUE(client.getRemoteConfig().LogoShouldShow);
}

TEST_F(ServerAccessorTest, EveryTimeFaultGivesTheCallbackAnEmptyText) {
    for (const Fault fault : {Fault::Status201, Fault::EmptyBody, Fault::NotJson, Fault::Hang, Fault::Drop}) {
        SCOPED_TRACE(static_cast<int>(fault));
        LoopbackGameServer faulty(test::kOnlineTestKey, "quorlith2");
        faulty.setFault("time", fault);
        // A short time-out only for the server that never answers (above).
        const bool hangs = fault == Fault::Hang;
        ServerAccessor client(test::onlineSettings(faulty.url(), hangs ? 400ms : test::kOnlinePatience));
        // The empty text is a real answer to the callback: drain fails by itself if the callback
        // does not run. No login is needed for a time request.
        EXPECT_EQ(drain(client), "");
        faulty.setFault("time", Fault::None);
        const std::string next = drain(client);
        if (hangs) {
            // Two arrivals are wanted because the hung request counts as the first.
            EXPECT_TRUE(requestsArrive(faulty, "time", 2)) << "the next request goes out";
        } else {
            EXPECT_EQ(next, "2024-03-05T07:08:09Z") << "the next request goes out";
        }
        faulty.release();
    }
}

TEST_F(ServerAccessorTest, ARefusedConnectionLeavesTheClientLoggedOut) {
    // Nothing listens on that port, so the login and the time request fail while connecting, and
    // both must still come to an end.
    ServerAccessor client(test::onlineSettings("http://127.0.0.1:" + std::to_string(LoopbackGameServer::closedPort())));
    client.login();
    EXPECT_EQ(drain(client), "");
    EXPECT_FALSE(client.isLoggedIn());
    EXPECT_FALSE(client.isLoggingIn());
}

TEST_F(ServerAccessorTest, ABrokenAnswerWritesTheUrlButNoTokenOrBody) {
    // Guards lines between the sink, which may be called from another thread, and the checks at
    // the end.
    std::mutex linesMutex;
    std::vector<std::string> lines;
    os::setLogSink([&](std::string_view line) {
        std::lock_guard lock(linesMutex);
        lines.emplace_back(line);
    });
    ServerAccessor client(test::onlineSettings(server.url()));
    // The event is sent only when logged in, so without this login there would be no request to
    // drop.
    loginAndWait(client);
    server.setFault("player-event", Fault::Drop);
    client.logAnalytics("secret_event", {{"k", "v"}});
    drain(client);
    // The sink refers to the locals above, so it is taken out before they go out of scope.
    os::setLogSink({});
    std::lock_guard lock(linesMutex);
    // One line in all: the login and the time request that went well write nothing.
    ASSERT_EQ(lines.size(), 1u);
    // Compares the whole line, so the event's name, its data or the token could not slip in
    // unnoticed.
    EXPECT_EQ(lines[0], "Network error: failed to load " + server.url() + "/api/client/player-event");
}

TEST_F(ServerAccessorTest, OfflineNothingIsSentAndEverythingFails) {
    ServerAccessor client(test::onlineSettings(""));
    EXPECT_FALSE(client.isOnline());
    client.login();
    client.writeReceipt("blueprint_04");
    // Offline requests still run their callback, with an empty text, so a caller does not wait
    // forever.
    EXPECT_EQ(drain(client), "");
    EXPECT_FALSE(client.isLoggedIn());
    EXPECT_FALSE(client.isLoggingIn());
    EXPECT_TRUE(server.arrivals().empty());
}

TEST_F(ServerAccessorTest, ReloginOnlyWhenNoLoginIsPendingAndLogoutKeepsIt) {
    ServerAccessor client(test::onlineSettings(server.url()));
    client.login();
    // Does nothing while the first login is pending, which is why one login is counted below. The
    // logout after it does not cancel that login either.
    client.relogin();
    client.logout();
    EXPECT_TRUE(client.isLoggingIn());
    drain(client);
    EXPECT_EQ(server.logins().size(), 1u);
    EXPECT_TRUE(client.isLoggedIn()) << "the pending login's answer still logs in";
    client.logout();
    EXPECT_FALSE(client.isLoggedIn());
    // Now no login is pending, so this one does send a second.
    client.relogin();
    drain(client);
    EXPECT_EQ(server.logins().size(), 2u);
    EXPECT_EQ(server.logins()[1].issuedToken, server.logins()[0].issuedToken) << "the same device, the same account";
}

TEST_F(ServerAccessorTest, ServerUrlsBecomeTheApiBase) {
    // Trailing slashes are removed, however many, before the API path is added: "/staging//"
    // becomes "/staging" and then "/staging/api/client/". An empty address stays empty, which is
    // what makes a client offline.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"https://games.example.com", "https://games.example.com/api/client/"},
        {"https://games.example.com/", "https://games.example.com/api/client/"},
        {"http://127.0.0.1:8080/staging//", "http://127.0.0.1:8080/staging/api/client/"},
    };
    for (const auto& [url, base] : cases) {
        EXPECT_EQ(ServerAccessor::baseUrlFor(url), base);
    }
}

TEST_F(ServerAccessorTest, AnalyticsGoThroughTheInstalledServices) {
    ServerAccessor client(test::onlineSettings(server.url()));
    GameServices installed;
    installed.server = &client;
    // Declared after the client and the services it points to, so it is undone before either of
    // them is destroyed.
    ScopedGameServices scope(installed);
    // Events logged while logged out are dropped, so the login comes first.
    loginAndWait(client);
    logAnalyticsEvent("upgrade_ship", {{"ship", "vertex"}});
    logAnalyticsEvent("qv2_click");
    drain(client);
    const auto events = arrivalsAt("player-event");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(grelt::JsonUtils::fromString(events[1].body)["eventName"], "qv2_click");
}

TEST(ServerAccessorLifetime, DestroyingTheClientWithARequestInFlightIsSafe) {
    LoopbackGameServer server(test::kOnlineTestKey, "quorlith2");
    server.setFault("time", LoopbackGameServer::Fault::Hold);
    // Stands outside the client's scope, so that a late callback would still have somewhere valid
    // to write and would show up in the check.
    bool called = false;
    {
        ServerAccessor client(test::onlineSettings(server.url()));
        client.getTime([&](const std::string&) { called = true; });
        // Waits behind the first request and must vanish with the client: the single arrival at
        // the end shows that it was not sent.
        client.getTime([&](const std::string&) { called = true; });
        client.onUpdate();
        // Makes sure that the first request is really under way when the scope ends and the client
        // is destroyed.
        ASSERT_TRUE(server.waitForArrivals(1, test::kOnlinePatience));
    }
    // The held answer is let go only now, with no client left to take it.
    server.release();
    EXPECT_FALSE(called);
    EXPECT_EQ(server.arrivals().size(), 1u);
}

TEST(ServerAccessorLifetime, DestroyingTheClientAsTheAnswerArrivesIsSafe) {
    LoopbackGameServer server(test::kOnlineTestKey, "quorlith2");
    for (int round = 0; round < 20; ++round) {
        ServerAccessor client(test::onlineSettings(server.url()));
        client.getTime([](const std::string&) {});
        client.onUpdate();
        // Waits for the server to have answered, not for the client to have handled it, so the
        // destructor at the end of the round meets the answer on its way. The server's count runs
        // on across rounds: round 0 waits for 1 answer, round 19 for 20.
        ASSERT_TRUE(server.waitForAnswers(static_cast<std::size_t>(round) + 1, test::kOnlinePatience));
    }
}

} // namespace
} // namespace zorva
