#include "engine/core/ThreadPool.h"

#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace grelt {
namespace {

// A one-shot gate tasks can wait on.
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }
    void wait() {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// Records task numbers and lets the test wait until a number of them ran.
// Declared before the pool in each test, so that it outlives the workers.
class Journal {
public:
    void add(int n) {
        {
            std::lock_guard lock(m_mutex);
            m_entries.push_back(n);
        }
        m_cv.notify_all();
    }
    std::vector<int> waitFor(std::size_t count) {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_entries.size() >= count; });
        return m_entries;
    }
    std::size_t size() {
        std::lock_guard lock(m_mutex);
        return m_entries.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<int> m_entries;
};

TEST(ThreadPool, OneWorkerRunsTasksInQueueOrder) {
    Journal journal;
    Gate gate;
    ThreadPool pool(1);
    pool.enqueue([&] { gate.wait(); });
    for (int i = 0; i < 50; ++i) {
        pool.enqueue([&journal, i] { journal.add(i); });
    }
    EXPECT_EQ(pool.getTasksInFlight(), 51);
    gate.open();
    const auto order = journal.waitFor(50);
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i) {
        expected[i] = i;
    }
    EXPECT_EQ(order, expected);
}

TEST(ThreadPool, InFlightDropsOnlyAfterTheTaskHasRun) {
    Gate gate;
    std::promise<void> started;
    ThreadPool pool(2);
    pool.enqueue([&] {
        started.set_value();
        gate.wait();
    });
    started.get_future().wait();
    EXPECT_EQ(pool.getTasksInFlight(), 1) << "a running task still counts";
    gate.open();
    pool.suspend();  // joins: the task has finished
    EXPECT_EQ(pool.getTasksInFlight(), 0);
}

TEST(ThreadPool, ZeroThreadsCountsButNeverRuns) {
    bool ran = false;
    auto captured = std::make_shared<int>(0);
    {
        ThreadPool pool(0);
        pool.enqueue([&ran, captured] { ran = true; });
        pool.enqueue([&ran, captured] { ran = true; });
        EXPECT_EQ(pool.getTasksInFlight(), 2);
        EXPECT_EQ(captured.use_count(), 3);
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(captured.use_count(), 1) << "dropped tasks release what they hold";
}

TEST(ThreadPool, SuspendWaitsForTheRunningTaskAndKeepsTheQueue) {
    Journal journal;
    Gate gate;
    std::promise<void> started;
    ThreadPool pool(1);
    pool.enqueue([&] {
        started.set_value();
        gate.wait();
        journal.add(0);
    });
    for (int i = 1; i <= 5; ++i) {
        pool.enqueue([&journal, i] { journal.add(i); });
    }
    started.get_future().wait();

    // Open the gate only once suspend has raised its stop flag, so the worker
    // cannot take a queued task before stopping.
    std::thread opener([&] {
        while (!pool.isSuspended()) {
            std::this_thread::yield();
        }
        gate.open();
    });
    pool.suspend();
    opener.join();

    EXPECT_EQ(journal.size(), 1u) << "the running task finished, nothing else started";
    EXPECT_EQ(pool.getTasksInFlight(), 5);

    pool.resume();
    EXPECT_FALSE(pool.isSuspended());
    EXPECT_EQ(journal.waitFor(6), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    pool.suspend();
    EXPECT_EQ(pool.getTasksInFlight(), 0);
}

TEST(ThreadPool, ResumeWhileRunningStartsNoExtraWorkers) {
    Journal journal;
    ThreadPool pool(2);
    pool.resume();
    pool.resume();
    for (int i = 0; i < 20; ++i) {
        pool.enqueue([&journal, i] { journal.add(i); });
    }
    EXPECT_EQ(journal.waitFor(20).size(), 20u);
    // Destruction joins every worker it started; a stray one would be a
    // std::terminate here.
}

TEST(ThreadPool, ThrowingTaskDoesNotEndTheProcessOrTheWorker) {
    Journal journal;
    ThreadPool pool(1);
    pool.enqueue([] { throw std::runtime_error("decoder failed"); });
    pool.enqueue([] { throw 42; });
    pool.enqueue([&journal] { journal.add(7); });
    EXPECT_EQ(journal.waitFor(1), std::vector<int>{7});
    pool.suspend();
    EXPECT_EQ(pool.getTasksInFlight(), 0);
    EXPECT_EQ(pool.getFailedTaskCount(), 2u);
}

TEST(ThreadPool, ManyTasksOnManyWorkersAllRunOnce) {
    constexpr int kTasks = 2000;
    std::vector<std::atomic<int>> hits(kTasks);
    {
        Journal journal;
        ThreadPool pool(4);
        for (int i = 0; i < kTasks; ++i) {
            pool.enqueue([&hits, &journal, i] {
                hits[i].fetch_add(1);
                journal.add(i);
            });
        }
        journal.waitFor(kTasks);
    }
    for (const auto& h : hits) {
        EXPECT_EQ(h.load(), 1);
    }
}

TEST(ThreadPool, TwoPoolsNeverShareThreads) {
    std::promise<std::thread::id> idA;
    std::promise<std::thread::id> idB;
    ThreadPool a(1);
    ThreadPool b(1);
    a.enqueue([&] { idA.set_value(std::this_thread::get_id()); });
    b.enqueue([&] { idB.set_value(std::this_thread::get_id()); });
    const auto ta = idA.get_future().get();
    const auto tb = idB.get_future().get();
    EXPECT_NE(ta, tb);
    EXPECT_NE(ta, std::this_thread::get_id());
}

} // namespace
} // namespace grelt
