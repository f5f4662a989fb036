#pragma once

#include <chrono>
#include <functional>

namespace shell {

// Keeps a window's frames to the display's pace when showing a frame does
// not wait for the display itself: without it the loop would draw an
// unchanged menu as fast as a core can. A frame that comes late starts the
// schedule afresh from then instead of hurrying later frames to catch up.
// While the window is hidden (minimised) nothing is drawn, and frames only
// keep the run going (its events, a script's lines): they come at
// kHiddenRate a second, and the wait between them ends early when an event
// arrives.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    using SleepUntil = std::function<void(Clock::time_point)>;

    static constexpr int kHiddenRate = 10;

    // The interval for a display of `refreshRate` frames per second (60 when
    // that is unknown: 0 or less); none at all when presenting already waits
    // for the display.
    static Clock::duration intervalFor(bool presentWaitsForSync, int refreshRate);

    // On the steady clock, sleeping the thread.
    explicit FramePacer(Clock::duration interval);
    // `idleUntil` is the wait of a hidden window: it may return before the
    // time when something happened (the plain sleep when not given).
    FramePacer(Clock::duration interval, Now now, SleepUntil sleepUntil, SleepUntil idleUntil = {});

    // Returns once the next frame is due (at once with no interval, unless
    // hidden).
    void wait(bool hidden = false);

    Clock::duration interval() const { return m_interval; }
    static Clock::duration hiddenInterval();

private:
    Clock::duration m_interval;
    Now m_now;
    SleepUntil m_sleepUntil;
    SleepUntil m_idleUntil;
    bool m_started = false;
    Clock::time_point m_last{};
};

} // namespace shell
