#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "tb/TBAnimation.h"
#include "tb/TBWidgetSafePointer.h"

namespace tb {
class TBWidget;
}

namespace zorva {

// Fades widgets in one after another: each starts when the previous one's
// fade stops (ended or aborted). onStep runs after every later widget starts
// and once more when the list runs out. Owners keep it in a unique pointer;
// destroying it aborts the running fade and leaves every widget fully
// visible, so a chain cut short hides nothing.
class FadeAnimationChain : public tb::TBAnimationListener {
public:
    // Every widget starts at opacity 0.001; the first fades in at once.
    FadeAnimationChain(const std::vector<tb::TBWidget*>& widgets, int curve, double durationMs);
    ~FadeAnimationChain() override;
    FadeAnimationChain(const FadeAnimationChain&) = delete;
    FadeAnimationChain& operator=(const FadeAnimationChain&) = delete;

    void OnAnimationStop(tb::TBAnimationObject* animation, bool aborted) override;

    bool isRunning() const { return m_current != nullptr; }

    std::function<void()> onStep;

private:
    void advance();

    // Not owned; a widget deleted meanwhile is skipped.
    std::vector<tb::TBWidgetSafePointer> m_widgets;
    std::size_t m_next = 0;
    tb::TBAnimationObject* m_current = nullptr;
    double m_durationMs;
    int m_curve;
};

} // namespace zorva
