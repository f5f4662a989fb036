/*
 * Scales one widget's width to show a fraction and passes clicks on the bar to a callback. The
 * progress widget's rectangle is recorded once, at construction, and each later fraction is taken
 * from that record, so repeated calls do not compound. Widgets are looked up by id and checked on
 * use, so a layout without one of them loses only that part.
 */
#include "game/ui/level/HudTopProgressBar2D.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zorva {

void HudTopProgressBar::setProgressWithPercent(float fraction) {
    setProgress(fraction);
    // NaN is caught first because clamp would let it through and lround has no defined result for
    // it; 0.996 reads as 100.
    const float shown = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    setText(std::to_string(static_cast<int>(std::lround(shown * 100.0f))).c_str());
}

HudTopProgressBar2D::HudTopProgressBar2D(tb::TBWidget* bar, bool fillFromRight) : m_fillFromRight(fillFromRight) {
    m_bar.Set(bar);
    if (bar != nullptr) {
        m_progress.Set(bar->GetWidgetByID(tb::TBID("progress_widget")));
        m_text.Set(bar->GetWidgetByID(tb::TBID("text_main")));
    }
    if (m_progress.Get() != nullptr) m_full = m_progress->GetRect();
    // A global listener hears the events of other widgets too, hence the target test in
    // OnWidgetInvokeEvent. The destructor must take it off again, or the toolkit would call a dead
    // object.
    tb::TBWidgetListener::AddGlobalListener(this);
}

HudTopProgressBar2D::~HudTopProgressBar2D() { tb::TBWidgetListener::RemoveGlobalListener(this); }

void HudTopProgressBar2D::setProgress(float fraction) {
    tb::TBWidget* progress = m_progress.Get();
    if (progress == nullptr) return;
    const int w = static_cast<int>(static_cast<float>(m_full.w) * fraction);
    const tb::TBRect& now = progress->GetRect();
    // Filling from the right keeps the right edge fixed: a full rectangle at x 10 and 200 wide
    // gives, at 0.25, a width of 50 at x 160.
    const int x = m_fillFromRight ? m_full.x + m_full.w - w : now.x;
    progress->SetRect(tb::TBRect(x, now.y, w, now.h));
}

void HudTopProgressBar2D::setVisible(bool visible) {
    if (m_bar.Get() != nullptr) {
        m_bar->SetVisibility(visible ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_INVISIBLE);
    }
}

void HudTopProgressBar2D::setText(const char* text) {
    if (m_text.Get() != nullptr) m_text->SetText(text);
}

bool HudTopProgressBar2D::isTapTarget(const tb::TBWidget* widget) const {
    return widget != nullptr && (widget == m_bar.Get() || widget == m_text.Get());
}

bool HudTopProgressBar2D::takesTapOn(const tb::TBWidget* widget) const { return onClick && isTapTarget(widget); }

bool HudTopProgressBar2D::OnWidgetInvokeEvent(tb::TBWidget* /*widget*/, const tb::TBWidgetEvent& ev) {
    if (ev.type != tb::EVENT_TYPE_CLICK || ev.target == nullptr) return false;
    if (isTapTarget(ev.target) && onClick) onClick();
    return false;
}

} // namespace zorva
