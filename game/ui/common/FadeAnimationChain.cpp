/*
 * Runs fades one at a time: the constructor makes the widgets nearly transparent and starts the
 * first fade, then a fade's stop leads through OnAnimationStop to advance, which starts the next,
 * with m_current holding the fade in progress.
 */
#include "game/ui/common/FadeAnimationChain.h"

#include "game/ui/common/UiHelpers.h"
#include "tb/TBWidget.h"

namespace zorva {

FadeAnimationChain::FadeAnimationChain(const std::vector<tb::TBWidget*>& widgets, int curve, double durationMs)
    : m_durationMs(durationMs), m_curve(curve) {
    for (tb::TBWidget* widget : widgets) {
        m_widgets.emplace_back(widget);
        widget->SetOpacity(0.001f);
    }
    // onStep cannot be set yet, so the first start goes unreported.
    advance();
}

FadeAnimationChain::~FadeAnimationChain() {
    if (tb::TBAnimationObject* current = m_current) {
        m_current = nullptr;
        // Detached before the abort, so the stop does not call back into a chain being destroyed.
        current->RemoveListener(this);
        tb::TBAnimationManager::AbortAnimation(current);
    }
    for (const tb::TBWidgetSafePointer& widget : m_widgets) {
        if (widget.Get() != nullptr) widget->SetOpacity(1.0f);
    }
}

void FadeAnimationChain::advance() {
    while (m_next < m_widgets.size() && m_widgets[m_next].Get() == nullptr) ++m_next;
    if (m_next < m_widgets.size()) {
        tb::TBAnimationObject* fade = utils::fadeInWidget(m_widgets[m_next++].Get(), m_curve, m_durationMs);
        fade->AddListener(this);
        m_current = fade;
    } else {
        m_current = nullptr;
    }
    if (onStep) {
        // A copy runs, so the step may replace onStep or destroy the chain; no member is used
        // afterwards.
        std::function<void()> step = onStep;
        step();
    }
}

void FadeAnimationChain::OnAnimationStop(tb::TBAnimationObject* animation, bool /*aborted*/) {
    animation->RemoveListener(this);
    if (animation != m_current) return;
    // The stopped fade goes after this call: not kept should the next one
    // find no memory.
    m_current = nullptr;
    advance();
}

} // namespace zorva
