#include "engine/core/ThreadPool.h"

#include <cstdio>
#include <system_error>

namespace grelt {

namespace {
// Whether a pool short of workers has been told since every pool last
// started whole: the loader makes a pool for every load, and a system that
// cannot start threads would otherwise say so at each one.
std::atomic<bool> g_shortTold{false};
} // namespace

ThreadPool::ThreadPool(std::size_t threadCount, Spawn spawn) : m_threadCount(threadCount), m_spawn(std::move(spawn)) {
    start();
}

ThreadPool::~ThreadPool() {
    stopAndJoin();
    // Tasks not started are dropped one at a time, each destroyed outside
    // the lock, without asking for memory: a load given up when memory ran
    // out takes its pool with it.
    for (;;) {
        Queued dropped;
        {
            std::lock_guard lock(m_lock);
            if (m_queue.empty()) break;
            dropped = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_inFlight.fetch_sub(1, std::memory_order_acq_rel);
    }
}

void ThreadPool::start() {
    std::lock_guard lock(m_lock);
    m_stop = false;
    // The workers that do start take every task; the owner runs them
    // itself when none did (runOne).
    const auto tell = [this](const char* why) {
        if (g_shortTold.exchange(true)) return;
        std::fprintf(stderr, "ThreadPool: %zu of %zu worker threads started (%s)\n", m_threads.size(), m_threadCount,
                     why);
    };
    try {
        m_threads.reserve(m_threadCount);
        while (m_threads.size() < m_threadCount) {
            std::function<void()> body = [this] { workerLoop(); };
            // The thread lands in reserved room: once it runs, it is held.
            m_threads.push_back(m_spawn ? m_spawn(std::move(body)) : std::thread(std::move(body)));
        }
        g_shortTold.store(false);
    } catch (const std::system_error& error) {
        tell(error.what());
    } catch (const std::bad_alloc&) {
        tell("out of memory");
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

void ThreadPool::enqueue(Task task, Done done) {
    {
        std::lock_guard lock(m_lock);
        m_queue.push_back(Queued{std::move(task), std::move(done)});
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
        if (!m_stop) {
            return;
        }
    }
    start();
}

bool ThreadPool::isSuspended() const {
    std::lock_guard lock(m_lock);
    return m_stop;
}

std::size_t ThreadPool::getRunningThreadCount() const {
    std::lock_guard lock(m_lock);
    return m_threads.size();
}

bool ThreadPool::runOne() {
    Queued queued;
    {
        std::lock_guard lock(m_lock);
        if (m_queue.empty()) {
            return false;
        }
        queued = std::move(m_queue.front());
        m_queue.pop_front();
    }
    runTask(queued);
    return true;
}

void ThreadPool::runTask(Queued& queued) {
    // A throwing task must not take the process down (std::terminate on a
    // worker thread); it counts as done, and whoever waits on it is told.
    std::exception_ptr failure;
    try {
        queued.task();
    } catch (...) {
        failure = std::current_exception();
        m_failed.fetch_add(1, std::memory_order_acq_rel);
    }
    if (failure && !queued.done) {
        // Nobody else hears of it.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ThreadPool: task failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "ThreadPool: task failed\n");
        }
    }
    if (queued.done) {
        try {
            queued.done(failure);
        } catch (...) {
        }
    }
    failure = nullptr;
    try {
        queued = Queued{};
    } catch (...) {
    }
    m_inFlight.fetch_sub(1, std::memory_order_acq_rel);
}

void ThreadPool::workerLoop() {
    for (;;) {
        Queued queued;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop) {
                return;
            }
            queued = std::move(m_queue.front());
            m_queue.pop_front();
        }
        runTask(queued);
    }
}

} // namespace grelt
