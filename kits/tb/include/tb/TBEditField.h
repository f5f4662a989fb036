#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tb/TBFont.h"

#include "tb/TBWidget.h"

namespace tb {

// Shows text over one or more lines: wrapping, "\n" breaks and, with
// styling on, colour mark-up "<color #rrggbb>...</color>". It is used for
// display only; it takes no text input.
class TBEditField : public TBWidget {
public:
    TBOBJECT_SUBCLASS(TBEditField, TBWidget);
    TBEditField();
    ~TBEditField() override;

    bool SetText(const char* text) override;
    bool GetText(TBStr& text) override { text.Set(text_.c_str()); return true; }
    using TBWidget::GetText;
    void SetMultiline(bool m) { multiline_ = m; ForgetLayouts(); InvalidateLayout(); }
    bool GetMultiline() const { return multiline_; }
    void SetStyling(bool s) { styling_ = s; ForgetLayouts(); InvalidateLayout(); }
    bool GetStyling() const { return styling_; }
    void SetReadOnly(bool r) { readonly_ = r; }
    bool GetReadOnly() const { return readonly_; }
    void SetWrapping(bool w) { wrapping_ = w; ForgetLayouts(); InvalidateLayout(); }
    void SetTextAlign(TB_TEXT_ALIGN align) { align_ = align; }
    TB_TEXT_ALIGN GetTextAlign() const { return align_; }
    // The preferred size follows the text instead of a fixed box.
    void SetAdaptToContentSize(bool a) { adapt_ = a; InvalidateLayout(); }
    bool GetAdaptToContentSize() const { return adapt_; }

    // A run of text with one colour, placed on a line.
    struct Fragment {
        std::string text;
        TBColor color;
        bool has_color = false;
        int x = 0;
        int width = 0;
        // Pen positions along a run long enough to reach far past any
        // clip rectangle (a long word, a text without spaces), so that a
        // paint starts drawing it near what shows; empty for short runs.
        TBStringIndex index;
    };
    struct Line {
        std::vector<Fragment> fragments;
        int width = 0;
        // The line starts where the one before it was wrapped (not at a
        // "\n" of the text).
        bool wrapped = false;
    };
    // Lays the text out for a width (no wrap when width <= 0). Lines break
    // between words as the language of the texts (TBLanguage::GetLocale)
    // breaks them; a word wider than the line by itself breaks inside
    // where the rules between characters allow (TBLineBreak.h).
    std::vector<Line> LayoutText(int width) const;

    PreferredSize OnCalculatePreferredSize(const SizeConstraints& constraints) override;
    void OnPaint(TBSkinPaintProps& props) override;
    void OnInflate(const INFLATE_INFO& info) override;

private:
    // LayoutText for the width, kept until the text, a setting, the width,
    // the font or the texts' language changes: a long text laid out on
    // every paint would take the whole frame. Two widths are kept, the one
    // the preferred size is asked for and the one the field is painted at,
    // which differ for a field that adapts to its content: one entry would
    // lay the text out anew each time either is asked.
    const std::vector<Line>& LaidOut(TBFontFace* font, int width);
    void ForgetLayouts();

    // The text cut where lines may break, each piece measured: what every
    // width's layout starts from, kept until the text, a setting, the font
    // or the language changes. Finding the breaks (ICU's, by phrase in
    // Japanese) costs more than fitting the pieces to a width.
    struct Measured;
    const Measured& MeasuredText(TBFontFace* font) const;

    struct Laid {
        std::vector<Line> lines;
        TBFontFace* font = nullptr;
        int width = 0;
        std::string locale;
    };

    std::string text_;
    Laid laid_[2];
    int laid_last_ = 0;  // the entry used last
    mutable std::unique_ptr<Measured> measured_;
    bool multiline_ = false;
    bool styling_ = false;
    bool readonly_ = true;
    bool wrapping_ = true;
    bool adapt_ = false;
    TB_TEXT_ALIGN align_ = TB_TEXT_ALIGN_LEFT;
};

}  // namespace tb
