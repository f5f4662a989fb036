#include "ThreadPool.h"

#include <algorithm>
#include <new>
#include <system_error>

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

void ThreadPool::setThreadCount(unsigned count)
{
    m_threadCount = count ? count : defaultThreadCount();
    std::lock_guard lock(m_mutex);
    m_startRefused = false;
}

void ThreadPool::ensureThreads(unsigned count)
{
    // Threads are only ever added; a smaller count just limits the helpers.
    // Once the system has refused one (no memory, no thread left), the pool
    // stays as it is until the count is set again: asking at every call
    // would cost each frame's drawing a refused start.
    if (m_startRefused)
        return;
    try {
        m_threads.reserve(count);
        while (m_threads.size() < count) {
            unsigned index = static_cast<unsigned>(m_threads.size()) + 1;
            m_threads.emplace_back([this, index] { workerLoop(index); });
        }
    } catch (const std::system_error&) {
        m_startRefused = true;
    } catch (const std::bad_alloc&) {
        m_startRefused = true;
    }
}

void ThreadPool::work(Task& task, unsigned worker)
{
    try {
        for (std::size_t i; (i = task.next.fetch_add(1)) < task.count;)
            task.call(task.ctx, i, worker);
    } catch (...) {
        // No further item is handed out; the first failure is kept.
        task.next.store(task.count);
        std::lock_guard lock(m_mutex);
        if (!task.failure)
            task.failure = std::current_exception();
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
    bool shared = false;
    {
        std::lock_guard lock(m_mutex);
        ensureThreads(threads - 1);
        task.maxHelpers = static_cast<unsigned>(
            std::min<std::size_t>({static_cast<std::size_t>(threads - 1), m_threads.size(), count - 1}));
        if (task.maxHelpers > 0) {
            try {
                m_tasks.push_back(&task);
                shared = true;
            } catch (const std::bad_alloc&) {
                // Out of memory for the queue: this thread does it all.
            }
        }
    }
    if (shared)
        m_wake.notify_all();
    work(task, 0);
    std::unique_lock lock(m_mutex);
    auto it = std::find(m_tasks.begin(), m_tasks.end(), &task);
    if (it != m_tasks.end())
        m_tasks.erase(it);
    m_idle.wait(lock, [&] { return task.active == 0; });
    if (task.failure)
        std::rethrow_exception(task.failure);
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
        work(*task, index);
        lock.lock();
        if (--task->active == 0)
            m_idle.notify_all();
    }
}

} // namespace MTL::detail
