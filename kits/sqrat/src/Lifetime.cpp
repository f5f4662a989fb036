#include "sqrat/Lifetime.h"

#include <mutex>
#include <unordered_map>

namespace Sqrat::detail {

namespace {
struct Registry {
    std::mutex mutex;
    // Weak entries: the instances own the tokens, so an address nobody
    // references any more costs only a stale entry, swept now and then.
    std::unordered_map<const void*, std::weak_ptr<LifeToken>> tokens;
    size_t insertsSinceSweep = 0;

    void sweep() {
        for (auto it = tokens.begin(); it != tokens.end();) {
            if (it->second.expired()) {
                it = tokens.erase(it);
            } else {
                ++it;
            }
        }
        insertsSinceSweep = 0;
    }
};

Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

std::shared_ptr<LifeToken> RegistryToken(const void* address) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto& slot = r.tokens[address];
    if (auto token = slot.lock()) return token;
    auto token = std::make_shared<LifeToken>();
    slot = token;
    if (++r.insertsSinceSweep >= 4096) r.sweep();
    return token;
}

void RegistryRelease(const void* address) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.tokens.find(address);
    if (it == r.tokens.end()) return;
    if (auto token = it->second.lock()) token->alive = false;
    r.tokens.erase(it);
}

}  // namespace Sqrat::detail
