#pragma once

#include "game/ui/level/HudTopProgressBar.h"
#include "tb/TBWidget.h"
#include "tb/TBWidgetListener.h"

namespace zorva {

// A top bar made of widgets of the HUD layout: the bar widget holds a
// "progress_widget", whose width shows the fraction of its laid-out width
// (filling from the left, or from the right so that it shrinks toward the
// right end), and an optional "text_main". A tap on either calls onClick;
// the tap still goes on to the toolkit.
class HudTopProgressBar2D final : public HudTopProgressBar, public tb::TBWidgetListener {
public:
    HudTopProgressBar2D(tb::TBWidget* bar, bool fillFromRight);
    ~HudTopProgressBar2D() override;

    void setProgress(float fraction) override;
    void setVisible(bool visible) override;
    void setText(const char* text) override;

    bool takesTapOn(const tb::TBWidget* widget) const override;
    bool OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& ev) override;

    tb::TBWidget* bar() const { return m_bar.Get(); }
    tb::TBWidget* progressWidget() const { return m_progress.Get(); }
    const tb::TBRect& fullRect() const { return m_full; }

private:
    // The bar widget itself or its text.
    bool isTapTarget(const tb::TBWidget* widget) const;

    tb::TBWidgetSafePointer m_bar;
    tb::TBWidgetSafePointer m_text;
    tb::TBWidgetSafePointer m_progress;
    tb::TBRect m_full;
    bool m_fillFromRight;
};

} // namespace zorva
