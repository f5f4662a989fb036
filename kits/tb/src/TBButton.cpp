#include "tb/TBButton.h"

#include "tb/TBNode.h"
#include "tb/TBWidgetsReader.h"

namespace tb {

TBButton::TBButton() {
    SetIsFocusable(true);
    SetClickByKey(true);
    SetSkinBg(TBID("TBButton"), WIDGET_INVOKE_INFO_NO_CALLBACKS);
}

bool TBButton::SetText(const char* text) {
    std::string t = text ? text : "";
    if (t == text_) return true;
    text_ = std::move(t);
    InvalidateLayout();
    return true;
}

void TBButton::SetValue(int value) {
    if (value == value_) return;
    value_ = value;
    if (toggle_) SetState(WIDGET_STATE_SELECTED, value != 0);
    TBWidgetEvent ev(EVENT_TYPE_CHANGED);
    InvokeEvent(ev);
}

PreferredSize TBButton::OnCalculatePreferredSize(const SizeConstraints& sc) {
    PreferredSize ps = TBWidget::OnCalculatePreferredSize(sc);
    if (text_.empty()) return ps;
    TBSkinElement* e = GetSkinBgElement();
    int pad_w = e ? e->GetPaddingH() : 0, pad_h = e ? e->GetPaddingV() : 0;
    TBFontFace* font = GetFont();
    int w = (font ? font->GetStringWidth(text_.c_str(), static_cast<int>(text_.size())) : 0) + pad_w;
    int h = (font ? font->GetHeight() : 0) + pad_h;
    ps.pref_w = std::max(ps.pref_w, w);
    ps.pref_h = std::max(ps.pref_h, h);
    ps.min_w = std::max(ps.min_w, h);
    ps.min_h = std::max(ps.min_h, h);
    return ps;
}

void TBButton::OnPaint(TBSkinPaintProps& props) {
    TBFontFace* font = GetFont();
    if (!font || text_.empty()) return;
    TBRect r = GetPaddingRect();
    int len = static_cast<int>(text_.size());
    int tw = font->GetStringWidth(text_.c_str(), len);
    font->DrawString(r.x + (r.w - tw) / 2, r.y + (r.h - font->GetHeight()) / 2, props.text_color, text_.c_str(), len);
}

bool TBButton::OnEvent(const TBWidgetEvent& ev) {
    if (ev.type == EVENT_TYPE_CLICK && ev.target == this && toggle_) SetValue(value_ ? 0 : 1);
    return false;
}

void TBButton::OnInflate(const INFLATE_INFO& info) {
    if (TBNode* t = info.node->GetNode("toggle-mode")) SetToggleMode(t->GetValue().GetInt() != 0);
    TBWidget::OnInflate(info);
}

TBCheckBox::TBCheckBox() {
    SetIsFocusable(true);
    SetClickByKey(true);
    SetSkinBg(TBID("TBCheckBox"), WIDGET_INVOKE_INFO_NO_CALLBACKS);
}

void TBCheckBox::SetValue(int value) {
    value = value ? 1 : 0;
    if (value == value_) return;
    value_ = value;
    SetState(WIDGET_STATE_SELECTED, value != 0);
    TBWidgetEvent ev(EVENT_TYPE_CHANGED);
    InvokeEvent(ev);
}

PreferredSize TBCheckBox::OnCalculatePreferredSize(const SizeConstraints& sc) {
    PreferredSize ps = TBWidget::OnCalculatePreferredSize(sc);
    if (ps.pref_w == 0 && ps.pref_h == 0) {
        TBFontFace* font = GetFont();
        int s = font ? font->GetHeight() : 16;
        ps = PreferredSize(s, s);
    }
    return ps;
}

bool TBCheckBox::OnEvent(const TBWidgetEvent& ev) {
    if (ev.type == EVENT_TYPE_CLICK && ev.target == this) SetValue(value_ ? 0 : 1);
    return false;
}

}  // namespace tb
