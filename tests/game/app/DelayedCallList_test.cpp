/*
 * Checks a queue of callbacks with delays in seconds, which update() counts down and runs once
 * when due. Due calls run in the order they were added, not by delay. A call leaves the queue even
 * if it throws, and one added from inside a running call waits for a later update.
 */
#include "game/app/DelayedCallList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorva::utils {
namespace {

TEST(DelayedCallList, CallsThatComeDueInOneUpdateRunInInsertionOrderOnce) {
    DelayedCallList calls;
    std::vector<std::string> log;
    calls.add([&] { log.push_back("0.2"); }, 0.2f);
    calls.add([&] { log.push_back("0.1"); }, 0.1f);
    calls.add([&] { log.push_back("0.3"); }, 0.3f);

    // Leaves 0.05 s on the third call, which the next 0.25 s covers.
    calls.update(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"0.2", "0.1"}));
    calls.update(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"0.2", "0.1", "0.3"}));
    EXPECT_TRUE(calls.empty());
    calls.update(1.0f);
    EXPECT_EQ(log.size(), 3u);
}

TEST(DelayedCallList, ACallAddedDuringAnUpdateRunsInALaterOne) {
    DelayedCallList calls;
    std::vector<std::string> log;
    // Each call schedules the next with no delay: the chain advances one
    // link per update instead of never letting the update end.
    std::function<void(int)> link = [&](int n) {
        log.push_back("link " + std::to_string(n));
        if (n < 3) {
            // n is captured by value because this parameter is gone by the time the queued call
            // runs.
            calls.add([&, n] { link(n + 1); }, 0.0f);
        }
    };
    calls.add([&] { link(1); }, 0.1f);
    calls.add([&] { log.push_back("second"); }, 0.1f);

    calls.update(0.25f);
    // Link 2 is already queued with no delay here, but "second" still comes first and link 2
    // waits.
    EXPECT_EQ(log, (std::vector<std::string>{"link 1", "second"}));
    calls.update(0.25f);
    EXPECT_EQ(log.back(), "link 2");
    calls.update(0.25f);
    EXPECT_EQ(log.back(), "link 3");
    EXPECT_TRUE(calls.empty());
}

TEST(DelayedCallList, ACallThatThrowsIsNotCalledAgainAndTheRestStayQueued) {
    DelayedCallList calls;
    int later = 0;
    int thrown = 0;
    calls.add([&] {
        ++thrown;
        throw std::runtime_error("boom");
    }, 0.0f);
    calls.add([&] { ++later; }, 0.0f);

    // The exception passes through update() to the caller, so the second call, though due, has to
    // wait for the next update.
    EXPECT_THROW(calls.update(0.1f), std::runtime_error);
    calls.update(0.1f);
    EXPECT_EQ(thrown, 1);
    EXPECT_EQ(later, 1);
    EXPECT_TRUE(calls.empty());
}

} // namespace
} // namespace zorva::utils
