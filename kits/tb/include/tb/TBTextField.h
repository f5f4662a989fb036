#pragma once
#include "tb/TBWidget.h"

namespace tb {

// One line of text.
class TBTextField : public TBWidget {
public:
    TBOBJECT_SUBCLASS(TBTextField, TBWidget);
    TBTextField();

    bool SetText(const char* text) override;
    bool GetText(TBStr& text) override { text.Set(text_.c_str()); return true; }
    using TBWidget::GetText;
    void SetTextAlign(TB_TEXT_ALIGN align) { align_ = align; }
    TB_TEXT_ALIGN GetTextAlign() const { return align_; }
    // When on, a text wider than the field is cut with an ellipsis.
    void SetSqueezable(bool s) { squeezable_ = s; }

    PreferredSize OnCalculatePreferredSize(const SizeConstraints& constraints) override;
    void OnPaint(TBSkinPaintProps& props) override;
    void OnInflate(const INFLATE_INFO& info) override;

private:
    std::string text_;
    TB_TEXT_ALIGN align_ = TB_TEXT_ALIGN_LEFT;
    bool squeezable_ = false;
};

}  // namespace tb
