#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/online/InAppPurchases.h"
#include "os/AppStore.h"

namespace zorva::test {

// A store with products to sell, for the tests of everything that buys with
// real money. Install it as services().purchases before the store front
// (IAPHelpers) is made. It answers the way a platform store does: never
// during the call but when the test says so (deliver()), so a test can look
// at the screen while an answer is outstanding (the front is busy then).
//
//   ScriptedStore store;
//   store.list("blueprint_01", "$4.99");
//   store.answer("blueprint_01", os::AppStore::kFailed);   // first purchase
//   store.answer("blueprint_01", os::AppStore::kPurchased); // the retry
//   table.purchases = &store;
//   IAPHelpers front;
//   ...
//   store.deliver();
//
// A product request answers with every listed product whose identifier was
// asked for, or fails while failProducts is set. A purchase answers with
// the next outcome scripted for its product; with none left, kFailed.
class ScriptedStore : public InAppPurchases {
public:
    void list(std::string identifier, std::string price) { m_listed.push_back({std::move(identifier), std::move(price)}); }
    void answer(const std::string& identifier, int code) { m_outcomes[identifier].push_back(code); }
    void setFailProducts(bool fail) { m_failProducts = fail; }

    void requestProducts(const std::vector<std::string>& identifiers) override {
        ++m_productRequests;
        std::vector<os::AppStore::Product> products;
        for (const os::AppStore::Product& product : m_listed) {
            for (const std::string& asked : identifiers) {
                if (asked == product.identifier) products.push_back(product);
            }
        }
        const bool ok = !m_failProducts;
        m_pending.push_back([this, ok, products = std::move(products)]() mutable {
            onProductsAnswer(ok, std::move(products));
        });
    }

    void purchase(const std::string& identifier) override {
        m_purchased.push_back(identifier);
        int code = os::AppStore::kFailed;
        auto found = m_outcomes.find(identifier);
        if (found != m_outcomes.end() && !found->second.empty()) {
            code = found->second.front();
            found->second.pop_front();
        }
        m_pending.push_back([this, code, identifier] { onPurchaseAnswer(code, identifier); });
    }

    // Runs the answers outstanding now, oldest first; how many ran.
    int deliver() {
        int count = 0;
        while (!m_pending.empty()) {
            auto next = std::move(m_pending.front());
            m_pending.pop_front();
            next();
            ++count;
        }
        return count;
    }
    bool hasPending() const { return !m_pending.empty(); }
    // The identifiers purchases were asked for, in order.
    const std::vector<std::string>& purchased() const { return m_purchased; }
    int productRequests() const { return m_productRequests; }

private:
    std::vector<os::AppStore::Product> m_listed;
    std::map<std::string, std::deque<int>> m_outcomes;
    std::deque<std::function<void()>> m_pending;
    std::vector<std::string> m_purchased;
    int m_productRequests = 0;
    bool m_failProducts = false;
};

} // namespace zorva::test
