#pragma once
#include <string>

#include "tb/TBFont.h"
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
    void SetSqueezable(bool s) { squeezable_ = s; shown_font_ = nullptr; }

    PreferredSize OnCalculatePreferredSize(const SizeConstraints& constraints) override;
    void OnPaint(TBSkinPaintProps& props) override;
    void OnInflate(const INFLATE_INFO& info) override;

private:
    // The text's width in the font, measured once per text and font: a
    // long text measured on every paint would take the whole frame.
    int TextWidth(TBFontFace* font);
    // The text as drawn in a width (cut with an ellipsis when squeezable
    // and too wide) and its width; kept until the text, font or width
    // changes.
    const std::string& Shown(TBFontFace* font, int width, int& shown_w);

    std::string text_;
    TBFontFace* measured_font_ = nullptr;
    int text_w_ = 0;
    TBStringIndex index_;
    TBFontFace* shown_font_ = nullptr;
    int shown_for_w_ = 0;
    std::string shown_;
    int shown_w_ = 0;
    TB_TEXT_ALIGN align_ = TB_TEXT_ALIGN_LEFT;
    bool squeezable_ = false;
};

}  // namespace tb
