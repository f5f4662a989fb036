/*
 * Lets the user pick a number in a range by dragging a knob or pressing arrow keys. Pointer and
 * key input both end in SetValueDouble, which clamps, stores and announces the value. GetKnobRect
 * turns the value into a position for painting, and SetValueFromPosition does the reverse, so the
 * two must use the same knob size and travel.
 */
#include "tb/TBSlider.h"

#include <algorithm>
#include <cmath>

#include "tb/TBCore.h"
#include "tb/TBNode.h"
#include "tb/TBRenderer.h"
#include "tb/TBWidgetsReader.h"

namespace tb {

namespace {
const TBID kKnob("TBSlider.knob");
constexpr int kDefaultKnob = 16;

int knob_size() {
    if (g_tb_skin)
        if (TBSkinElement* e = g_tb_skin->GetSkinElement(kKnob)) {
            // The skin element's preferred width serves as both sides of a square knob; the
            // default applies when there is no skin, no element or no positive width.
            int w = e->GetPrefWidth();
            if (w > 0) return w;
        }
    return kDefaultKnob;
}
}  // namespace

TBSlider::TBSlider() {
    SetIsFocusable(true);
    SetSkinBg(TBID("TBSlider"), WIDGET_INVOKE_INFO_NO_CALLBACKS);
}

void TBSlider::SetLimits(double min, double max) {
    if (!std::isfinite(min) || !std::isfinite(max)) return;
    if (min > max) std::swap(min, max);
    min_ = min;
    max_ = max;
    // Clamps the current value into the new range, which can send a changed event.
    SetValueDouble(value_);
}

void TBSlider::SetValueDouble(double value) {
    if (!std::isfinite(value)) return;
    value = std::clamp(value, min_, max_);
    // Stopping on an equal value avoids needless events and ends the loop when a handler sets the
    // same value again.
    if (value == value_) return;
    // Stored before the event goes out, so handlers already see the new value.
    value_ = value;
    TBWidgetEvent ev(EVENT_TYPE_CHANGED);
    InvokeEvent(ev);
}

TBRect TBSlider::GetKnobRect() {
    int k = knob_size();
    // An empty range would divide by zero, so the knob then sits at the minimum.
    double t = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0;
    if (axis_ == AXIS_X) {
        // The knob travels the length minus its own size: at width 116 with a 16 pixel knob, the
        // value 25 of 0 to 100 gives x = 25.
        int x = tb_clamp_to_int(std::round(t * std::max(0, rect_.w - k)));
        return TBRect(x, (rect_.h - k) / 2, k, k);
    }
    // Vertical sliders grow upward.
    int y = tb_clamp_to_int(std::round((1 - t) * std::max(0, rect_.h - k)));
    return TBRect((rect_.w - k) / 2, y, k, k);
}

void TBSlider::SetValueFromPosition(int x, int y) {
    int k = knob_size();
    int span = std::max(1, (axis_ == AXIS_X ? rect_.w : rect_.h) - k);
    // Taking off half a knob centres it under the pointer: with width 116 and knob 16, x = 58
    // gives (58 - 8) / 100 = 0.5. The clamp below handles drags past either end.
    double t = axis_ == AXIS_X ? double(x - k / 2) / span : 1.0 - double(y - k / 2) / span;
    SetValueDouble(min_ + std::clamp(t, 0.0, 1.0) * (max_ - min_));
}

PreferredSize TBSlider::OnCalculatePreferredSize(const SizeConstraints& sc) {
    PreferredSize ps = TBWidget::OnCalculatePreferredSize(sc);
    int k = knob_size();
    if (axis_ == AXIS_X) {
        // Asks for six knob lengths along the axis, 96 pixels with the default knob, so there is
        // room to drag.
        ps.pref_w = std::max(ps.pref_w, k * 6);
        ps.pref_h = std::max(ps.pref_h, k);
    } else {
        ps.pref_h = std::max(ps.pref_h, k * 6);
        ps.pref_w = std::max(ps.pref_w, k);
    }
    ps.min_w = std::min(ps.min_w, ps.pref_w);
    ps.min_h = std::min(ps.min_h, ps.pref_h);
    return ps;
}

bool TBSlider::OnEvent(const TBWidgetEvent& ev) {
    if (ev.target != this) return false;
    // Moves count just while this slider holds the pointer capture, so hovering does not change
    // the value.
    if (ev.type == EVENT_TYPE_POINTER_DOWN || (ev.type == EVENT_TYPE_POINTER_MOVE && captured_widget == this)) {
        SetValueFromPosition(ev.target_x, ev.target_y);
        return true;
    }
    if (ev.type == EVENT_TYPE_KEY_DOWN) {
        // A key press moves by a twentieth of the range, 5 for 0 to 100. The key is consumed even
        // at a limit, where the value stays as it is.
        double step = (max_ - min_) / 20.0;
        bool inc = axis_ == AXIS_X ? ev.special_key == TB_KEY_RIGHT : ev.special_key == TB_KEY_UP;
        bool dec = axis_ == AXIS_X ? ev.special_key == TB_KEY_LEFT : ev.special_key == TB_KEY_DOWN;
        if (inc || dec) {
            SetValueDouble(value_ + (inc ? step : -step));
            return true;
        }
    }
    return false;
}

void TBSlider::OnPaint(TBSkinPaintProps& props) {
    if (!g_tb_skin) return;
    g_tb_skin->PaintSkin(GetKnobRect(), kKnob, GetAutoState(), props);
}

void TBSlider::OnInflate(const INFLATE_INFO& info) {
    // A bound that is missing from the node keeps its current value.
    double mn = info.node->GetValueFloat("min", static_cast<float>(min_));
    double mx = info.node->GetValueFloat("max", static_cast<float>(max_));
    SetLimits(mn, mx);
    TBWidget::OnInflate(info);
}

}  // namespace tb
