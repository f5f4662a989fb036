/*
 * Keeps the store's product list and runs one store operation at a time, with m_busy as the gate.
 * A request or purchase stores its callback and calls the store; the store's answer comes back
 * through the listener methods, which clear the gate and run the callback. Products must be loaded
 * before a purchase, since both the purchase and the credit look the product up in that list. A
 * confirmed purchase is credited first, then reported to the server, and last told to the
 * callback.
 */
#include "game/online/IAPHelpers.h"

#include "game/app/GameServices.h"
#include "game/online/ServerAccessor.h"
#include "game/state/GameState.h"
#include "game/state/Reward.h"

namespace zorva {

const std::vector<std::pair<const char*, std::int64_t>>& IAPHelpers::currencyPacks() {
    static const std::vector<std::pair<const char*, std::int64_t>> packs = {
        {"blueprint_04", 50'000},  {"blueprint_05", 100'000}, {"blueprint_06", 210'000},
        {"blueprint_07", 420'000}, {"blueprint_08", 840'000},
    };
    return packs;
}

const std::vector<const char*>& IAPHelpers::shipOffers() {
    static const std::vector<const char*> offers = {"blueprint_01", "blueprint_02"};
    return offers;
}

IAPHelpers::IAPHelpers() : m_purchases(services().purchases) {
    if (m_purchases != nullptr) {
        m_purchases->setListener(this);
    }
    for (const auto& [name, amount] : currencyPacks()) {
        // Keyed by the bare product name, the same form onProductsRequestFinished cuts from the
        // store's identifier, so the two match.
        m_currencies[grelt::Id(name)] = MakeCurrency(amount, CurrencyKind::SOFT);
    }
}

IAPHelpers::~IAPHelpers() {
    // Unregisters only itself: if another listener has been set since, that one stays.
    if (m_purchases != nullptr && m_purchases->getListener() == this) {
        m_purchases->setListener(nullptr);
    }
}

const IAPHelpers::ProductInfo* IAPHelpers::findProduct(grelt::Id product) const {
    for (const ProductInfo& info : m_products) {
        if (info.product == product) {
            return &info;
        }
    }
    return nullptr;
}

GameCurrency IAPHelpers::getProductCurrency(grelt::Id product) const {
    const auto found = m_currencies.find(product);
    // A product that is no pack, such as a ship offer, gets a default currency instead of an
    // error.
    return found == m_currencies.end() ? GameCurrency{} : found->second;
}

void IAPHelpers::requestProducts(std::function<void(bool success)> callback) {
    if (m_productsLoaded) {
        if (callback) {
            callback(true);
        }
        return;
    }
    if (m_busy) {
        return;
    }
    m_products.clear();
    if (m_purchases == nullptr) {
        // No store in this run: the request fails at once.
        if (callback) {
            callback(false);
        }
        return;
    }
    // Set before the store is called: the answer clears it, so setting it afterwards could leave
    // it stuck if the answer came within the call.
    m_busy = true;
    m_productsCallback = std::move(callback);
    std::vector<std::string> identifiers;
    for (const auto& [name, amount] : currencyPacks()) {
        identifiers.emplace_back(name);
    }
    for (const char* offer : shipOffers()) {
        identifiers.emplace_back(offer);
    }
    m_purchases->requestProducts(identifiers);
}

void IAPHelpers::purchase(grelt::Id product, std::function<void(PurchaseResult result)> callback) {
    if (m_busy) {
        return;
    }
    const ProductInfo* info = findProduct(product);
    // The callback is dropped unrun here too, so a caller hears nothing about a product that was
    // not loaded.
    if (!info || m_purchases == nullptr) {
        return;
    }
    m_busy = true;
    m_purchaseCallback = std::move(callback);
    m_purchases->purchase(info->storeIdentifier);
}

void IAPHelpers::onProductsRequestFinished(bool success) {
    m_products.clear();
    if (success && m_purchases != nullptr) {
        // The store's identifiers name the product last ("<prefix>.blueprint_04"
        // or plain "blueprint_04").
        for (const os::AppStore::Product& product : m_purchases->getProducts()) {
            const std::size_t dot = product.identifier.rfind('.');
            // Without a dot the whole identifier is the name; with several, only the part after
            // the last one counts.
            const std::string name = dot == std::string::npos ? product.identifier : product.identifier.substr(dot + 1);
            m_products.push_back({product.identifier, grelt::Id(name), product.localizedPrice});
        }
    }
    m_busy = false;
    // After a failure this stays false, so the next request asks the store again instead of
    // answering at once.
    m_productsLoaded = success;
    if (m_productsCallback) {
        // The gate is open and the member emptied before the callback runs, so the callback can
        // itself start a purchase or another request.
        auto callback = std::move(m_productsCallback);
        m_productsCallback = nullptr;
        callback(success);
    }
}

TransactionOutcome IAPHelpers::creditConfirmedPurchase(const std::string& storeIdentifier) const {
    GameState* state = services().gameState;
    if (!state) {
        return TransactionOutcome::NotOffered;
    }
    for (const ProductInfo& info : m_products) {
        // Compares the store's full identifier, not the bare name, since that is what the store
        // reports for a purchase.
        if (info.storeIdentifier == storeIdentifier) {
            return Reward::currencyPack(*state, getProductCurrency(info.product));
        }
    }
    return TransactionOutcome::NotOffered;
}

void IAPHelpers::onPurchaseFinished(std::int32_t code, const std::string& productId) {
    PurchaseResult result = PurchaseResult::FAILURE;
    if (code == os::AppStore::kPurchased) {
        const TransactionOutcome credited = creditConfirmedPurchase(productId);
        if (ServerAccessor* server = services().server) {
            // Written whatever became of the credit, as the store has confirmed the purchase
            // either way.
            server->writeReceipt(productId);
        }
        // NotSaved alone is told apart; NotOffered, the outcome without a credit, also ends as
        // SUCCESS.
        result = credited == TransactionOutcome::NotSaved ? PurchaseResult::NOT_SAVED : PurchaseResult::SUCCESS;
    } else if (code == os::AppStore::kCancelled) {
        result = PurchaseResult::CANCELLED;
    }
    m_busy = false;
    if (m_purchaseCallback) {
        auto callback = std::move(m_purchaseCallback);
        m_purchaseCallback = nullptr;
        callback(result);
    }
}

} // namespace zorva
