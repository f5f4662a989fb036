#include "ThreadPool.h"

#include <algorithm>

#include <sched.h>

namespace MTL::detail {

namespace {
// The processors this process may run on (taskset, a container's share),
// not all the machine has: more workers than those only take turns.
unsigned defaultThreadCount()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int n = CPU_COUNT(&allowed);
        if (n > 0)
            return static_cast<unsigned>(n);
    }
    unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}
} // namespace

ThreadPool& ThreadPool::instance()
{
    static ThreadPool pool;
    return pool;
}

ThreadPool::ThreadPool() : m_threadCount(defaultThreadCount()) {}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (auto& t : m_threads)
        t.join();
}

void ThreadPool::setThreadCount(unsigned count) { m_threadCount = count ? count : defaultThreadCount(); }

void ThreadPool::ensureThreads(unsigned count)
{
    // Threads are only ever added; a smaller count just limits the helpers.
    while (m_threads.size() < count) {
        unsigned index = static_cast<unsigned>(m_threads.size()) + 1;
        m_threads.emplace_back([this, index] { workerLoop(index); });
    }
}

void ThreadPool::run(std::size_t count, Call call, void* ctx)
{
    if (count == 0)
        return;
    unsigned threads = m_threadCount.load();
    if (threads <= 1 || count == 1) {
        for (std::size_t i = 0; i < count; ++i)
            call(ctx, i, 0);
        return;
    }
    Task task;
    task.call = call;
    task.ctx = ctx;
    task.count = count;
    task.maxHelpers = static_cast<unsigned>(std::min<std::size_t>(threads - 1, count - 1));
    {
        std::lock_guard lock(m_mutex);
        ensureThreads(threads - 1);
        m_tasks.push_back(&task);
    }
    m_wake.notify_all();
    for (std::size_t i; (i = task.next.fetch_add(1)) < count;)
        call(ctx, i, 0);
    std::unique_lock lock(m_mutex);
    auto it = std::find(m_tasks.begin(), m_tasks.end(), &task);
    if (it != m_tasks.end())
        m_tasks.erase(it);
    m_idle.wait(lock, [&] { return task.active == 0; });
}

void ThreadPool::workerLoop(unsigned index)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || !m_tasks.empty(); });
        if (m_stop)
            return;
        Task* task = m_tasks.front();
        if (task->helpers >= task->maxHelpers || task->next.load() >= task->count) {
            // Nothing left for another helper: drop it from the queue so idle
            // workers go back to sleep.
            m_tasks.pop_front();
            continue;
        }
        ++task->helpers;
        ++task->active;
        lock.unlock();
        for (std::size_t i; (i = task->next.fetch_add(1)) < task->count;)
            task->call(task->ctx, i, index);
        lock.lock();
        if (--task->active == 0)
            m_idle.notify_all();
    }
}

} // namespace MTL::detail
