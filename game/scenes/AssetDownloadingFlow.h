#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace grelt {
class TimeManager;
}

namespace zorva {

// The simulated download of additional assets: on a thread of its own it
// runs a fixed script of states and progress values (about 11.6 s) and
// hands each to the main thread through a time manager's task queue. It
// ends in the failure state 17.
//
// It touches nothing of the game: every state and progress value is a task
// that reaches the sink only while the sink still exists (its owner drops
// it when it goes). The owner stops it, which wakes it from any wait and
// joins it; destroying it stops it too.
class AssetDownloadingFlow {
public:
    // What the main thread is told; both run there, in posting order.
    struct Sink {
        std::function<void(int state)> state;
        std::function<void(const std::string& text, float fraction)> progress;
    };
    // The thread's waits; empty: real time, cut short by stop().
    using Sleep = std::function<void(std::chrono::milliseconds)>;
    // Makes the thread; empty: std::thread. Throws std::system_error when
    // no thread can be made.
    using Spawn = std::function<std::thread(std::function<void()> body)>;

    // The failure every run ends in ("ASSET_DOWNLOAD_STATE_FAILED_SDCARD_FULL").
    static constexpr int kFinalState = 17;

    AssetDownloadingFlow(grelt::TimeManager& mainThread, std::weak_ptr<const Sink> sink, Sleep sleep = {},
                         Spawn spawn = {});
    ~AssetDownloadingFlow();
    AssetDownloadingFlow(const AssetDownloadingFlow&) = delete;
    AssetDownloadingFlow& operator=(const AssetDownloadingFlow&) = delete;

    // Starts the run; false when its thread cannot be made (nothing runs).
    // Paced by a clock, it returns once the thread has posted what comes
    // first and waits.
    bool start();
    // Asks the run to end at once and waits for its thread; nothing when it
    // is not running.
    void stop();

    // For recorded runs: the waits are measured on a clock the owner moves
    // (the engine's frame clock, in microseconds; `now` is its reading) and
    // not in real time, and start and advance return only once the thread
    // has posted everything due and waits again. Its posts then land in the
    // same frame in every run, however slow the machine or the thread. Set
    // before start.
    void paceBy(std::int64_t now);
    // Main thread, once a frame while paced: the clock reads `now`; waits
    // due by then end, and this returns when the thread waits again (or has
    // ended).
    void advance(std::int64_t now);

private:
    void run();
    // While paced: blocks until the thread waits for a later time than the
    // clock's, or has ended. m_mutex held.
    void waitForThread(std::unique_lock<std::mutex>& lock);
    // False once stopped.
    bool pause(std::chrono::milliseconds duration);
    void postState(int state);
    void postProgress(std::string text, float fraction);

    grelt::TimeManager& m_mainThread;
    const std::weak_ptr<const Sink> m_sink;
    const Sleep m_sleep;
    const Spawn m_spawn;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stop{false};
    // Pacing by the owner's clock; all under m_mutex.
    bool m_paced = false;
    std::int64_t m_clock = 0;
    std::int64_t m_wakeAt = 0;
    bool m_waiting = false;
    bool m_ended = false;
    std::thread m_thread;
};

} // namespace zorva
