#pragma once

#include <vector>

#include "engine/core/ITimeListener.h"
#include "tb/TBWidget.h"

namespace zorva {

class GameController;

// A test run's hand that presses "continue" (the shell's --auto-continue):
// once one of "btn_continue", "tap_to_continue_btn" or "tap_to_continue", a
// hint banner, or, in a level, the "btn_ok" of a lesson (an information
// popup: nothing to choose, only to read) has been on screen for half a
// second of real time, it is clicked, and the event log says so. The pause
// menu's own "continue" is left alone: pausing is the script's business, and
// so are the hangar's popups. Listens to the engine's time manager while it
// lives.
class AutoContinue final : public grelt::ITimeListener {
public:
    static constexpr float kDelaySeconds = 0.5f;

    // Without a controller no scene is a level: lessons are left alone.
    explicit AutoContinue(const GameController* controller = nullptr);
    ~AutoContinue() override;
    AutoContinue(const AutoContinue&) = delete;
    AutoContinue& operator=(const AutoContinue&) = delete;

    void onUpdate() override;
    // One step of dt seconds over the GUI root.
    void step(tb::TBWidget* root, float dt);

private:
    struct Seen {
        tb::TBWidgetSafePointer widget;
        float seconds = 0.0f;
    };

    void collect(tb::TBWidget* widget, std::vector<tb::TBWidget*>& found, bool inLevel) const;

    const GameController* m_controller = nullptr;

    std::vector<Seen> m_seen;
};

} // namespace zorva
