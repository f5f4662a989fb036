#include "game/app/DelayedCallList.h"

#include <iterator>
#include <utility>

namespace zorva::utils {

void DelayedCallList::add(Call call, float delaySeconds) {
    // While the list is being walked a new entry waits aside: appending in
    // place could move the entries under the walk, and a chain of zero-delay
    // calls would never let the update end.
    (m_updating ? m_added : m_entries).push_back(Entry{std::move(call), delaySeconds});
}

void DelayedCallList::update(float dt) {
    std::size_t visited = 0;
    m_updating = true;
    // Settles the list also when a call throws: the entries visited and fired
    // go, the additions join at the end.
    struct Settle {
        DelayedCallList& list;
        const std::size_t& visited;
        ~Settle() {
            list.m_updating = false;
            auto& entries = list.m_entries;
            std::size_t kept = 0;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (i >= visited || entries[i].remaining > 0.0f) {
                    if (kept != i) {
                        entries[kept] = std::move(entries[i]);
                    }
                    ++kept;
                }
            }
            entries.resize(kept);
            std::move(list.m_added.begin(), list.m_added.end(), std::back_inserter(entries));
            list.m_added.clear();
        }
    } settle{*this, visited};
    while (visited < m_entries.size()) {
        Entry& entry = m_entries[visited++];
        entry.remaining -= dt;
        if (entry.remaining <= 0.0f && entry.call) {
            entry.call();
        }
    }
}

} // namespace zorva::utils
