#pragma once
// The kit's worker threads. parallelFor hands out item indices through an
// atomic counter; the calling thread works too. Which thread runs an item
// never changes the result: items write disjoint memory.
// An item that throws (out of memory) ends the handing out: the call waits
// for the items under way and throws the first failure on the calling
// thread. A worker the system cannot start leaves fewer helpers; the calling
// thread does what is left.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace MTL::detail {

class ThreadPool {
public:
    static ThreadPool& instance();
    ~ThreadPool();

    void setThreadCount(unsigned count);
    unsigned threadCount() const { return m_threadCount.load(); }

    template <class F>
    void parallelFor(std::size_t count, F&& fn)
    {
        auto call = [](void* ctx, std::size_t i, unsigned worker) { (*static_cast<F*>(ctx))(i, worker); };
        run(count, call, &fn);
    }

private:
    using Call = void (*)(void*, std::size_t, unsigned);
    struct Task {
        Call call;
        void* ctx;
        std::size_t count;
        std::atomic<std::size_t> next{0};
        unsigned maxHelpers = 0;
        unsigned helpers = 0; // guarded by the pool mutex
        unsigned active = 0;  // guarded by the pool mutex
        std::exception_ptr failure; // guarded by the pool mutex; the first
    };

    ThreadPool();
    void run(std::size_t count, Call call, void* ctx);
    void workerLoop(unsigned index);
    // Starts workers up to `count`; as many as the system gives.
    void ensureThreads(unsigned count);
    // Runs the task's items until none is left or one has failed.
    void work(Task& task, unsigned worker);

    std::atomic<unsigned> m_threadCount;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Task*> m_tasks;
    std::vector<std::thread> m_threads;
    bool m_stop = false;
    // The system refused to start a worker; guarded by the mutex.
    bool m_startRefused = false;
};

} // namespace MTL::detail
