/*
 * Turns a fraction into a rectangle with the full bar's position and height, then applies it at
 * once or animates towards it.
 */
#include "game/ui/common/ProgressStripe.h"

#include <algorithm>

#include "tb/TBWidget.h"
#include "tb/TBWidgetsAnimationManager.h"

namespace zorva {

// The widget must not be null and must already have its final size, since this rectangle is the
// 100% mark.
ProgressStripe::ProgressStripe(tb::TBWidget* widget) : m_widget(widget), m_full(widget->GetRect()) {}

tb::TBRect ProgressStripe::widthAt(float fraction) const {
    // NaN counts as empty.
    const float f = fraction > 0.0f ? std::min(fraction, 1.0f) : 0.0f;
    // The cast drops part pixels: width 101 at 0.5 gives 50.
    return tb::TBRect(m_full.x, m_full.y, static_cast<int>(static_cast<float>(m_full.w) * f), m_full.h);
}

void ProgressStripe::setProgress(float fraction) {
    if (tb::TBWidget* widget = m_widget.Get()) widget->SetRect(widthAt(fraction));
}

tb::TBAnimationObject* ProgressStripe::animateProgress(float from, float to, float seconds) {
    tb::TBWidget* widget = m_widget.Get();
    if (widget == nullptr) return nullptr;
    auto* grow = new tb::TBWidgetAnimationRect(widget, widthAt(from), widthAt(to));
    tb::TBAnimationManager::StartAnimation(grow, tb::ANIMATION_CURVE_BEZIER, static_cast<double>(seconds) * 1000.0);
    return grow;
}

} // namespace zorva
