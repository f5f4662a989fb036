#pragma once

#include "engine/core/NonCopyable.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace grelt {

// A fixed number of worker threads taking tasks in FIFO order.
// getTasksInFlight counts tasks queued or running; it drops only after a task
// has fully run, so zero means nothing is left to do. suspend joins the
// workers but keeps the queue; resume starts them again. Call enqueue,
// suspend, resume and the destructor from one owning thread.
class ThreadPool : public NonCopyable {
public:
    using Task = std::function<void()>;

    explicit ThreadPool(std::size_t threadCount);
    // Joins the workers; tasks still queued are dropped unrun.
    ~ThreadPool();

    void enqueue(Task task);
    std::int64_t getTasksInFlight() const { return m_inFlight.load(std::memory_order_acquire); }

    // Waits for running tasks to finish; queued tasks stay queued and counted.
    void suspend();
    // Starts the workers again. Does nothing while they are running.
    void resume();

    bool isSuspended() const;
    std::size_t getThreadCount() const { return m_threadCount; }
    // Tasks that ended by throwing; the worker carries on with the next task.
    std::uint64_t getFailedTaskCount() const { return m_failed.load(std::memory_order_acquire); }

private:
    void start();
    void stopAndJoin();
    void workerLoop();

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<std::thread> m_threads;
    std::deque<Task> m_queue;
    std::atomic<std::int64_t> m_inFlight{0};
    std::atomic<std::uint64_t> m_failed{0};
    bool m_stop = false;
    const std::size_t m_threadCount;
};

} // namespace grelt
