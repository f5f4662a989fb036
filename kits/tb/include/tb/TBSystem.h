#pragma once
#include <functional>

namespace tb {

// The host's answers to the toolkit's questions about the platform. A host
// derives from it and installs its object with TBSystem::SetHooks; the
// defaults read the steady clock and answer with 96 DPI.
class TBSystemHooks {
public:
    virtual ~TBSystemHooks() = default;
    virtual double GetTimeMS();
    virtual void RescheduleTimer(double fire_time) { (void)fire_time; }
    virtual int GetLongClickDelayMS() { return 500; }
    virtual int GetPanThreshold() { return GetDPI() / 24; }
    virtual int GetPixelsPerLine() { return GetDPI() / 3; }
    virtual int GetDPI() { return 96; }
    virtual bool ClipboardHasText() { return false; }
    virtual bool ClipboardSetText(const char* text) { (void)text; return false; }
    virtual bool ClipboardGetText(char* buffer, int size) { (void)buffer; (void)size; return false; }
};

class TBSystem {
public:
    // Not owned; null restores the defaults.
    static void SetHooks(TBSystemHooks* hooks);
    static TBSystemHooks& Hooks();

    static double GetTimeMS() { return Hooks().GetTimeMS(); }
    static void RescheduleTimer(double fire_time) { Hooks().RescheduleTimer(fire_time); }
    static int GetLongClickDelayMS() { return Hooks().GetLongClickDelayMS(); }
    static int GetPanThreshold() { return Hooks().GetPanThreshold(); }
    static int GetPixelsPerLine() { return Hooks().GetPixelsPerLine(); }
    static int GetDPI() { return Hooks().GetDPI(); }
};

// A clock that only moves when told to: install it for exact timing in tests.
class TBManualClock : public TBSystemHooks {
public:
    explicit TBManualClock(double start_ms = 0) : now_(start_ms) {}
    double GetTimeMS() override { return now_; }
    void Set(double ms) { now_ = ms; }
    void Advance(double ms) { now_ += ms; }

private:
    double now_;
};

}  // namespace tb
