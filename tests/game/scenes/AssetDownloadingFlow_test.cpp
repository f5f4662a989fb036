#include "game/scenes/AssetDownloadingFlow.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/TimeManager.h"

namespace zorva::test {
namespace {

using std::chrono::milliseconds;

// The flow against a time manager of its own, updated by the test as the
// main thread would, with what reached the sink in order.
class AssetDownloadingFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        sink = std::make_shared<AssetDownloadingFlow::Sink>();
        sink->state = [this](int state) { seen.push_back("state " + std::to_string(state)); };
        sink->progress = [this](const std::string& text, float fraction) {
            char line[96];
            std::snprintf(line, sizeof(line), "progress %s %.2f", text.c_str(), static_cast<double>(fraction));
            seen.emplace_back(line);
        };
    }

    // Updates the main thread's queue until the condition holds; false when
    // it still does not after a generous while. Never sleeps: the flow's
    // thread runs meanwhile.
    template <class Condition>
    bool updateUntil(Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            mainThread.update(0.016f);
            mainThread.cleanup();
            std::this_thread::yield();
        }
        return true;
    }
    bool ended() const { return !seen.empty() && seen.back() == "state 17"; }

    grelt::TimeManager mainThread;
    std::shared_ptr<AssetDownloadingFlow::Sink> sink;
    std::vector<std::string> seen;
    std::mutex sleepsMutex;
    std::vector<milliseconds> sleeps;
};

TEST_F(AssetDownloadingFlowTest, ARunPostsItsStatesAndProgressInOrderAndEndsInFailure17) {
    AssetDownloadingFlow flow(mainThread, sink, [this](milliseconds duration) {
        std::lock_guard<std::mutex> lock(sleepsMutex);
        sleeps.push_back(duration);
    });
    ASSERT_TRUE(flow.start());
    ASSERT_TRUE(updateUntil([this] { return ended(); }));
    // The thread's last wait comes after it posted the failure: a stop
    // before that would skip it.
    ASSERT_TRUE(updateUntil([this] {
        std::lock_guard<std::mutex> lock(sleepsMutex);
        return sleeps.size() >= 118u;
    }));
    flow.stop();

    std::vector<std::string> expected = {"state 1", "state 2", "state 3", "state 4"};
    for (int i = 0; i < 100; ++i) {
        char line[96];
        std::snprintf(line, sizeof(line), "progress %d.0 %% (2.2 / 233 MB) %.2f", i, i / 100.0);
        expected.emplace_back(line);
    }
    expected.insert(expected.end(), {"state 5", "state 4", "progress 0 0.00"});
    for (int j = 1; j <= 10; ++j) {
        char line[64];
        std::snprintf(line, sizeof(line), "progress %d %.2f", j, j / 100.0);
        expected.emplace_back(line);
    }
    expected.emplace_back("state 17");
    EXPECT_EQ(seen, expected);

    // About 11.6 s of waits before the failure, half a second after it.
    std::lock_guard<std::mutex> lock(sleepsMutex);
    milliseconds total{0};
    for (milliseconds sleep : sleeps) total += sleep;
    EXPECT_EQ(sleeps.size(), 118u);
    EXPECT_EQ(total, milliseconds(12100));
    EXPECT_EQ(sleeps.back(), milliseconds(500));
}

TEST_F(AssetDownloadingFlowTest, WhatArrivesAfterTheSinkWentReachesNothing) {
    {
        AssetDownloadingFlow flow(mainThread, sink, [](milliseconds) {});
        ASSERT_TRUE(flow.start());
        flow.stop();
    }
    const std::weak_ptr<AssetDownloadingFlow::Sink> watch = sink;
    sink.reset();
    EXPECT_TRUE(watch.expired());
    for (int i = 0; i < 3; ++i) {
        mainThread.update(0.016f);
        mainThread.cleanup();
    }
    EXPECT_TRUE(seen.empty());
}

