#pragma once

#include "engine/core/ITimeListener.h"
#include "engine/core/NonCopyable.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>

namespace grelt {

// Per-frame listeners, posted tasks and one-shot timers of the engine or of
// one world.
//
// update(dt): (1) runs and drops every task of the current queue; (2) moves
// the incoming queue behind it, so a task posted now runs in the *next*
// update; (3) calls the active listeners in registration order; (4) counts
// timers down and fires each once when it reaches zero. cleanup() then drops
// unregistered listeners and fired timers.
//
// Only enqueueForNextUpdate may be called from other threads.
class TimeManager : public NonCopyable {
public:
    using Task = std::function<void()>;
    // What clearTasks does with a queued task. Work of the current scene
    // (scene switches, a window's deferred action) goes with it; an answer
    // from outside (a store or server result, a cloud-save completion) is
    // kept until it has run, since nobody would ask again.
    enum class OnClear { Drop, Keep };

    TimeManager() = default;
    ~TimeManager() = default;

    // Appends an active entry unless the listener already has one. Null is ignored.
    void registerTimeListener(ITimeListener* listener);
    // Marks the listener's active entry inactive; it is unlinked at cleanup.
    void unregisterTimeListener(ITimeListener* listener);

    // Any thread. Runs in a later update on the updating thread.
    void enqueueForNextUpdate(Task task, OnClear onClear = OnClear::Drop);
    // Fires once, in the update where the remaining time reaches <= 0.
    void addTimer(Task callback, float delaySeconds);
    // Drops every queued task posted with OnClear::Drop unrun; those kept,
    // listeners and timers stay.
    void clearTasks();
    // Drops every listener, timer and queued task, unrun, asking for no
    // memory: a world's teardown, which destructors run.
    void clear();

    // A task that throws leaves the update with its exception; the tasks
    // behind it stay queued for the next update.
    void update(float dt);
    void cleanup();

    // Listener entries, active or awaiting cleanup.
    std::size_t getListenerEntryCount() const { return m_listeners.size(); }
    bool isListenerActive(const ITimeListener* listener) const;
    // Timer entries, pending or fired and awaiting cleanup.
    std::size_t getTimerCount() const { return m_timers.size(); }
    // Tasks in both queues.
    std::size_t getQueuedTaskCount() const;

private:
    struct ListenerEntry {
        ITimeListener* listener;
        bool active;
    };
    struct TimerEntry {
        Task callback;
        float remaining;
        bool fired;
    };

    struct QueuedTask {
        Task task;
        OnClear onClear;
    };

    std::list<ListenerEntry> m_listeners;
    std::list<TimerEntry> m_timers;
    mutable std::mutex m_currentMutex;
    std::deque<QueuedTask> m_current;
    mutable std::mutex m_incomingMutex;
    std::deque<QueuedTask> m_incoming;
};

} // namespace grelt
