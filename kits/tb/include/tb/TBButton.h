#pragma once
#include "tb/TBWidget.h"

namespace tb {

// A clickable, focusable widget with a text; optionally a toggle.
class TBButton : public TBWidget {
public:
    TBOBJECT_SUBCLASS(TBButton, TBWidget);
    TBButton();

    bool SetText(const char* text) override;
    bool GetText(TBStr& text) override { text.Set(text_.c_str()); return true; }
    using TBWidget::GetText;
    void SetValue(int value) override;
    int GetValue() override { return value_; }
    // A toggle button flips its value (and selected state) on click.
    void SetToggleMode(bool toggle) { toggle_ = toggle; }
    bool GetToggleMode() const { return toggle_; }

    PreferredSize OnCalculatePreferredSize(const SizeConstraints& constraints) override;
    void OnPaint(TBSkinPaintProps& props) override;
    bool OnEvent(const TBWidgetEvent& ev) override;
    void OnInflate(const INFLATE_INFO& info) override;

private:
    std::string text_;
    int value_ = 0;
    bool toggle_ = false;
};

// A box that toggles between 0 and 1 on click.
class TBCheckBox : public TBWidget {
public:
    TBOBJECT_SUBCLASS(TBCheckBox, TBWidget);
    TBCheckBox();
    void SetValue(int value) override;
    int GetValue() override { return value_; }
    PreferredSize OnCalculatePreferredSize(const SizeConstraints& constraints) override;
    bool OnEvent(const TBWidgetEvent& ev) override;

private:
    int value_ = 0;
};

}  // namespace tb
