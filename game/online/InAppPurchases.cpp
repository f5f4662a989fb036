/*
 * Passes product and purchase requests to the platform's store and its answers on to the one
 * listener. The store gets a post function at creation, by default one that queues tasks for the
 * time manager's next update.
 */
#include "game/online/InAppPurchases.h"

#include "engine/controller/EngineController.h"
#include "engine/core/TimeManager.h"

namespace zorva {

void InAppPurchases::init() {
    init([](std::function<void()> task) {
        // Without a running engine there is no queue, and the task is dropped.
        if (grelt::svc().isInitialized()) {
            // The store's answer outlives a scene change: the purchase is
            // made, and only this answer credits it.
            grelt::svc().timeManager().enqueueForNextUpdate(std::move(task), grelt::TimeManager::OnClear::Keep);
        }
    });
}

void InAppPurchases::init(os::AppStore::Post post) {
    m_store = std::make_unique<os::AppStore>(std::move(post));
}

os::AppStore& InAppPurchases::store() {
    // Made at first use, so an init with another post function has to come before the first
    // request to spare the default one.
    if (!m_store) {
        init();
    }
    return *m_store;
}

void InAppPurchases::requestProducts(const std::vector<std::string>& storeIdentifiers) {
    store().requestProducts(storeIdentifiers, [this, alive = std::weak_ptr<const bool>(m_alive)](
                                                  bool ok, std::vector<os::AppStore::Product> products) {
        // The lambda holds a bare this, so m_alive is checked before any member is touched; once
        // it has expired, the answer is dropped.
        if (!alive.expired()) onProductsAnswer(ok, std::move(products));
    });
}

void InAppPurchases::purchase(const std::string& storeIdentifier) {
    store().purchase(storeIdentifier, [this, alive = std::weak_ptr<const bool>(m_alive)](
                                          int code, const std::string& identifier) {
        if (!alive.expired()) onPurchaseAnswer(code, identifier);
    });
}

void InAppPurchases::onProductsAnswer(bool success, std::vector<os::AppStore::Product> products) {
    // Stored before the listener is called, because IAPHelpers reads the products within that
    // call; a failure empties the list.
    m_products = success ? std::move(products) : std::vector<os::AppStore::Product>();
    if (m_listener) {
        m_listener->onProductsRequestFinished(success);
    }
}

void InAppPurchases::onPurchaseAnswer(std::int32_t code, const std::string& productId) {
    if (m_listener) {
        m_listener->onPurchaseFinished(code, productId);
    }
}

} // namespace zorva
