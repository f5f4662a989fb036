/*
 * A worker thread plays a fixed script, posting each state or progress value to the main thread's
 * queue and pausing in between. One mutex and one condition variable serve both sides: the owner
 * signals a stop or a new clock reading, and the worker signals that it waits or has ended. When
 * paced, start and advance block on that second signal, which keeps the two threads in lockstep.
 * paceBy must therefore come before start, and advance follows once a frame.
 */
#include "game/scenes/AssetDownloadingFlow.h"

#include <cstdio>
#include <system_error>

#include "engine/core/TimeManager.h"

namespace zorva {

namespace {

using std::chrono::milliseconds;

} // namespace

AssetDownloadingFlow::AssetDownloadingFlow(grelt::TimeManager& mainThread, std::weak_ptr<const Sink> sink, Sleep sleep,
                                           Spawn spawn)
    : m_mainThread(mainThread), m_sink(std::move(sink)), m_sleep(std::move(sleep)), m_spawn(std::move(spawn)) {}

AssetDownloadingFlow::~AssetDownloadingFlow() { stop(); }

bool AssetDownloadingFlow::start() {
    // An earlier run must be joined first: assigning to a std::thread that is still joinable
    // terminates the program.
    stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop.store(false);
        // The first paced wait counts from the clock's present reading.
        m_wakeAt = m_clock;
        m_waiting = false;
        m_ended = false;
    }
    try {
        std::function<void()> body = [this] {
            run();
            std::lock_guard<std::mutex> lock(m_mutex);
            // Set on an early return from run too; otherwise a paced owner would wait forever for
            // a thread that has finished.
            m_ended = true;
            m_wake.notify_all();
        };
        m_thread = m_spawn ? m_spawn(std::move(body)) : std::thread(std::move(body));
    } catch (const std::system_error&) {
        return false;
    }
    if (!m_thread.joinable()) {
        return false;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    waitForThread(lock);
    return true;
}

void AssetDownloadingFlow::paceBy(std::int64_t now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paced = true;
    m_clock = now;
}

void AssetDownloadingFlow::advance(std::int64_t now) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Without a thread nobody would ever signal back, and the wait below would not end.
    if (!m_paced || !m_thread.joinable()) {
        return;
    }
    m_clock = now;
    m_wake.notify_all();
    waitForThread(lock);
}

void AssetDownloadingFlow::waitForThread(std::unique_lock<std::mutex>& lock) {
    if (!m_paced) {
        return;
    }
    // m_waiting alone is not enough, since it stays true until the worker wakes. With a start at
    // 0, the first wait is due at 1,500,000; when the clock moves to 1,600,000, this holds on
    // until the worker has posted state 2 and waits for 2,200,000.
    m_wake.wait(lock, [this] { return m_ended || (m_waiting && m_wakeAt > m_clock); });
}

void AssetDownloadingFlow::stop() {
    {
        // Changing the flag under the mutex keeps a worker that has just tested it, but is not yet
        // asleep, from missing the notification.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop.store(true);
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool AssetDownloadingFlow::pause(milliseconds duration) {
    if (m_stop.load()) {
        return false;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_paced) {
        // Measured from when the last wait was due, not from when the
        // thread got here: the run keeps to the clock's frames exactly.
        m_wakeAt += std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
        m_waiting = true;
        m_wake.notify_all();
        // A large clock jump passes several waits in a row without blocking, so their posts all
        // land within one advance.
        m_wake.wait(lock, [this] { return m_stop.load() || m_clock >= m_wakeAt; });
        m_waiting = false;
        return !m_stop.load();
    }
    if (m_sleep) {
        // Released so that stop can take the mutex meanwhile; the stop is noticed only when
        // m_sleep returns.
        lock.unlock();
        m_sleep(duration);
    } else {
        m_wake.wait_for(lock, duration, [this] { return m_stop.load(); });
    }
    return !m_stop.load();
}

void AssetDownloadingFlow::postState(int state) {
    // The task captures its own weak sink and not this object, so it may run after the flow is
    // destroyed.
    m_mainThread.enqueueForNextUpdate([sink = m_sink, state] {
        if (const std::shared_ptr<const Sink> target = sink.lock(); target != nullptr && target->state) {
            target->state(state);
        }
    });
}

void AssetDownloadingFlow::postProgress(std::string text, float fraction) {
    m_mainThread.enqueueForNextUpdate([sink = m_sink, text = std::move(text), fraction] {
        if (const std::shared_ptr<const Sink> target = sink.lock(); target != nullptr && target->progress) {
            target->progress(text, fraction);
        }
    });
}

// Leaves at the first pause that reports a stop, so nothing more is posted. The waits before the
// final state add up to 3.5 + 5 + 2 + 1.1 = 11.6 s.
void AssetDownloadingFlow::run() {
    struct Step {
        int state;
        milliseconds after;
    };
    // Idle, fetching the address, connecting, downloading.
    for (const Step& step : {Step{1, milliseconds(1500)}, Step{2, milliseconds(700)}, Step{3, milliseconds(800)},
                             Step{4, milliseconds(500)}}) {
        postState(step.state);
        if (!pause(step.after)) return;
    }
    // Ends at 99, so the fraction never reaches 1: i = 42 posts "42.0 % (2.2 / 233 MB)" with 0.42,
    // and the megabyte figures stay fixed.
    for (int i = 0; i < 100; ++i) {
        char text[64];
        std::snprintf(text, sizeof(text), "%.1f %% (2.2 / 233 MB)", static_cast<double>(i));
        postProgress(text, static_cast<float>(i) / 100.0f);
        if (!pause(milliseconds(50))) return;
    }
    // Completed, then downloading again from the start.
    postState(5);
    if (!pause(milliseconds(1500))) return;
    postState(4);
    if (!pause(milliseconds(500))) return;
    postProgress("0", 0.0f);
    // This second pass gets only to "10" with 0.1 before the failure.
    for (int j = 1; j <= 10; ++j) {
        if (!pause(milliseconds(100))) return;
        postProgress(std::to_string(j), static_cast<float>(j) / 100.0f);
    }
    if (!pause(milliseconds(100))) return;
    postState(kFinalState);
    pause(milliseconds(500));
}

} // namespace zorva
