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
    InvalidateLayout();
    return true;
}

PreferredSize TBTextField::OnCalculatePreferredSize(const SizeConstraints&) {
    TBSkinElement* e = GetSkinBgElement();
    int pad_w = e ? e->GetPaddingH() : 0, pad_h = e ? e->GetPaddingV() : 0;
    TBFontFace* font = GetFont();
    int w = font ? font->GetStringWidth(text_.c_str(), static_cast<int>(text_.size())) : 0;
    int h = font ? font->GetHeight() : 0;
    PreferredSize ps(w + pad_w, h + pad_h);
    ps.max_w = 10000;
    ps.max_h = ps.pref_h;  // one line never grows taller
    if (squeezable_) ps.min_w = pad_w;
    return ps;
}

void TBTextField::OnPaint(TBSkinPaintProps& props) {
    TBFontFace* font = GetFont();
    if (!font || text_.empty()) return;
    TBRect r = GetPaddingRect();
    int len = static_cast<int>(text_.size());
    int tw = font->GetStringWidth(text_.c_str(), len);
    std::string shown = text_;
    if (squeezable_ && tw > r.w) {
        // Cut whole characters until the text and the ellipsis fit.
        const char* dots = "...";
        int dw = font->GetStringWidth(dots, 3);
        while (!shown.empty() && font->GetStringWidth(shown.c_str(), static_cast<int>(shown.size())) + dw > r.w) {
            shown.pop_back();
            while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) shown.pop_back();
            if (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0xC0) shown.pop_back();
        }
        shown += dots;
        tw = font->GetStringWidth(shown.c_str(), static_cast<int>(shown.size()));
    }
    int x = r.x;
    if (align_ == TB_TEXT_ALIGN_CENTER) x = r.x + (r.w - tw) / 2;
    else if (align_ == TB_TEXT_ALIGN_RIGHT) x = r.x + r.w - tw;
    int y = r.y + (r.h - font->GetHeight()) / 2;
    font->DrawString(x, y, props.text_color, shown.c_str(), static_cast<int>(shown.size()));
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
