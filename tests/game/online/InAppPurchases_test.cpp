#include "game/online/InAppPurchases.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorva {
namespace {

class Answers : public InAppPurchases::Listener {
public:
    void onProductsRequestFinished(bool success) override { heard.push_back(success ? "products ok" : "products failed"); }
    void onPurchaseFinished(std::int32_t code, const std::string& productId) override {
        heard.push_back("purchase " + std::to_string(code) + " " + productId);
    }
    std::vector<std::string> heard;
};

// The store's answers are kept through a scene change's clearing of the
// engine's queue; one that arrives after the store layer has gone (the
// game shut down in between) must find nothing to call.
TEST(InAppPurchases, AnAnswerArrivingAfterTheStoreLayerWentDoesNothing) {
    std::vector<std::function<void()>> posted;
    Answers listener;
    auto purchases = std::make_unique<InAppPurchases>();
    purchases->init([&](std::function<void()> task) { posted.push_back(std::move(task)); });
    purchases->setListener(&listener);
    purchases->requestProducts({"com.zorva.spacecombat.blueprint_04"});
    purchases->purchase("com.zorva.spacecombat.blueprint_04");
    ASSERT_EQ(posted.size(), 2u);
    posted[0]();
    EXPECT_EQ(listener.heard, std::vector<std::string>{"products failed"});

    purchases.reset();
    posted[1]();
    EXPECT_EQ(listener.heard, std::vector<std::string>{"products failed"});
}

} // namespace
} // namespace zorva
