#include "Metal/Metal.h"

#include "kits/metal/src/ThreadPool.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <new>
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

// An item that runs out of memory, on a worker or on the calling thread,
// ends the call with that failure on the calling thread once the items under
// way are done; no worker ends for it, and the next call runs every item.
TEST(ThreadPool, AnItemThatRunsOutOfMemoryFailsTheCallNotTheProcess)
{
    MTL::setWorkerThreadCount(4);
    MTL::detail::ThreadPool& pool = MTL::detail::ThreadPool::instance();
    for (const std::size_t failing : {std::size_t{0}, std::size_t{37}, std::size_t{63}}) {
        SCOPED_TRACE(failing);
        std::atomic<int> ran{0};
        EXPECT_THROW(pool.parallelFor(64,
                                      [&](std::size_t i, unsigned) {
                                          if (i == failing)
                                              throw std::bad_alloc();
                                          ran.fetch_add(1);
                                      }),
                     std::bad_alloc);
        EXPECT_LT(ran.load(), 64);
        std::vector<std::atomic<int>> hits(64);
        pool.parallelFor(64, [&](std::size_t i, unsigned) { hits[i].fetch_add(1); });
        for (const auto& hit : hits)
            EXPECT_EQ(hit.load(), 1);
    }
    MTL::setWorkerThreadCount(0);
}
