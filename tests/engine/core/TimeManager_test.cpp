/*
 * Steps a TimeManager by hand and checks when posted tasks, listeners and timers run, and what
 * survives cleanup, clearing and destruction. An update first runs the tasks handed over by the
 * one before, then hands over those posted since, then calls the listeners, so a task posted
 * between frames waits one whole update. Removed listeners and fired timers keep their entries
 * until cleanup. Most tests share the fixture's log, whose order of names is the evidence.
 */
#include "engine/core/TimeManager.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/AllocationWatch.h"

namespace grelt {
namespace {

// Logs its name before running the action, so the call shows even when the action changes the
// registrations. An empty action is skipped.
struct Recorder : ITimeListener {
    Recorder(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    void onUpdate() override {
        log.push_back(name);
        if (action) {
            action();
        }
    }
    std::vector<std::string>& log;
    std::string name;
    std::function<void()> action;
};

class TimeManagerTest : public ::testing::Test {
protected:
    TimeManager tm;
    std::vector<std::string> log;

    // One full frame. Tests that look at the state between the two calls, such as entries awaiting
    // removal, call update and cleanup themselves.
    void frame(float dt = 0.016f) {
        tm.update(dt);
        tm.cleanup();
    }
};

TEST_F(TimeManagerTest, PostedTaskRunsInTheFollowingUpdateNotTheCurrentOne) {
    // The first frame only hands the task over, the second runs it, and the third shows that it
    // has left the queue.
    tm.enqueueForNextUpdate([this] { log.push_back("task"); });
    frame();
    EXPECT_TRUE(log.empty());
    frame();
    EXPECT_EQ(log, std::vector<std::string>{"task"});
    frame();
    EXPECT_EQ(log.size(), 1u) << "a task runs once";
}

TEST_F(TimeManagerTest, TaskPostedByAListenerRunsTwoUpdatesLater) {
    Recorder poster(log, "listener");
    int frameNo = 0;
    poster.action = [&] {
        if (frameNo == 0) {
            // frameNo is captured by reference, so the label tells the frame in which the task
            // runs, not the one in which it was posted.
            tm.enqueueForNextUpdate([&] { log.push_back("task@" + std::to_string(frameNo)); });
        }
    };
    tm.registerTimeListener(&poster);
    for (frameNo = 0; frameNo < 4; ++frameNo) {
        frame();
    }
    // Frame 0 posts after the hand-off, frame 1 hands it over, frame 2 runs it before its listeners.
    EXPECT_EQ(log, (std::vector<std::string>{"listener", "listener", "task@2", "listener", "listener"}));
}

TEST_F(TimeManagerTest, TaskPostedByATaskRunsInTheNextUpdate) {
    int frameNo = 0;
    tm.enqueueForNextUpdate([&] {
        log.push_back("first@" + std::to_string(frameNo));
        // Tasks run before the hand-off, so this one is handed over within frame 1 and runs in
        // frame 2. Posted by a listener in frame 1, it would run in frame 3.
        tm.enqueueForNextUpdate([&] { log.push_back("second@" + std::to_string(frameNo)); });
    });
    for (frameNo = 0; frameNo < 4; ++frameNo) {
        frame();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"first@1", "second@2"}));
}

TEST_F(TimeManagerTest, ListenersRunInRegistrationOrderAndDuplicatesAreIgnored) {
    Recorder a(log, "a"), b(log, "b"), c(log, "c");
    tm.registerTimeListener(&b);
    tm.registerTimeListener(&a);
    // The second registration of b neither adds an entry nor moves it behind a; the null below
    // adds nothing either.
    tm.registerTimeListener(&b);
    tm.registerTimeListener(&c);
    tm.registerTimeListener(nullptr);
    EXPECT_EQ(tm.getListenerEntryCount(), 3u);
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "c"}));
}

TEST_F(TimeManagerTest, RemovalIsLazyUntilCleanup) {
    Recorder a(log, "a"), b(log, "b");
    tm.registerTimeListener(&a);
    tm.registerTimeListener(&b);
    tm.unregisterTimeListener(&a);
    EXPECT_FALSE(tm.isListenerActive(&a));
    EXPECT_EQ(tm.getListenerEntryCount(), 2u) << "entry kept until cleanup";
    tm.update(0.016f);
    EXPECT_EQ(log, std::vector<std::string>{"b"});
    tm.cleanup();
    EXPECT_EQ(tm.getListenerEntryCount(), 1u);

    // Re-registering after removal appends at the end of the order.
    tm.registerTimeListener(&a);
    log.clear();
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
}

TEST_F(TimeManagerTest, ReRegisteringWhileInactiveAppendsANewEntry) {
    Recorder a(log, "a"), b(log, "b");
    tm.registerTimeListener(&a);
    tm.registerTimeListener(&b);
    tm.unregisterTimeListener(&a);
    tm.registerTimeListener(&a);
    // The three entries are the inactive a, then b, then the new a. The old entry is not revived,
    // which is why a now runs after b, and cleanup then removes only the dead one.
    EXPECT_EQ(tm.getListenerEntryCount(), 3u);
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(tm.getListenerEntryCount(), 2u);
}

