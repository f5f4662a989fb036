#include "game/online/InAppPurchases.h"

#include "engine/controller/EngineController.h"

namespace zorva {

void InAppPurchases::init() {
    init([](std::function<void()> task) {
        if (grelt::svc().isInitialized()) {
            grelt::svc().timeManager().enqueueForNextUpdate(std::move(task));
        }
    });
}

void InAppPurchases::init(os::AppStore::Post post) {
    m_store = std::make_unique<os::AppStore>(std::move(post));
}

os::AppStore& InAppPurchases::store() {
    if (!m_store) {
        init();
    }
    return *m_store;
}

void InAppPurchases::requestProducts(const std::vector<std::string>& storeIdentifiers) {
    store().requestProducts(storeIdentifiers, [this](bool ok, std::vector<os::AppStore::Product> products) {
        onProductsAnswer(ok, std::move(products));
    });
}

void InAppPurchases::purchase(const std::string& storeIdentifier) {
    store().purchase(storeIdentifier,
                     [this](int code, const std::string& identifier) { onPurchaseAnswer(code, identifier); });
}

void InAppPurchases::onProductsAnswer(bool success, std::vector<os::AppStore::Product> products) {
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
