#include "shell/linux/FramePacer.h"

#include <thread>

namespace shell {

FramePacer::Clock::duration FramePacer::intervalFor(bool presentWaitsForSync, int refreshRate) {
    if (presentWaitsForSync) {
        return Clock::duration::zero();
    }
    constexpr int kFallbackRate = 60;
    const int rate = refreshRate > 0 ? refreshRate : kFallbackRate;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(1'000'000'000LL / rate));
}

FramePacer::Clock::duration FramePacer::hiddenInterval() {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(1'000'000'000LL / kHiddenRate));
}

FramePacer::FramePacer(Clock::duration interval)
    : FramePacer(interval, Clock::now, [](Clock::time_point until) { std::this_thread::sleep_until(until); }) {}

FramePacer::FramePacer(Clock::duration interval, Now now, SleepUntil sleepUntil, SleepUntil idleUntil)
    : m_interval(interval), m_now(std::move(now)), m_sleepUntil(std::move(sleepUntil)),
      m_idleUntil(idleUntil ? std::move(idleUntil) : m_sleepUntil) {}

void FramePacer::wait(bool hidden) {
    // A hidden window shows no frame whatever the display's pace, so even
    // a display that paces by itself (no interval) is no reason to spin.
    const Clock::duration interval = hidden ? hiddenInterval() : m_interval;
    if (interval <= Clock::duration::zero()) {
        return;
    }
    const Clock::time_point now = m_now();
    if (!m_started) {
        m_started = true;
        m_last = now;
        if (!hidden) {
            return;
        }
    }
    const Clock::time_point due = m_last + interval;
    if (now < due) {
        (hidden ? m_idleUntil : m_sleepUntil)(due);
        // Woken early by an event: the next frame is due from now.
        m_last = hidden ? m_now() : due;
    } else {
        m_last = now;
    }
}

} // namespace shell
