#include "Metal/Metal.h"

#include "kits/metal/src/ThreadPool.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

// The default number of workers is the number of processors the process may
// run on: under `taskset -c 0` one, not one per processor of the machine,
// which would only take turns on that one.
TEST(ThreadPool, TheDefaultCountFollowsTheProcessorsThisThreadMayRunOn)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    int first = 0;
    while (!CPU_ISSET(first, &saved))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    MTL::setWorkerThreadCount(0);
    const unsigned pinned = MTL::workerThreadCount();
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    MTL::setWorkerThreadCount(0);
    EXPECT_EQ(pinned, 1u);
    EXPECT_EQ(MTL::workerThreadCount(), static_cast<unsigned>(CPU_COUNT(&saved)));
}

// An item that runs out of memory ends the call with that failure on the
// calling thread once the items under way are done, and no further item is
// handed out; no worker ends for it, and the next call runs every item.
// Alone, the calling thread runs the items in order and stops at the one
// that failed; with workers, the first item a worker runs fails while the
// calling thread holds its own first item until then.
TEST(ThreadPool, AnItemThatRunsOutOfMemoryFailsTheCallNotTheProcess)
{
    MTL::detail::ThreadPool& pool = MTL::detail::ThreadPool::instance();
    const auto everyItemRunsOnce = [&pool] {
        std::vector<std::atomic<int>> hits(64);
        pool.parallelFor(64, [&](std::size_t i, unsigned) { hits[i].fetch_add(1); });
        for (const auto& hit : hits)
            EXPECT_EQ(hit.load(), 1);
    };
    {
        SCOPED_TRACE("the calling thread alone");
        MTL::setWorkerThreadCount(1);
        std::atomic<int> ran{0};
        EXPECT_THROW(pool.parallelFor(64,
                                      [&](std::size_t i, unsigned) {
                                          if (i == 37)
                                              throw std::bad_alloc();
                                          ran.fetch_add(1);
                                      }),
                     std::bad_alloc);
        EXPECT_EQ(ran.load(), 37);
        everyItemRunsOnce();
    }
    {
        SCOPED_TRACE("a worker");
        MTL::setWorkerThreadCount(4);
        std::atomic<bool> failed{false};
        EXPECT_THROW(pool.parallelFor(64,
                                      [&](std::size_t, unsigned worker) {
                                          if (worker == 0) {
                                              while (!failed.load())
                                                  std::this_thread::yield();
                                          } else if (!failed.exchange(true)) {
                                              throw std::bad_alloc();
                                          }
                                      }),
                     std::bad_alloc);
        everyItemRunsOnce();
    }
    MTL::setWorkerThreadCount(0);
}
