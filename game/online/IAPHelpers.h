#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Id.h"
#include "game/database/GameCurrency.h"
#include "game/online/InAppPurchases.h"
#include "game/state/Transaction.h"

namespace zorva {

// The game's front to the in-app store: the store's product list, one store
// operation at a time, results handed to the screens through stored
// callbacks, the soft currency each currency pack grants, and a purchase
// report to the game server for every purchase the store confirmed.
//
// A pack is credited here and nowhere else, and only when the store confirms
// its purchase (code 0): the pack's currency goes to the installed game
// state before the purchase callback runs with SUCCESS, so the currency slot
// only shows the result and saves the game. Main thread only.
class IAPHelpers : public InAppPurchases::Listener {
public:
    struct ProductInfo {
        std::string storeIdentifier;
        grelt::Id product;
        std::string price; // localised, as the store gives it
    };
    enum class PurchaseResult : std::int32_t {
        SUCCESS = 0,
        FAILURE = 1,
        // The store's code 1 (the player cancelled): nothing is shown.
        CANCELLED = 2,
        // Paid, but the pack's credits could not be written
        // (Reward::currencyPack): they are not given, and the refusal is
        // the window's to show.
        NOT_SAVED = 3,
    };

    IAPHelpers();
    ~IAPHelpers() override;
    IAPHelpers(const IAPHelpers&) = delete;
    IAPHelpers& operator=(const IAPHelpers&) = delete;

    const ProductInfo* findProduct(grelt::Id product) const;
    // The pack's currency; an amount of 0 of no kind for other products.
    GameCurrency getProductCurrency(grelt::Id product) const;
    const std::vector<ProductInfo>& getProducts() const { return m_products; }

    // Answers true at once once products were loaded; ignored (the callback
    // dropped unrun) while busy; else asks the store.
    void requestProducts(std::function<void(bool success)> callback);
    // Ignored while busy or for a product the list does not hold.
    void purchase(grelt::Id product, std::function<void(PurchaseResult result)> callback);
    bool isBusy() const { return m_busy; }

    void onProductsRequestFinished(bool success) override;
    void onPurchaseFinished(std::int32_t code, const std::string& productId) override;

    // The currency packs, by product name.
    static const std::vector<std::pair<const char*, std::int64_t>>& currencyPacks();
    // The real-money ship offers: the first exclusive ship with its bonus
    // goods, then every later one. Asked for with the packs.
    static const std::vector<const char*>& shipOffers();

private:
    // Adds the pack of the product the store sold under that identifier.
    // The pack's credits as one transaction of the state; NotOffered for a
    // product that is no pack.
    TransactionOutcome creditConfirmedPurchase(const std::string& storeIdentifier) const;

    // The run's store (services().purchases when this was made); null: none.
    InAppPurchases* m_purchases = nullptr;
    std::vector<ProductInfo> m_products;
    std::unordered_map<grelt::Id, GameCurrency> m_currencies;
    bool m_busy = false;
    bool m_productsLoaded = false;
    std::function<void(bool)> m_productsCallback;
    std::function<void(PurchaseResult)> m_purchaseCallback;
};

} // namespace zorva
