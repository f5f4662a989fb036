#include "engine/core/TimeManager.h"

#include <utility>

namespace grelt {

void TimeManager::registerTimeListener(ITimeListener* listener) {
    if (!listener || isListenerActive(listener)) {
        return;
    }
    m_listeners.push_back({listener, true});
}

void TimeManager::unregisterTimeListener(ITimeListener* listener) {
    for (auto& entry : m_listeners) {
        if (entry.active && entry.listener == listener) {
            entry.active = false;
            return;
        }
    }
}

bool TimeManager::isListenerActive(const ITimeListener* listener) const {
    for (const auto& entry : m_listeners) {
        if (entry.active && entry.listener == listener) {
            return true;
        }
    }
    return false;
}

void TimeManager::enqueueForNextUpdate(Task task, OnClear onClear) {
    std::lock_guard lock(m_incomingMutex);
    m_incoming.push_back({std::move(task), onClear});
}

void TimeManager::addTimer(Task callback, float delaySeconds) {
    m_timers.push_back({std::move(callback), delaySeconds, false});
}

namespace {

// Moves the tasks to drop out of the queue, keeping the order of the rest.
template <class Queue>
void takeDropped(Queue& queue, Queue& dropped) {
    Queue kept;
    for (auto& queued : queue) {
        (queued.onClear == TimeManager::OnClear::Keep ? kept : dropped).push_back(std::move(queued));
    }
    queue.swap(kept);
}

} // namespace

void TimeManager::clearTasks() {
    std::deque<QueuedTask> dropped;
    {
        std::lock_guard lock(m_incomingMutex);
        takeDropped(m_incoming, dropped);
    }
    {
        std::lock_guard lock(m_currentMutex);
        takeDropped(m_current, dropped);
    }
    // The tasks die here, outside the locks: their captures may post again.
}

void TimeManager::update(float dt) {
    for (;;) {
        Task task;
        {
            std::lock_guard lock(m_currentMutex);
            if (m_current.empty()) {
                break;
            }
            task = std::move(m_current.front().task);
            m_current.pop_front();
        }
        task();
    }

    {
        std::deque<QueuedTask> incoming;
        {
            std::lock_guard lock(m_incomingMutex);
            incoming.swap(m_incoming);
        }
        std::lock_guard lock(m_currentMutex);
        for (auto& task : incoming) {
            m_current.push_back(std::move(task));
        }
    }

    // std::list: entries appended during the walk are reached by it, and no
    // entry is unlinked before cleanup, so the iterator stays good.
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (it->active) {
            it->listener->onUpdate();
        }
    }

    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        // A fired timer waits for cleanup; it never fires twice, even when
        // two updates run without a cleanup between them.
        if (it->fired) {
            continue;
        }
        it->remaining -= dt;
        if (it->remaining <= 0.0f) {
            it->remaining = 0.0f;
            it->fired = true;
            it->callback();
        }
    }
}

void TimeManager::cleanup() {
    m_listeners.remove_if([](const ListenerEntry& entry) { return !entry.active; });
    m_timers.remove_if([](const TimerEntry& entry) { return entry.fired; });
}

std::size_t TimeManager::getQueuedTaskCount() const {
    std::size_t count = 0;
    {
        std::lock_guard lock(m_incomingMutex);
        count += m_incoming.size();
    }
    std::lock_guard lock(m_currentMutex);
    return count + m_current.size();
}

} // namespace grelt
