#include "Metal/Metal.h"

#include <gtest/gtest.h>

#include <sched.h>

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