TEST_F(AssetDownloadingFlowTest, StoppingWakesARealWaitAndJoinsTheThread) {
    AssetDownloadingFlow flow(mainThread, sink);
    ASSERT_TRUE(flow.start());
    ASSERT_TRUE(updateUntil([this] { return !seen.empty(); }));
    EXPECT_EQ(seen.front(), "state 1");
    // The thread waits 1.5 s now: the stop wakes it and it ends.
    flow.stop();
    for (int i = 0; i < 3; ++i) {
        mainThread.update(0.016f);
        mainThread.cleanup();
    }
    EXPECT_EQ(seen.size(), 1u) << "nothing more after the stop";
    // It starts again from the beginning.
    ASSERT_TRUE(flow.start());
    ASSERT_TRUE(updateUntil([this] { return seen.size() == 2; }));
    EXPECT_EQ(seen.back(), "state 1");
}

// A thread made slow on purpose: it yields many times before it runs.
std::thread slowThread(std::function<void()> body) {
    return std::thread([body = std::move(body)] {
        for (int i = 0; i < 20000; ++i) std::this_thread::yield();
        body();
    });
}

// Paced by a clock the test moves, nothing waits in real time: each post is
// queued before start or advance returns, at the clock reading where it is
// due, however slowly the thread runs.
TEST_F(AssetDownloadingFlowTest, PacedByAClockEachPostIsQueuedWhenTheClockReachesIt) {
    AssetDownloadingFlow flow(mainThread, sink, {}, slowThread);
    flow.paceBy(1'000'000);
    ASSERT_TRUE(flow.start());
    struct Step {
        std::int64_t clock;
        std::size_t queued;
    };
    // States 1-4 after 0, 1.5, 2.2 and 3 s; progress from 3.5 s, one every
    // 50 ms.
    for (const Step step : {Step{1'000'000, 1}, Step{2'499'999, 1}, Step{2'500'000, 2}, Step{3'200'000, 3},
                            Step{4'499'999, 4}, Step{4'500'000, 5}, Step{4'600'000, 7}}) {
        flow.advance(step.clock);
        EXPECT_EQ(mainThread.getQueuedTaskCount(), step.queued) << "at " << step.clock;
    }
    mainThread.update(0.0f);
    mainThread.update(0.0f);
    EXPECT_EQ(seen, (std::vector<std::string>{"state 1", "state 2", "state 3", "state 4",
                                              "progress 0.0 % (2.2 / 233 MB) 0.00", "progress 1.0 % (2.2 / 233 MB) 0.01",
                                              "progress 2.0 % (2.2 / 233 MB) 0.02"}));
    // Far past the end: the rest at once, the failure last.
    flow.advance(60'000'000);
    mainThread.update(0.0f);
    mainThread.update(0.0f);
    EXPECT_EQ(seen.size(), 118u);
    EXPECT_TRUE(ended());
    flow.stop();
}

// A stop ends a paced wait as it ends a real one.
TEST_F(AssetDownloadingFlowTest, StoppingEndsAPacedWait) {
    AssetDownloadingFlow flow(mainThread, sink);
    flow.paceBy(0);
    ASSERT_TRUE(flow.start());
    flow.stop();
    flow.advance(60'000'000);
    mainThread.update(0.0f);
    mainThread.update(0.0f);
    EXPECT_EQ(seen, std::vector<std::string>{"state 1"});
}

TEST_F(AssetDownloadingFlowTest, AThreadThatCannotBeMadeIsAFailedStart) {
    int asked = 0;
    AssetDownloadingFlow flow(mainThread, sink, [](milliseconds) {}, [&asked](std::function<void()>) -> std::thread {
        ++asked;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    EXPECT_FALSE(flow.start());
    EXPECT_EQ(asked, 1);
    flow.stop();  // nothing to join
    mainThread.update(0.016f);
    EXPECT_TRUE(seen.empty());
}

} // namespace
} // namespace zorva::test
