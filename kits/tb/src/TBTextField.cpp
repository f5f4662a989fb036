/*
 * Draws a single line of text, aligned in its box and, if squeezable, shortened with an ellipsis
 * when it does not fit. Measuring is cached: TextWidth remembers the width for one font, and Shown
 * remembers the shortened text for one font and box width. SetText drops both caches, as any other
 * change to text_ would have to.
 */
#include "tb/TBTextField.h"

#include <cstring>

#include "tb/TBNode.h"
#include "tb/TBWidgetsReader.h"

namespace tb {

TBTextField::TBTextField() { SetIgnoreInput(false); }

bool TBTextField::SetText(const char* text) {
    std::string t = text ? text : "";
    if (t == text_) return true;
    text_ = std::move(t);
    // A null font marks a cache as stale; without this the old text's width and shortened form
    // would live on.
    measured_font_ = nullptr;
    shown_font_ = nullptr;
    InvalidateLayout();
    return true;
}

int TBTextField::TextWidth(TBFontFace* font) {
    if (font != measured_font_) {
        // Measuring also passes index_, which OnPaint later hands to DrawString together with the
        // full text.
        text_w_ = font->GetStringWidth(text_.c_str(), static_cast<int>(text_.size()), &index_);
        measured_font_ = font;
    }
    return text_w_;
}

// Returns a reference to either text_ or shown_, which stays meaningful until the text, font or
// width changes. The font must not be null.
const std::string& TBTextField::Shown(TBFontFace* font, int width, int& shown_w) {
    const int tw = TextWidth(font);
    if (!squeezable_ || tw <= width) {
        shown_w = tw;
        return text_;
    }
    if (font != shown_font_ || width != shown_for_w_) {
        // The longest start of whole characters that leaves room for the
        // ellipsis.
        const char* dots = "...";
        const int dw = font->GetStringWidth(dots, 3);
        // With 100 pixels of room and dots 12 wide, the text may take up 88. The length is in
        // bytes, as used by the assign below.
        const int keep = font->GetFittingLength(text_.c_str(), static_cast<int>(text_.size()), width - dw);
        shown_.assign(text_, 0, static_cast<size_t>(keep));
        shown_ += dots;
        // Measured again as a whole, because alignment needs the width of what is really drawn,
        // which is usually less than the box.
        shown_w_ = font->GetStringWidth(shown_.c_str(), static_cast<int>(shown_.size()));
        shown_font_ = font;
        shown_for_w_ = width;
    }
    shown_w = shown_w_;
    return shown_;
}

PreferredSize TBTextField::OnCalculatePreferredSize(const SizeConstraints&) {
    TBSkinElement* e = GetSkinBgElement();
    int pad_w = e ? e->GetPaddingH() : 0, pad_h = e ? e->GetPaddingV() : 0;
    TBFontFace* font = GetFont();
    int w = font ? TextWidth(font) : 0;
    int h = font ? font->GetHeight() : 0;
    PreferredSize ps(w + pad_w, h + pad_h);
    // The width may stretch well past the text, leaving alignment to place it.
    ps.max_w = 10000;
    ps.max_h = ps.pref_h;  // one line never grows taller
    // A squeezable field can shrink down to its padding, since Shown shortens the text to suit.
    if (squeezable_) ps.min_w = pad_w;
    return ps;
}

void TBTextField::OnPaint(TBSkinPaintProps& props) {
    TBFontFace* font = GetFont();
    if (!font || text_.empty()) return;
    TBRect r = GetPaddingRect();
    int tw = 0;
    const std::string& shown = Shown(font, r.w, tw);
    int x = r.x;
    // Uses the width of the shown text: 40 pixels in a box of 100 start 30 in.
    if (align_ == TB_TEXT_ALIGN_CENTER) x = r.x + (r.w - tw) / 2;
    else if (align_ == TB_TEXT_ALIGN_RIGHT) x = r.x + r.w - tw;
    int y = r.y + (r.h - font->GetHeight()) / 2;
    font->DrawString(x, y, props.text_color, shown.c_str(), static_cast<int>(shown.size()),
                     &shown == &text_ ? &index_ : nullptr);
}

void TBTextField::OnInflate(const INFLATE_INFO& info) {
    if (const char* a = info.node->GetValueString("text-align", nullptr)) {
        if (!std::strcmp(a, "center")) SetTextAlign(TB_TEXT_ALIGN_CENTER);
        else if (!std::strcmp(a, "right")) SetTextAlign(TB_TEXT_ALIGN_RIGHT);
        else SetTextAlign(TB_TEXT_ALIGN_LEFT);
    }
    if (TBNode* s = info.node->GetNode("squeezable")) SetSqueezable(s->GetValue().GetInt() != 0);
    TBWidget::OnInflate(info);
}

}  // namespace tb
