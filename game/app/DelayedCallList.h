#pragma once

#include <functional>
#include <vector>

namespace zorva::utils {

// Functions to call once after a delay, advanced by the owner's update with
// the game frame time.
class DelayedCallList {
public:
    using Call = std::function<void()>;

    void add(Call call, float delaySeconds);

    // Counts every entry down by dt, in the order added, and calls those that
    // reach zero; they are removed at the end of the update. A call added by a
    // function during the update waits for a later update, even with delay 0.
    void update(float dt);

    bool empty() const { return m_entries.empty(); }

private:
    struct Entry {
        Call call;
        float remaining;
    };

    std::vector<Entry> m_entries;
    bool m_updating = false;
    std::vector<Entry> m_added;
};

} // namespace zorva::utils
