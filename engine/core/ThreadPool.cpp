#include "engine/core/ThreadPool.h"

#include <cstdio>
#include <exception>

namespace grelt {

ThreadPool::ThreadPool(std::size_t threadCount) : m_threadCount(threadCount) {
    start();
}

ThreadPool::~ThreadPool() {
    stopAndJoin();
    std::deque<Task> dropped;
    {
        std::lock_guard lock(m_lock);
        dropped.swap(m_queue);
    }
    m_inFlight.fetch_sub(static_cast<std::int64_t>(dropped.size()), std::memory_order_acq_rel);
}

void ThreadPool::start() {
    std::lock_guard lock(m_lock);
    m_stop = false;
    m_threads.reserve(m_threadCount);
    for (std::size_t i = 0; i < m_threadCount; ++i) {
        m_threads.emplace_back([this] { workerLoop(); });
    }
}

void ThreadPool::stopAndJoin() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    for (auto& thread : threads) {
        thread.join();
    }
}

void ThreadPool::enqueue(Task task) {
    {
        std::lock_guard lock(m_lock);
        m_queue.push_back(std::move(task));
        m_inFlight.fetch_add(1, std::memory_order_acq_rel);
    }
    m_wake.notify_one();
}

void ThreadPool::suspend() {
    stopAndJoin();
}

void ThreadPool::resume() {
    {
        std::lock_guard lock(m_lock);
        if (!m_threads.empty()) {
            return;
        }
    }
    start();
}

bool ThreadPool::isSuspended() const {
    std::lock_guard lock(m_lock);
    return m_stop;
}

void ThreadPool::workerLoop() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop) {
                return;
            }
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // A throwing task must not take the process down (std::terminate on
        // a worker thread); it counts as done.
        try {
            task();
        } catch (const std::exception& e) {
            m_failed.fetch_add(1, std::memory_order_acq_rel);
            std::fprintf(stderr, "ThreadPool: task failed: %s\n", e.what());
        } catch (...) {
            m_failed.fetch_add(1, std::memory_order_acq_rel);
            std::fprintf(stderr, "ThreadPool: task failed\n");
        }
        try {
            task = nullptr;
        } catch (...) {
        }
        m_inFlight.fetch_sub(1, std::memory_order_acq_rel);
    }
}

} // namespace grelt
