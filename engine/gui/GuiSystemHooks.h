#pragma once

#include <cstdint>
#include <functional>

#include "tb/TBSystem.h"

namespace grelt {

// The engine's answers to the toolkit's platform questions: a clock (the
// engine's frame clock once the engine hands it in, the system clock
// before), a 500 ms long click, thresholds from the screen DPI, and a
// clipboard that never holds anything.
class GuiSystemHooks : public tb::TBSystemHooks {
public:
    // Microseconds since the clock's epoch.
    using Clock = std::function<std::int64_t()>;
    using DpiSource = std::function<std::int32_t()>;

    // Defaults: the system clock and the platform layer's screen DPI.
    explicit GuiSystemHooks(Clock clock = {}, DpiSource dpi = {});

    // The engine hands in its frame timer's clock once it has one, so that
    // animations advance by the frames drawn (a fixed step in headless runs)
    // rather than by whatever the wall clock did. Empty keeps the current one.
    void setClock(Clock clock);

    double GetTimeMS() override;
    void RescheduleTimer(double fire_time) override;
    int GetLongClickDelayMS() override { return 500; }
    int GetPanThreshold() override { return GetDPI() / 24; }
    int GetPixelsPerLine() override { return GetDPI() / 3; }
    // Asked of the platform once, on first use, then kept.
    int GetDPI() override;
    bool ClipboardHasText() override { return false; }
    bool ClipboardSetText(const char* text) override;
    bool ClipboardGetText(char* buffer, int size) override;

private:
    Clock m_clock;
    DpiSource m_dpiSource;
    std::int32_t m_dpi = 0;
    bool m_dpiRead = false;
};

}  // namespace grelt
