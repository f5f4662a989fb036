#pragma once

#include <functional>
#include <string>
#include <vector>

namespace os {

// The application store. A desktop has no store account to charge, so every
// product request answers "failed" and every purchase "failed" — always
// later, through the poster given at construction (the game hands the
// engine's next-update queue), never during the call, and never not at all:
// a caller waiting for an answer always gets one.
class AppStore {
public:
    // The outcome of a purchase, as the store's payment queue numbers it.
    static constexpr int kPurchased = 0;
    static constexpr int kCancelled = 1;
    static constexpr int kFailed = 2;

    struct Product {
        std::string identifier;
        std::string localizedPrice;
    };
    using Post = std::function<void(std::function<void()> task)>;
    using ProductsDone = std::function<void(bool ok, std::vector<Product> products)>;
    using PurchaseDone = std::function<void(int code, const std::string& identifier)>;

    explicit AppStore(Post post);

    bool canMakePayments() const { return false; }
    void requestProducts(const std::vector<std::string>& identifiers, ProductsDone done);
    void purchase(const std::string& identifier, PurchaseDone done);

private:
    Post m_post;
};

} // namespace os
