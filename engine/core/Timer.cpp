#include "engine/core/Timer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace grelt {

namespace {

// Whole milliseconds, then seconds. A clock that steps backwards gives 0
// rather than a negative frame that would run timers backwards.
float millisecondsToSeconds(std::int64_t micros) {
    if (micros <= 0) {
        return 0.0f;
    }
    return static_cast<float>(micros / 1000) / 1000.0f;
}

} // namespace

std::int64_t Timer::monotonicMicros() {
    // Monotonic rather than wall time: a wall-clock jump (NTP, the user
    // changing the date) would otherwise show up as one huge real frame and
    // fire every pending engine timer at once.
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Timer::Timer(Clock clock) : m_clock(clock ? std::move(clock) : Clock(&Timer::monotonicMicros)) {
    const std::int64_t now = m_clock();
    m_real.previous = m_real.current = now;
    m_game.previous = m_game.current = now;
}

void Timer::update() {
    const std::int64_t now = m_clock();
    // Under a forced frame time the time since start is the frames run, not
    // the clock: what it drives (a beam's flowing texture, a swipe's speed)
    // then looks the same in every recorded run however busy the machine.
    m_elapsedMicros += m_fixedFrameSeconds > 0.0f ? std::llround(static_cast<double>(m_fixedFrameSeconds) * 1e6)
                                                  : std::max<std::int64_t>(now - m_real.current, 0);
    m_timeSinceStart = millisecondsToSeconds(m_elapsedMicros);

    m_real.previous = m_real.current;
    m_real.current = now;
    m_game.previous = m_game.current;
    m_game.current = now;

    float real = millisecondsToSeconds(m_real.current - m_real.previous);
    float game = millisecondsToSeconds(m_game.current - m_game.previous);
    if (m_fixedFrameSeconds > 0.0f) {
        real = game = m_fixedFrameSeconds;
    }
    m_real.delta = m_real.scale * real;
    m_game.delta = m_game.scale * std::min(game, kMaxGameFrameSeconds);
    m_frameClockMicros += std::llround(static_cast<double>(m_real.delta) * 1e6);
}

void Timer::start() {
    const std::int64_t now = m_clock();
    m_real.previous = m_real.current = now;
    m_game.previous = m_game.current = now;
}

float Timer::getFrameDelta(Channel c) const {
    return channel(c).delta;
}

void Timer::setTimeScale(Channel c, float scale) {
    channel(c).scale = scale;
}

float Timer::getTimeScale(Channel c) const {
    return channel(c).scale;
}

} // namespace grelt
