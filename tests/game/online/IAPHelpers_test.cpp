/*
 * Checks the shop front, IAPHelpers, against a purchase layer whose answers the tests control. A
 * request or purchase makes the front busy and posts a task; the answer comes back either when the
 * test runs that task, which fails on this platform, or when it calls the layer's answer methods
 * directly. The front then credits a confirmed pack, reports it to the server and runs the
 * caller's callback. Products must be loaded before a purchase can start. The last test uses a
 * scripted store instead of the posted queue.
 */
#include "game/online/IAPHelpers.h"

#include "tools/gameserver/LoopbackGameServer.h"
#include "OnlineTestSupport.h"
#include "game/app/GameServices.h"
#include "game/state/GameState.h"
#include "tests/support/ScriptedStore.h"

#include <gtest/gtest.h>

namespace zorva {
namespace {

using Result = IAPHelpers::PurchaseResult;

// The store is installed as the game's; tests that install more services
// start from services_.
class IAPHelpersTest : public ::testing::Test {
protected:
    // Posted tasks are collected rather than run, so a test decides when the store's answer
    // arrives.
    void SetUp() override {
        purchases.init([this](std::function<void()> task) { posted.push_back(std::move(task)); });
        services_.purchases = &purchases;
    }
    // What the engine's next update would run.
    void nextUpdate() {
        // The queue is moved out before running, so a task that posts more work neither disturbs
        // this loop nor runs until the next call.
        auto tasks = std::move(posted);
        posted.clear();
        for (auto& task : tasks) {
            task();
        }
    }
    // A store that has the pack for sale, as a real one would deliver it.
    void loadProducts(IAPHelpers& store) {
        // The request has to come first so that the front is waiting when the answer is handed
        // over. Just blueprint_06 ends up on sale.
        store.requestProducts({});
        purchases.onProductsAnswer(true, {{"com.zorva.spacecombat.blueprint_06", "9,99 €"}});
        // Drops the task posted by the request; run later, it would deliver this platform's own
        // failing answer. It also lets tests count posted tasks from zero.
        posted.clear();
    }

