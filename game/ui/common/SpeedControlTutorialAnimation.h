#pragma once

#include <functional>

#include "tb/TBAnimation.h"
#include "tb/TBGeometry.h"
#include "tb/TBWidget.h"
#include "tb/TBWidgetSafePointer.h"

namespace zorva {

// The full-screen lesson on the speed control: a finger presses, drags down
// and lifts, over and over, while the text panel slides in from the left.
// It adds itself to the GUI root. Touches during its first second are
// ignored, so a finger already on the glass does not wave it away; the next
// press closes it as it is let go, and a turn of the mouse wheel (which the
// desktop's lesson speaks of) at once: at the start of the following engine
// update, and onClosed runs once as it goes. Its presses, releases and
// turns go no further, so the click that closes it is no shot. It counts the game frame time, which runs on while
// the game stands paused under it; the finger's animations run on the
// toolkit's clock.
class SpeedControlTutorialAnimation : public tb::TBWidget, public tb::TBAnimationListener {
public:
    static constexpr const char* kLayout = "data/gui/speed_control_tutorial.tb.txt";
    // The same lesson told with the mouse wheel, for the desktop's controls.
    static constexpr const char* kWheelLayout = "data/gui/speed_control_tutorial_wheel.tb.txt";
    static constexpr float kDeafSeconds = 1.0f;

    enum Phase : int { PRESS = 0, DRAG = 1, LIFT = 2 };

    explicit SpeedControlTutorialAnimation(const char* layout = kLayout);
    ~SpeedControlTutorialAnimation() override;

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnProcess() override;
    void OnDie() override;
    void OnAnimationStop(tb::TBAnimationObject* animation, bool aborted) override;

    int getPhase() const { return m_phase; }
    bool isClosing() const { return m_closing; }
    tb::TBWidget* getFinger() const { return m_finger.Get(); }
    // Where the layout put the finger: its size is the pressed finger's.
    const tb::TBRect& getFingerRest() const { return m_fingerRest; }

    std::function<void()> onClosed;

private:
    void startPhase(int phase);
    void follow(tb::TBAnimationObject* animation);
    void close();

    int m_phase = PRESS;
    tb::TBAnimationObject* m_current = nullptr;
    tb::TBWidgetSafePointer m_finger;
    tb::TBRect m_fingerRest;
    float m_timeLeft = kDeafSeconds;
    bool m_closing = false;
    // A press came after the deaf second: its release closes the lesson.
    bool m_pressed = false;
};

} // namespace zorva
