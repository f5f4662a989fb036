#include "engine/core/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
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

// Whoever waits on a task's result hears how it ended: a task that runs
// out of memory (or throws anything) reports what it threw to its done, on
// the worker, and the pool goes on with the next task.
TEST(ThreadPool, ATaskThatFailsTellsItsWaiterWhatItThrew) {
    std::promise<std::exception_ptr> failed;
    std::promise<std::exception_ptr> succeeded;
    std::promise<std::exception_ptr> odd;
    ThreadPool pool(1);
    pool.enqueue([] { throw std::bad_alloc(); }, [&](std::exception_ptr failure) { failed.set_value(failure); });
    pool.enqueue([] {}, [&](std::exception_ptr failure) { succeeded.set_value(failure); });
    pool.enqueue([] { throw 42; }, [&](std::exception_ptr failure) { odd.set_value(failure); });
    const std::exception_ptr outOfMemory = failed.get_future().get();
    ASSERT_TRUE(outOfMemory);
    EXPECT_THROW(std::rethrow_exception(outOfMemory), std::bad_alloc);
    EXPECT_FALSE(succeeded.get_future().get()) << "a task that ran to its end reports no failure";
    const std::exception_ptr number = odd.get_future().get();
    ASSERT_TRUE(number);
    EXPECT_THROW(std::rethrow_exception(number), int);
    pool.suspend();
    EXPECT_EQ(pool.getTasksInFlight(), 0);
    EXPECT_EQ(pool.getFailedTaskCount(), 2u);
}

// A done that throws in turn is dropped: the worker lives on.
TEST(ThreadPool, ADoneThatThrowsDoesNotEndTheWorker) {
    Journal journal;
    ThreadPool pool(1);
    pool.enqueue([] { throw std::bad_alloc(); }, [](std::exception_ptr) { throw std::bad_alloc(); });
    pool.enqueue([&journal] { journal.add(1); });
    EXPECT_EQ(journal.waitFor(1), std::vector<int>{1});
    pool.suspend();
    EXPECT_EQ(pool.getTasksInFlight(), 0);
}

// Workers the system will not start (no memory, no thread left for them)
// leave the pool smaller: with some started they take every task; with none
// the owner runs the queued tasks itself, in order, and a failure is told
// as on a worker. After a resume the pool asks for its workers again.
TEST(ThreadPool, WorkersThatCannotStartLeaveThePoolSmaller) {
    struct Case {
        int startable;
        std::size_t running;
    };
    for (const Case& c : {Case{2, 2}, Case{1, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.startable);
        int left = c.startable;
        const ThreadPool::Spawn spawn = [&left](std::function<void()> body) {
            if (left-- <= 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            return std::thread(std::move(body));
        };
        Journal journal;
        std::promise<std::exception_ptr> failed;
        ThreadPool pool(3, spawn);
        EXPECT_EQ(pool.getThreadCount(), 3u);
        EXPECT_EQ(pool.getRunningThreadCount(), c.running);
        for (int i = 0; i < 4; ++i) pool.enqueue([&journal, i] { journal.add(i); });
        pool.enqueue([] { throw std::bad_alloc(); }, [&](std::exception_ptr failure) { failed.set_value(failure); });
        if (c.running == 0) {
            EXPECT_EQ(pool.getTasksInFlight(), 5) << "nothing runs them but the owner";
            while (pool.runOne()) {
            }
            EXPECT_EQ(journal.waitFor(4), (std::vector<int>{0, 1, 2, 3}));
        } else {
            EXPECT_EQ(journal.waitFor(4).size(), 4u);
        }
        EXPECT_TRUE(failed.get_future().get());
        pool.suspend();
        EXPECT_EQ(pool.getTasksInFlight(), 0);
        EXPECT_EQ(pool.getRunningThreadCount(), 0u);
        left = 3;
        pool.resume();
        EXPECT_EQ(pool.getRunningThreadCount(), 3u) << "resumed with every worker it can start";
    }
}

// Pools that cannot start their workers, one after the other (the loader
// makes one for every load), say so in one line for all of them; after a
// pool that started whole, the next one short says so again.
TEST(ThreadPool, PoolsShortOfWorkersOneAfterTheOtherAreToldOnce) {
    bool startable = false;
    const ThreadPool::Spawn spawn = [&startable](std::function<void()> body) {
        if (!startable) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(body));
    };
    const auto linesWhile = [&](bool canStart, int pools) {
        startable = canStart;
        ::testing::internal::CaptureStderr();
        for (int i = 0; i < pools; ++i) ThreadPool pool(2, spawn);
        const std::string said = ::testing::internal::GetCapturedStderr();
        return static_cast<int>(std::count(said.begin(), said.end(), '\n'));
    };
    linesWhile(true, 1);
    EXPECT_EQ(linesWhile(false, 4), 1);
    EXPECT_EQ(linesWhile(false, 3), 0) << "still short: nothing new to say";
    EXPECT_EQ(linesWhile(true, 1), 0);
    EXPECT_EQ(linesWhile(false, 2), 1) << "short again after one whole pool";
    linesWhile(true, 1);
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
