/*
 * Answers every product request and purchase with failure: the callback, when there is one, goes
 * through m_post rather than being called here.
 */
#include "os/AppStore.h"

namespace os {

AppStore::AppStore(Post post) : m_post(std::move(post)) {}

void AppStore::requestProducts(const std::vector<std::string>&, ProductsDone done) {
    if (done) {
        m_post([done = std::move(done)] { done(false, {}); });
    }
}

void AppStore::purchase(const std::string& identifier, PurchaseDone done) {
    if (done) {
        m_post([done = std::move(done), identifier] { done(kFailed, identifier); });
    }
}

} // namespace os
