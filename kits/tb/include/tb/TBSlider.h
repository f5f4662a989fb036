#pragma once
#include "tb/TBWidget.h"

namespace tb {

// A value between limits, set by dragging the knob; every change sends a
// changed event.
class TBSlider : public TBWidget {
public:
    TBOBJECT_SUBCLASS(TBSlider, TBWidget);
    TBSlider();

    void SetAxis(AXIS axis) override { axis_ = axis; InvalidateLayout(); }
    AXIS GetAxis() const override { return axis_; }
    void SetLimits(double min, double max);
    double GetMinValue() const { return min_; }
    double GetMaxValue() const { return max_; }
    void SetValueDouble(double value) override;
    double GetValueDouble() override { return value_; }
    void SetValue(int value) override { SetValueDouble(value); }
    // Rounded, and clamped to the int range.
    int GetValue() override { return tb_clamp_to_int(value_ + (value_ >= 0 ? 0.5 : -0.5)); }

    PreferredSize OnCalculatePreferredSize(const SizeConstraints& constraints) override;
    bool OnEvent(const TBWidgetEvent& ev) override;
    void OnPaint(TBSkinPaintProps& props) override;
    void OnInflate(const INFLATE_INFO& info) override;
    // The knob rectangle in the slider's coordinates.
    TBRect GetKnobRect();

private:
    void SetValueFromPosition(int x, int y);
    AXIS axis_ = AXIS_X;
    double min_ = 0, max_ = 1, value_ = 0;
};

}  // namespace tb
