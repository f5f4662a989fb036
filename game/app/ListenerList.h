#pragma once

#include <algorithm>
#include <vector>

namespace zorva {

// Listeners in the order they were added, each at most once, not owned.
// A notification reaches every listener that was on the list when it began
// and is still on it when its turn comes: a listener may remove itself or
// another one from inside its call, or add one, and no other listener
// misses the notification or hears it twice. Main thread only.
template <class Listener>
class ListenerList {
public:
    void add(Listener* listener) {
        if (listener != nullptr && !contains(listener)) m_listeners.push_back(listener);
    }
    void remove(Listener* listener) { std::erase(m_listeners, listener); }
    void clear() { m_listeners.clear(); }
    bool contains(const Listener* listener) const {
        return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
    }

    // call(listener&) for each listener, in list order.
    template <class Call>
    void notify(Call&& call) const {
        const std::vector<Listener*> snapshot = m_listeners;
        for (Listener* listener : snapshot) {
            if (contains(listener)) call(*listener);
        }
    }

private:
    std::vector<Listener*> m_listeners;
};

} // namespace zorva
