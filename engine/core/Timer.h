#pragma once

#include <cstdint>
#include <functional>

namespace grelt {

// The frame timer: measures each frame once and publishes a real frame time
// and a game frame time (the real one clamped to 0.1 s, then scaled). Frame
// times are whole milliseconds.
class Timer {
public:
    enum class Channel { Real = 0, Game = 1 };

    // Microsecond clock samples. Tests inject their own.
    using Clock = std::function<std::int64_t()>;

    static constexpr float kMaxGameFrameSeconds = 0.1f;

    // The default clock is monotonic (see Timer.cpp).
    static std::int64_t monotonicMicros();

    explicit Timer(Clock clock = {});

    // Once per frame.
    void update();
    // Measures the next frame from now without counting the time since the
    // last sample as a frame: the engine's start-up then moves neither the
    // deltas, the frame clock nor the time since start.
    void start();

    float getFrameDelta(Channel channel) const;
    // Seconds since construction as of the last update: by the clock, or by
    // the frames while a frame time is forced.
    float getTimeSinceStart() const { return m_timeSinceStart; }
    // The real frame times of every update so far, summed, in microseconds:
    // a clock that moves by exactly the frames the engine ran (by the forced
    // frame time when one is set), so what it times repeats from run to run.
    std::int64_t getFrameClockMicros() const { return m_frameClockMicros; }

    // Both scales start at 1.
    void setTimeScale(Channel channel, float scale);
    float getTimeScale(Channel channel) const;

    // A forced frame time in seconds (0 turns it off): every update then
    // measures exactly this, whatever the clock says. For reproducible runs.
    void setFixedFrameTime(float seconds) { m_fixedFrameSeconds = seconds; }
    // 0 when frames are measured.
    float getFixedFrameTime() const { return m_fixedFrameSeconds; }

private:
    struct ChannelState {
        std::int64_t previous = 0;
        std::int64_t current = 0;
        float scale = 1.0f;
        float delta = 0.0f;
    };

    const ChannelState& channel(Channel c) const { return c == Channel::Real ? m_real : m_game; }
    ChannelState& channel(Channel c) { return c == Channel::Real ? m_real : m_game; }

    Clock m_clock;
    std::int64_t m_elapsedMicros = 0;
    float m_timeSinceStart = 0.0f;
    ChannelState m_real;
    ChannelState m_game;
    float m_fixedFrameSeconds = 0.0f;
    std::int64_t m_frameClockMicros = 0;
};

} // namespace grelt
