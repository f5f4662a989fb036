#pragma once
#include "tb/TBLayout.h"
#include "tb/TBTextField.h"
#include "tb/TBWidget.h"

namespace tb {

// A clickable, focusable widget with a text; optionally a toggle.
//
// Its content is laid out by a layout of its own that fills the button's
// padding rectangle: the text (a text field, gone while the text is empty)
// and whatever a layout file puts into the button (the widgets reader adds
// children to the content root), in a row, centred. Widgets added to the
// button directly are placed by their gravity as in any widget. The content
// takes no input of its own: a tap anywhere on the button is the button's.
class TBButton : public TBWidget {
public:
    TBOBJECT_SUBCLASS(TBButton, TBWidget);
    TBButton();

    bool SetText(const char* text) override;
    bool GetText(TBStr& text) override;
    using TBWidget::GetText;
    void SetValue(int value) override;
    int GetValue() override { return value_; }
    // A toggle button flips its value (and selected state) on click.
    void SetToggleMode(bool toggle) { toggle_ = toggle; }
    bool GetToggleMode() const { return toggle_; }
    // The layout of the content (the widgets reader's target), and the text
    // field that shows the text; null once deleted from outside.
    TBWidget* GetContentRoot() override;
    TBLayout* GetLayout() const { return TBSafeCast<TBLayout>(layout_.Get()); }
    TBTextField* GetTextField() const { return TBSafeCast<TBTextField>(text_field_.Get()); }
    // The content's axis (a row unless a layout file says otherwise).
    void SetAxis(AXIS axis) override;
    AXIS GetAxis() const override;

    PreferredSize OnCalculatePreferredSize(const SizeConstraints& constraints) override;
    void OnResized(int old_w, int old_h) override;
    void OnSkinChanged() override;
    // The content layout always fills the padding; other children are
    // placed by their gravity.
    void OnInflateChild(TBWidget* child) override;
    bool OnEvent(const TBWidgetEvent& ev) override;
    void OnInflate(const INFLATE_INFO& info) override;

private:
    void PlaceLayout();

    TBWidgetSafePointer layout_;
    TBWidgetSafePointer text_field_;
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