    std::vector<std::function<void()>> posted;
    InAppPurchases purchases;
    GameServices services_;
    // Takes services_ in its initializer, so it must stay declared after it.
    ScopedGameServices installed_{services_};
};

TEST_F(IAPHelpersTest, CurrencyPacks) {
    IAPHelpers store;
    const std::pair<const char*, std::int64_t> packs[] = {
        {"blueprint_04", 50'000},  {"blueprint_05", 100'000}, {"blueprint_06", 210'000},
        {"blueprint_07", 420'000}, {"blueprint_08", 840'000},
    };
    for (const auto& [name, amount] : packs) {
        EXPECT_EQ(store.getProductCurrency(grelt::Id(name)), MakeCurrency(amount, CurrencyKind::SOFT)) << name;
    }
    // The names next to either end of the pack range, 03 and 09, yield no money. The kind is
    // compared by number because the result for a product that is no pack is not SOFT.
    for (const char* other : {"blueprint_03", "blueprint_09", ""}) {
        const GameCurrency none = store.getProductCurrency(grelt::Id(other));
        EXPECT_EQ(none.getAmount(), 0);
        EXPECT_EQ(static_cast<int>(none.getKind()), 1) << other;
    }
}

// The answer travels through the posted queue, so the caller never hears back inside its own call.
// A second request made meanwhile is dropped together with its callback, and the first one still
// gets its answer.
TEST_F(IAPHelpersTest, ThisPlatformsStoreAnswersFailedOnTheNextUpdateAndNeverHangs) {
    IAPHelpers store;
    std::vector<bool> answers;
    store.requestProducts([&](bool ok) { answers.push_back(ok); });
    store.requestProducts([&](bool) { ADD_FAILURE() << "ignored while busy"; });
    EXPECT_TRUE(store.isBusy());
    EXPECT_TRUE(answers.empty()) << "never during the call";
    nextUpdate();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(store.isBusy());
    EXPECT_TRUE(store.getProducts().empty());

    store.requestProducts([&](bool ok) { answers.push_back(ok); });
    // A failure is not remembered as an empty product list; otherwise this request would be
    // answered without a new task.
    EXPECT_EQ(posted.size(), 1u) << "after a failure the next request asks the store again";
    nextUpdate();
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
}

// Once products are loaded, requestProducts answers from what it holds, inside the call. It
// neither waits for a running purchase nor is refused because of it.
TEST_F(IAPHelpersTest, LoadedProductsAnswerAtOnceEvenDuringAPurchase) {
    IAPHelpers store;
    loadProducts(store);
    const IAPHelpers::ProductInfo* pack = store.findProduct(grelt::Id("blueprint_06"));
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->price, "9,99 €");
    EXPECT_EQ(pack->storeIdentifier, "com.zorva.spacecombat.blueprint_06");
    // blueprint_04 is a known pack with a currency amount, but the store did not list it, so it
    // cannot be found here.
    EXPECT_EQ(store.findProduct(grelt::Id("blueprint_04")), nullptr);

    store.purchase(grelt::Id("blueprint_06"), [](Result) {});
    EXPECT_TRUE(store.isBusy());
    bool answered = false;
    store.requestProducts([&](bool ok) { answered = ok; });
    EXPECT_TRUE(answered);
    EXPECT_TRUE(posted.size() == 1u) << "only the purchase went to the store";
}

// Code 0 is success and 1 is a cancellation; 2, 7 and -1 stand for the rest, which count as
// failures. The amount follows the identifier in the store's answer, not the product asked for:
// with blueprint_99 the purchase of blueprint_06 still ends in SUCCESS but adds nothing.
TEST_F(IAPHelpersTest, PurchaseResultsByStoreCodeAndOnlyAConfirmedPackIsCredited) {
    struct Case {
        std::int32_t code;
        const char* identifier;
        Result result;
        std::int64_t credited;
    };
    const Case cases[] = {
        {0, "com.zorva.spacecombat.blueprint_06", Result::SUCCESS, 210'000},
        {1, "com.zorva.spacecombat.blueprint_06", Result::CANCELLED, 0},
        {2, "com.zorva.spacecombat.blueprint_06", Result::FAILURE, 0},
        {7, "com.zorva.spacecombat.blueprint_06", Result::FAILURE, 0},
        {-1, "com.zorva.spacecombat.blueprint_06", Result::FAILURE, 0},
        // Sold, but nothing this front offered: nothing to credit.
        {0, "com.zorva.spacecombat.blueprint_99", Result::SUCCESS, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        GameState state;
        // A copy of the fixture's table with a fresh game state added, so no balance carries over
        // from one case to the next.
        GameServices installed = services_;
        installed.gameState = &state;
        ScopedGameServices scope(installed);
        IAPHelpers store;
        loadProducts(store);
        std::vector<Result> results;
        // Starts at a value no case expects, so a callback that never ran cannot pass for a
        // balance of 0.
        std::int64_t balanceAtCallback = -1;
        store.purchase(grelt::Id("blueprint_06"), [&](Result r) {
            results.push_back(r);
            balanceAtCallback = state.getCurrency(CurrencyKind::SOFT).getAmount();
        });
        store.purchase(grelt::Id("blueprint_06"), [&](Result) { ADD_FAILURE() << "ignored while busy"; });
        EXPECT_EQ(state.getCurrency(CurrencyKind::SOFT).getAmount(), 0) << "nothing before the store confirms";
        // Answers in place of the platform's store; the task posted by the purchase stays in the
        // queue and is not run in this test.
        purchases.onPurchaseAnswer(c.code, c.identifier);
        EXPECT_EQ(results, std::vector<Result>{c.result});
        EXPECT_EQ(balanceAtCallback, c.credited) << "credited before the callback runs";
        EXPECT_EQ(state.getCurrency(CurrencyKind::SOFT).getAmount(), c.credited);
        EXPECT_FALSE(store.isBusy());
    }
}

// blueprint_08 has a currency amount but was not in the store's product answer. The front must not
// become busy for it, since no answer would ever come to release it.
TEST_F(IAPHelpersTest, APurchaseOfAProductNotOnSaleIsIgnored) {
    IAPHelpers store;
    loadProducts(store);
    store.purchase(grelt::Id("blueprint_08"), [](Result) { ADD_FAILURE() << "never called"; });
    EXPECT_FALSE(store.isBusy());
    EXPECT_TRUE(posted.empty());
}

TEST_F(IAPHelpersTest, ThisPlatformsStoreFailsAPurchase) {
    IAPHelpers store;
    loadProducts(store);
    std::vector<Result> results;
    store.purchase(grelt::Id("blueprint_06"), [&](Result r) { results.push_back(r); });
    nextUpdate();
    EXPECT_EQ(results, std::vector<Result>{Result::FAILURE});
}

// The server's arrival list shows the order of events: the callback queues a time request, and the
// receipt must already be ahead of it.
TEST_F(IAPHelpersTest, AConfirmedPurchaseIsReportedBeforeItsCallbackRuns) {
    gameserver::LoopbackGameServer server(test::kOnlineTestKey, "quorlith2");
    ServerAccessor client(test::onlineSettings(server.url()));
    GameServices installed = services_;
    installed.server = &client;
    ScopedGameServices scope(installed);
    client.login();
    // Waiting for the login makes it the first arrival, so the receipt is expected at index 1
    // further down.
    ASSERT_TRUE(test::pumpUntil(client, [&] { return client.isLoggedIn(); }));

    IAPHelpers store;
    loadProducts(store);
    bool done = false;
    store.purchase(grelt::Id("blueprint_06"), [&](Result r) {
        EXPECT_EQ(r, Result::SUCCESS);
        // Queued now, so it goes out after whatever the purchase queued.
        client.getTime([&](const std::string&) { done = true; });
    });
    purchases.onPurchaseAnswer(0, "com.zorva.spacecombat.blueprint_06");
    ASSERT_TRUE(test::pumpUntil(client, [&] { return done; }));
    std::vector<std::string> paths;
    for (const auto& arrival : server.arrivals()) {
        paths.push_back(arrival.path);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"login_qv1/ios", "purchase-receipt", "time"}));
    EXPECT_NE(server.arrivals()[1].body.find("com.zorva.spacecombat.blueprint_06"), std::string::npos);
}

// The inner block destroys the front while its request is still open. The front must have
// withdrawn as listener by then, because the queued task runs afterwards and would otherwise call
// into a dead object.
TEST_F(IAPHelpersTest, AnAnswerAfterTheFrontIsGoneReachesNobody) {
    {
        IAPHelpers store;
        store.requestProducts([](bool) { ADD_FAILURE() << "dropped with the front"; });
    }
    EXPECT_EQ(purchases.getListener(), nullptr);
    nextUpdate();
}

} // namespace
} // namespace zorva

