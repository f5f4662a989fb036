#pragma once

#include <cmath>
#include <cstdint>

// Game time rather than frames: the fight's checks, draws and repeating
// events keep their pace in seconds whatever the frame time the engine runs
// at, so the same fight plays alike at 30, 45, 60 or 90 frames a second.

namespace zorva::utils {

// The frame rate the game was tuned at: a figure its tuning gives per frame
// (a share of the way a frame, a check or a draw every frame) is meant per
// thirtieth of a second of game time.
inline constexpr float kTunedFrameRate = 30.0f;
inline constexpr float kTunedFrameTime = 1.0f / kTunedFrameRate;

// The closing rate a second of a follow tuned as the share
// frame / (frame + lag) of the way a frame at the tuned frame rate: with
// approachShare it covers the same share of the way in every thirtieth of a
// second, in one frame or in three.
inline float followRate(float lag) { return lag > 0.0f ? kTunedFrameRate * std::log1p(kTunedFrameTime / lag) : 0.0f; }

// Checks at a steady pace of game time: a check the tuning makes once a
// frame comes once every `interval` seconds (a tuned frame by default),
// so a long frame holds more than one and short frames share one. Summed
// float frame times land a few units of the last place short of a multiple
// of the interval; a thousandth of an interval is let pass for that, or a
// thirtieth of a second in three frames of a ninetieth would wait a frame.
class Cadence {
public:
    explicit Cadence(float interval = kTunedFrameTime) : m_interval(interval) {}

    // The checks due in a frame of `seconds`: 0 in a short frame before the
    // next one, 1 or more in a long one.
    std::int32_t advance(float seconds) {
        if (!(seconds > 0.0f) || !(m_interval > 0.0f)) return 0;
        m_elapsed += seconds;
        const float ticks = std::floor(m_elapsed / m_interval + kLeeway);
        if (ticks <= 0.0f) return 0;
        m_elapsed -= ticks * m_interval;
        return static_cast<std::int32_t>(ticks);
    }

    // Whether a frame of `seconds` holds a check.
    bool due(float seconds) { return advance(seconds) > 0; }

    void reset() { m_elapsed = 0.0f; }
    float interval() const { return m_interval; }

private:
    static constexpr float kLeeway = 1.0e-3f;
    float m_interval;
    float m_elapsed = 0.0f;
};

// A countdown to a moment of game time. The frame that runs it out may end
// past that moment; the time past it is kept, so the next countdown started
// from it (`rearm`) counts from the moment itself rather than from the end of
// the frame: a repeating event keeps its pace at any frame time, and several
// that fall within one long frame all come in it, each knowing how long ago
// it was due (`overdue`).
class Countdown {
public:
    Countdown() = default;
    explicit Countdown(float seconds) : m_left(seconds) {}

    // A countdown of `seconds` from now.
    void start(float seconds) { m_left = seconds; }
    void run(float seconds) {
        if (seconds > 0.0f) m_left -= seconds;
    }
    bool due() const { return m_left <= 0.0f; }
    // The next one, `seconds` after the moment this one was due.
    void rearm(float seconds) { m_left += seconds; }
    float left() const { return m_left; }
    // How long before the end of the frame just run it was due; 0 when it
    // is not.
    float overdue() const { return m_left < 0.0f ? -m_left : 0.0f; }

private:
    float m_left = 0.0f;
};

} // namespace zorva::utils