TEST_F(TimeManagerTest, ChangesDuringTheWalk) {
    Recorder first(log, "first"), second(log, "second"), late(log, "late");
    // Both changes hit the list while it is being walked, so the walk must cope with its growth
    // and must check each entry again just before calling it.
    first.action = [&] {
        tm.unregisterTimeListener(&second);
        tm.registerTimeListener(&late);
    };
    tm.registerTimeListener(&first);
    tm.registerTimeListener(&second);
    tm.update(0.016f);
    // The unregistered one is skipped; the one appended is reached in the same walk.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "late"}));
}

TEST_F(TimeManagerTest, TimersFireOnceWhenTheirTimeRunsOut) {
    int zero = 0, quarter = 0;
    tm.addTimer([&] { ++zero; }, 0.0f);
    tm.addTimer([&] { ++quarter; }, 0.25f);
    std::vector<int> quarterByFrame;
    for (int i = 0; i < 5; ++i) {
        frame(0.1f);
        quarterByFrame.push_back(quarter);
        EXPECT_EQ(zero, 1);
    }
    // With steps of 0.1 the 0.25 timer has about 0.15, then 0.05, then -0.05 left, so it fires in
    // the third frame.
    EXPECT_EQ(quarterByFrame, (std::vector<int>{0, 0, 1, 1, 1}));
    EXPECT_EQ(tm.getTimerCount(), 0u);
}

TEST_F(TimeManagerTest, FiredTimerNeverFiresTwiceWithoutCleanup) {
    int fired = 0;
    tm.addTimer([&] { ++fired; }, 0.05f);
    tm.update(0.1f);
    // The entry is still there with its time run out, since no cleanup came between. Only a record
    // that it has fired keeps it from firing again.
    tm.update(0.1f);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(tm.getTimerCount(), 1u);
    tm.cleanup();
    EXPECT_EQ(tm.getTimerCount(), 0u);
}

TEST_F(TimeManagerTest, TimerAddedAfterUpdateIsNotLostByCleanup) {
    int fired = 0;
    tm.update(0.1f);
    tm.addTimer([&] { ++fired; }, 0.0f);
    // The new timer has no time left but has not fired. Cleanup must therefore go by what has
    // fired and not by the time remaining, or this callback would be lost.
    tm.cleanup();
    EXPECT_EQ(fired, 0);
    tm.update(0.1f);
    EXPECT_EQ(fired, 1);
}

TEST_F(TimeManagerTest, TimerAddedByATimerCountsDownInTheSameWalk) {
    std::vector<std::string> order;
    tm.addTimer(
        [&] {
            order.push_back("outer");
            // The inner timer is appended during the walk, reached by it and charged the full 0.1
            // step, which uses up its 0.05 at once.
            tm.addTimer([&] { order.push_back("inner"); }, 0.05f);
        },
        0.0f);
    tm.update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(TimeManagerTest, ClearTasksDropsTasksButKeepsListenersAndTimers) {
    Recorder a(log, "a");
    tm.registerTimeListener(&a);
    int timerFired = 0;
    tm.addTimer([&] { ++timerFired; }, 0.2f);
    // Each waiting task holds a copy of this pointer, so a use count of 1 after the clear proves
    // that both closures were destroyed and not merely skipped.
    auto captured = std::make_shared<int>(0);
    tm.enqueueForNextUpdate([&, captured] { log.push_back("task1"); });
    frame(0.1f);  // task1 now in the current queue
    tm.enqueueForNextUpdate([&, captured] { log.push_back("task2"); });
    // One task sits in each queue, task1 handed over and task2 newly posted, so the clear has to
    // empty both.
    EXPECT_EQ(tm.getQueuedTaskCount(), 2u);
    tm.clearTasks();
    EXPECT_EQ(tm.getQueuedTaskCount(), 0u);
    EXPECT_EQ(captured.use_count(), 1) << "dropped tasks are destroyed";
    frame(0.1f);
    frame(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "a"}));
    EXPECT_EQ(timerFired, 1);
}

// A scene change clears the queues; an answer from outside already posted
// (a store result, a cloud-save completion) still arrives, in its order.
TEST_F(TimeManagerTest, ClearTasksKeepsTheTasksPostedToBeKept) {
    using OnClear = TimeManager::OnClear;
    tm.enqueueForNextUpdate([this] { log.push_back("answer1"); }, OnClear::Keep);
    tm.enqueueForNextUpdate([this] { log.push_back("scene1"); });
    frame(0.1f);  // both now in the current queue
    tm.enqueueForNextUpdate([this] { log.push_back("scene2"); }, OnClear::Drop);
    // Posted after the frame, this answer is in the other queue from answer1. It needs one more
    // update, so two frames follow the clear.
    tm.enqueueForNextUpdate([this] { log.push_back("answer2"); }, OnClear::Keep);
    tm.clearTasks();
    EXPECT_EQ(tm.getQueuedTaskCount(), 2u);
    frame(0.1f);
    frame(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"answer1", "answer2"}));
    EXPECT_EQ(tm.getQueuedTaskCount(), 0u);
}

