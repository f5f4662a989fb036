#pragma once

#include "engine/core/NonCopyable.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace grelt {

// A fixed number of worker threads taking tasks in FIFO order.
// getTasksInFlight counts tasks queued or running; it drops only after a task
// has fully run, so zero means nothing is left to do. suspend joins the
// workers but keeps the queue; resume starts them again. Call enqueue,
// suspend, resume, runOne and the destructor from one owning thread.
//
// A task that throws (out of memory above all) does not end its worker: the
// task's `done`, when it has one, is told what it threw, so that whoever
// waits on the task's result learns it never comes. A worker thread the
// system cannot start (no memory or no thread left for it) leaves the pool
// smaller, said in one line on standard error for the first such pool after
// one that started whole; with none running, the owner runs queued tasks
// itself (runOne).
class ThreadPool : public NonCopyable {
public:
    using Task = std::function<void()>;
    // Called on the worker once the task has run: null when it ran to its
    // end, else what it threw. It must not throw; what it throws is dropped.
    using Done = std::function<void(std::exception_ptr failure)>;
    // Makes one worker thread running `body`; throws std::system_error when
    // the system cannot (the default: std::thread).
    using Spawn = std::function<std::thread(std::function<void()> body)>;

    explicit ThreadPool(std::size_t threadCount, Spawn spawn = {});
    // Joins the workers; tasks still queued are dropped unrun, their `done`
    // never called.
    ~ThreadPool();

    // Queues the task; throws (std::bad_alloc) when it cannot, and then
    // nothing is queued or counted.
    void enqueue(Task task, Done done = {});
    std::int64_t getTasksInFlight() const { return m_inFlight.load(std::memory_order_acquire); }

    // Waits for running tasks to finish; queued tasks stay queued and counted.
    void suspend();
    // Starts the workers again. Does nothing while they are running.
    void resume();

    // Runs the task at the front of the queue on the calling thread, as a
    // worker would; false when the queue is empty. For an owner whose pool
    // has no worker running (none could start) and who must not wait for
    // ever on what it queued.
    bool runOne();

    bool isSuspended() const;
    std::size_t getThreadCount() const { return m_threadCount; }
    // The workers running now: fewer than getThreadCount when some could not
    // start, none while suspended.
    std::size_t getRunningThreadCount() const;
    // Tasks that ended by throwing; the worker carries on with the next task.
    std::uint64_t getFailedTaskCount() const { return m_failed.load(std::memory_order_acquire); }

private:
    struct Queued {
        Task task;
        Done done;
    };

    void start();
    void stopAndJoin();
    void workerLoop();
    void runTask(Queued& queued);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<std::thread> m_threads;
    std::deque<Queued> m_queue;
    std::atomic<std::int64_t> m_inFlight{0};
    std::atomic<std::uint64_t> m_failed{0};
    bool m_stop = false;
    const std::size_t m_threadCount;
    Spawn m_spawn;
};

} // namespace grelt