namespace zorva {
namespace {

// The ship offers are asked for with the packs; a store that sells them
// answers each purchase with its own outcome, and the front stays busy
// exactly while an answer is outstanding.
TEST(IAPHelpersScripted, ShipOffersAreListedAndEachPurchaseGetsItsOutcome) {
    // The answers scripted for blueprint_01 are used in order, one per purchase: failed,
    // purchased, cancelled. The fourth purchase finds none left and ends as a failure.
    test::ScriptedStore store;
    store.list("blueprint_01", "$4.99");
    store.list("blueprint_02", "$2.99");
    // The store has this product, but the front did not ask for it, so it must not show up among
    // the front's products.
    store.list("blueprint_99", "$1.00");
    store.answer("blueprint_01", os::AppStore::kFailed);
    store.answer("blueprint_01", os::AppStore::kPurchased);
    store.answer("blueprint_01", os::AppStore::kCancelled);
    GameServices table;
    table.purchases = &store;
    ScopedGameServices installed(table);
    IAPHelpers front;

    bool listed = false;
    front.requestProducts([&](bool ok) { listed = ok; });
    EXPECT_TRUE(front.isBusy());
    EXPECT_EQ(store.deliver(), 1);
    ASSERT_TRUE(listed);
    ASSERT_NE(front.findProduct(grelt::Id("blueprint_01")), nullptr);
    EXPECT_EQ(front.findProduct(grelt::Id("blueprint_01"))->price, "$4.99");
    EXPECT_NE(front.findProduct(grelt::Id("blueprint_02")), nullptr);
    EXPECT_EQ(front.findProduct(grelt::Id("blueprint_99")), nullptr) << "never asked for";

    std::vector<Result> results;
    for (int i = 0; i < 4; ++i) {
        front.purchase(grelt::Id("blueprint_01"), [&](Result r) { results.push_back(r); });
        EXPECT_TRUE(front.isBusy());
        // Tried while the first purchase is open, so it never reaches the store; the final count
        // of four covers the blueprint_01 purchases alone, failed and cancelled ones included.
        front.purchase(grelt::Id("blueprint_02"), [&](Result) { ADD_FAILURE() << "ignored while busy"; });
        store.deliver();
        EXPECT_FALSE(front.isBusy());
    }
    EXPECT_EQ(results, (std::vector<Result>{Result::FAILURE, Result::SUCCESS, Result::CANCELLED, Result::FAILURE}));
    EXPECT_EQ(store.purchased().size(), 4u);
}

} // namespace
} // namespace zorva
