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

// Tasks to drop in the queue.
template <class Queue>
std::size_t countDropped(std::mutex& mutex, const Queue& queue) {
    std::lock_guard lock(mutex);
    std::size_t count = 0;
    for (const auto& queued : queue) count += queued.onClear == TimeManager::OnClear::Drop ? 1 : 0;
    return count;
}

// Takes the first task to drop out of the queue into `task`, keeping the
// order of the rest; false when none is left.
template <class Queue>
bool takeDropped(std::mutex& mutex, Queue& queue, TimeManager::Task& task) {
    std::lock_guard lock(mutex);
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (it->onClear == TimeManager::OnClear::Drop) {
            task = std::move(it->task);
            queue.erase(it);
            return true;
        }
    }
    return false;
}

// Drops the tasks to drop that the queue holds now, one at a time, each
// destroyed outside the lock: its captures may post again, and what they
// post stays. Asks for no memory: a scene's teardown runs it, and the
// game's at the end of a run.
template <class Queue>
void dropTasks(std::mutex& mutex, Queue& queue) {
    TimeManager::Task task;
    for (std::size_t left = countDropped(mutex, queue); left > 0 && takeDropped(mutex, queue, task); --left) {
        task = nullptr;
    }
}

} // namespace

void TimeManager::clearTasks() {
    dropTasks(m_incomingMutex, m_incoming);
    dropTasks(m_currentMutex, m_current);
}

void TimeManager::clear() {
    // One at a time, each destroyed outside the lock: its captures may post
    // again, and what they post is dropped in turn.
    const auto drain = [](std::mutex& mutex, std::deque<QueuedTask>& queue) {
        for (;;) {
            Task task;
            {
                std::lock_guard lock(mutex);
                if (queue.empty()) return;
                task = std::move(queue.front().task);
                queue.pop_front();
            }
        }
    };
    drain(m_incomingMutex, m_incoming);
    drain(m_currentMutex, m_current);
    m_timers.clear();
    m_listeners.clear();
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