// A scene's teardown, and a world's in a destructor, empty the queues when
// memory may have run out: neither asks for any. A task whose destruction
// posts again leaves what it posts behind a clear of the tasks, not behind
// a world's.
TEST_F(TimeManagerTest, ClearingAsksForNoMemory) {
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "allocations are not watched under this sanitizer";
    using OnClear = TimeManager::OnClear;
    // Posts a task from its destructor, to show what clearing does when a dropped task posts
    // again. Moving takes the pointer away from the source, so of the objects a closure passes
    // through by moves just the last one posts; a copy would post on its own.
    struct PostsWhenDropped {
        TimeManager* into = nullptr;
        PostsWhenDropped(TimeManager& tm) : into(&tm) {}
        PostsWhenDropped(PostsWhenDropped&& other) noexcept : into(std::exchange(other.into, nullptr)) {}
        PostsWhenDropped(const PostsWhenDropped& other) : into(other.into) {}
        ~PostsWhenDropped() {
            if (into == nullptr) return;
            // The post may allocate, and only the clearing is under test, so the flag is lifted
            // for the post. The former value is put back because this destructor can also run
            // outside the watched stretch.
            const bool failing = ::test::AllocationWatch::failing;
            ::test::AllocationWatch::failing = false;
            into->enqueueForNextUpdate([] {});
            ::test::AllocationWatch::failing = failing;
        }
    };
    Recorder a(log, "a");
    tm.registerTimeListener(&a);
    tm.addTimer([] {}, 1.0f);
    tm.enqueueForNextUpdate([this] { log.push_back("answer1"); }, OnClear::Keep);
    tm.enqueueForNextUpdate([posts = PostsWhenDropped(tm)] {});
    frame(0.1f);  // both now in the current queue
    tm.enqueueForNextUpdate([this] { log.push_back("scene"); });
    tm.enqueueForNextUpdate([this] { log.push_back("answer2"); }, OnClear::Keep);
    log.clear();
    ::test::AllocationWatch::failing = true;
    tm.clearTasks();
    ::test::AllocationWatch::failing = false;
    // answer1, answer2 and the empty task posted by the destructor make three; "scene" and the
    // posting task are gone.
    EXPECT_EQ(tm.getQueuedTaskCount(), 3u) << "the kept answers and what the dropped task posted";
    frame(0.1f);
    frame(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"answer1", "a", "answer2", "a"}));

    tm.enqueueForNextUpdate([posts = PostsWhenDropped(tm)] {});
    tm.enqueueForNextUpdate([] {}, OnClear::Keep);
    ::test::AllocationWatch::failing = true;
    // Unlike clearTasks, this drops tasks marked Keep as well, and also the one posted by a
    // destructor while clearing is under way.
    tm.clear();
    ::test::AllocationWatch::failing = false;
    EXPECT_EQ(tm.getQueuedTaskCount(), 0u);
    EXPECT_EQ(tm.getListenerEntryCount(), 0u);
    EXPECT_EQ(tm.getTimerCount(), 0u);
}

TEST_F(TimeManagerTest, ThrowingTaskLeavesTheUpdateAndTheRestRunNextTime) {
    tm.enqueueForNextUpdate([] { throw std::runtime_error("boom"); });
    tm.enqueueForNextUpdate([this] { log.push_back("after"); });
    frame();
    EXPECT_THROW(tm.update(0.016f), std::runtime_error);
    EXPECT_TRUE(log.empty());
    // The task that threw must already be off the queue, or this update would throw again instead
    // of going on to the next one.
    tm.update(0.016f);
    EXPECT_EQ(log, std::vector<std::string>{"after"});
}

TEST_F(TimeManagerTest, TasksPostedFromOtherThreadsAllRunInOrderPerThread) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Tasks are posted by four threads but run here, inside frame, after the joins.
                // That is why the lists in seen need no lock; t and i are copied because the loops
                // move on.
                tm.enqueueForNextUpdate([&seen, t, i] { seen[t].push_back(i); });
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    frame();
    frame();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kPerThread));
        for (int i = 0; i < kPerThread; ++i) {
            EXPECT_EQ(seen[t][i], i);
        }
    }
}

TEST(TimeManager, DestructionDropsPendingWorkUnrun) {
    auto captured = std::make_shared<int>(0);
    bool ran = false;
    {
        TimeManager tm;
        tm.enqueueForNextUpdate([captured, &ran] { ran = true; });
        tm.addTimer([captured, &ran] { ran = true; }, 1.0f);
    }
    EXPECT_FALSE(ran);
    // Both the queued task and the timer held a copy, so the count shows that their closures were
    // destroyed with the manager.
    EXPECT_EQ(captured.use_count(), 1);
}

} // namespace
} // namespace grelt
