#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "os/AppStore.h"

namespace zorva {

// The platform side of the in-app store: asks the platform store for
// products and purchases and reports the outcomes to one listener. Answers
// always come later, from the engine's next update (or the poster given to
// init), never during the call; this platform's store has nothing to sell,
// so they are "products failed" and "purchase failed". The game controller
// makes the game's one first thing at start-up and installs it
// (services().purchases). Main thread only.
class InAppPurchases {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void onProductsRequestFinished(bool success) = 0;
        // `code` as the store's payment queue numbers it: 0 purchased,
        // 1 cancelled, anything else failed.
        virtual void onPurchaseFinished(std::int32_t code, const std::string& productId) = 0;
    };

    InAppPurchases() = default;
    virtual ~InAppPurchases() = default;
    InAppPurchases(const InAppPurchases&) = delete;
    InAppPurchases& operator=(const InAppPurchases&) = delete;

    // Connects to the platform store; answers are posted to the engine time
    // manager's next update. Called once at start-up.
    void init();
    // The same with answers handed to `post` (tests and tools).
    void init(os::AppStore::Post post);

    // Null clears.
    void setListener(Listener* listener) { m_listener = listener; }
    Listener* getListener() const { return m_listener; }

    // A stand-in store (a test's scripted one) answers these itself,
    // through onProductsAnswer and onPurchaseAnswer.
    virtual void requestProducts(const std::vector<std::string>& storeIdentifiers);
    virtual void purchase(const std::string& storeIdentifier);
    // What the last successful product request delivered.
    const std::vector<os::AppStore::Product>& getProducts() const { return m_products; }

    // The store's answers, as they reach the main thread: recorded, then
    // told to the listener that is registered at that moment (none: dropped).
    void onProductsAnswer(bool success, std::vector<os::AppStore::Product> products);
    void onPurchaseAnswer(std::int32_t code, const std::string& productId);

private:
    os::AppStore& store();

    std::unique_ptr<os::AppStore> m_store;
    // Answers are kept through a scene change's clearing of the engine's
    // queue, so one may arrive after this object has gone: it then finds
    // this token expired and does nothing.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
    Listener* m_listener = nullptr;
    std::vector<os::AppStore::Product> m_products;
};

} // namespace zorva
