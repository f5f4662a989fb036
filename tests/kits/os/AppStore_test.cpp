#include "os/AppStore.h"

#include <gtest/gtest.h>

namespace os {
namespace {

TEST(AppStore, AnswersFailedLaterThroughThePosterNeverDuringTheCall) {
    std::vector<std::function<void()>> posted;
    AppStore store([&](std::function<void()> task) { posted.push_back(std::move(task)); });
    EXPECT_FALSE(store.canMakePayments());

    int productsAnswers = 0;
    store.requestProducts({"blueprint_04"}, [&](bool ok, std::vector<AppStore::Product> products) {
        ++productsAnswers;
        EXPECT_FALSE(ok);
        EXPECT_TRUE(products.empty());
    });
    std::vector<std::pair<int, std::string>> purchases;
    store.purchase("blueprint_05", [&](int code, const std::string& id) { purchases.emplace_back(code, id); });
    EXPECT_EQ(productsAnswers, 0);
    EXPECT_TRUE(purchases.empty());

    ASSERT_EQ(posted.size(), 2u);
    for (auto& task : posted) {
        task();
    }
    EXPECT_EQ(productsAnswers, 1);
    EXPECT_EQ(purchases, (std::vector<std::pair<int, std::string>>{{AppStore::kFailed, "blueprint_05"}}));
}

} // namespace
} // namespace os
