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

FramePacer::FramePacer(Clock::duration interval)
    : FramePacer(interval, Clock::now, [](Clock::time_point until) { std::this_thread::sleep_until(until); }) {}

FramePacer::FramePacer(Clock::duration interval, Now now, SleepUntil sleepUntil)
    : m_interval(interval), m_now(std::move(now)), m_sleepUntil(std::move(sleepUntil)) {}

void FramePacer::wait() {
    if (m_interval <= Clock::duration::zero()) {
        return;
    }
    const Clock::time_point now = m_now();
    if (!m_started) {
        m_started = true;
        m_last = now;
        return;
    }
    const Clock::time_point due = m_last + m_interval;
    if (now < due) {
        m_sleepUntil(due);
        m_last = due;
    } else {
        m_last = now;
    }
}

} // namespace shell
