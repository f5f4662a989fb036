/*
 * Picks the maker for a path by its suffix. Entries are kept sorted by rank when they are
 * registered, and create() walks them in that order, so the first matching suffix wins.
 */
#include "engine/resources/ResourceHolderFactory.h"

#include <algorithm>
#include <array>

namespace grelt {

namespace {

constexpr std::array<std::string_view, 8> kEngineOrder = {
    ".texture", ".shader", ".mtl", ".mesh", ".anim", ".vfx", ".entity", ".world"};

// The rank is the place in the list above: ".texture" is 0, ".mesh" is 3, and an unlisted suffix
// gets 8, behind all listed ones.
int rankOf(std::string_view suffix) {
    for (std::size_t i = 0; i < kEngineOrder.size(); ++i) {
        if (kEngineOrder[i] == suffix) {
            return static_cast<int>(i);
        }
    }
    return static_cast<int>(kEngineOrder.size());
}

} // namespace

// An empty suffix is refused because it would match every path. A repeated one fails and leaves
// the first maker in place.
bool ResourceHolderFactory::registerSuffix(std::string suffix, Make make) {
    if (suffix.empty() || !make || hasSuffix(suffix)) {
        return false;
    }
    const int rank = rankOf(suffix);
    // Stable: equal ranks keep registration order.
    auto at = std::upper_bound(m_entries.begin(), m_entries.end(), rank,
                               [](int r, const Entry& entry) { return r < entry.rank; });
    m_entries.insert(at, Entry{std::move(suffix), rank, std::move(make)});
    return true;
}

bool ResourceHolderFactory::hasSuffix(std::string_view suffix) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& entry) { return entry.suffix == suffix; });
}

std::shared_ptr<IResourceHolder> ResourceHolderFactory::create(std::string_view path) const {
    for (const Entry& entry : m_entries) {
        // The length test keeps the subtraction below from wrapping on short paths.
        if (path.size() >= entry.suffix.size() &&
            path.compare(path.size() - entry.suffix.size(), entry.suffix.size(), entry.suffix) == 0) {
            return entry.make();
        }
    }
    return nullptr;
}

} // namespace grelt
