/*
 * Implements a button, whose text field sits in an inner layout, and a check box that has no
 * content of its own. The button's constructor builds the layout and field and keeps them through
 * safe pointers, so later methods cope with either being gone. A click on the widget itself flips
 * the value, for a button only in toggle mode, and SetValue() updates the state before it sends
 * the change event. PlaceLayout() refits the content after a change of size or skin.
 */
#include "tb/TBButton.h"

#include <algorithm>
#include <memory>

#include "tb/TBNode.h"
#include "tb/TBWidgetsReader.h"

namespace tb {

TBButton::TBButton() {
    SetIsFocusable(true);
    SetClickByKey(true);
    SetSkinBg(TBID("TBButton"), WIDGET_INVOKE_INFO_NO_CALLBACKS);
    // Held until they are in the button: a button that cannot be made (out
    // of memory) leaves neither behind.
    auto layout = std::make_unique<TBLayout>(AXIS_X);
    // A single content widget whose gravity spans the button fills it.
    layout->SetLayoutDistribution(LAYOUT_DISTRIBUTION_GRAVITY);
    // Clicks must land on the button rather than on its content, since OnEvent() toggles only when
    // the button itself is the target.
    layout->SetIgnoreInput(true);
    auto field = std::make_unique<TBTextField>();
    field->SetVisibility(WIDGET_VISIBILITY_GONE);
    text_field_.Set(field.get());
    // The safe pointer is set before release() empties the unique_ptr, which could no longer
    // supply the address afterwards.
    layout->AddChild(field.release(), WIDGET_Z_TOP, WIDGET_INVOKE_INFO_NO_CALLBACKS);
    layout_.Set(layout.get());
    AddChild(layout.release(), WIDGET_Z_TOP, WIDGET_INVOKE_INFO_NO_CALLBACKS);
}

// Falls back to the button itself while the layout is not yet made, or once it has been deleted.
TBWidget* TBButton::GetContentRoot() { return layout_.Get() ? layout_.Get() : this; }

void TBButton::SetAxis(AXIS axis) {
    if (TBLayout* layout = GetLayout()) layout->SetAxis(axis);
}

AXIS TBButton::GetAxis() const {
    const TBLayout* layout = GetLayout();
    return layout ? layout->GetAxis() : AXIS_X;
}

bool TBButton::SetText(const char* text) {
    TBTextField* field = GetTextField();
    if (!field) return false;
    std::string t = text ? text : "";
    field->SetText(t.c_str());
    // An empty text hides the field altogether, so a button with only an icon keeps no room for
    // it.
    field->SetVisibility(t.empty() ? WIDGET_VISIBILITY_GONE : WIDGET_VISIBILITY_VISIBLE);
    InvalidateLayout();
    return true;
}

bool TBButton::GetText(TBStr& text) {
    if (TBTextField* field = GetTextField()) return field->GetText(text);
    text.Clear();
    return true;
}

void TBButton::SetValue(int value) {
    // Setting the same value again sends no event, which also stops handlers that write the value
    // back from looping.
    if (value == value_) return;
    value_ = value;
    // Outside toggle mode the value is stored and announced, but the button does not look
    // selected.
    if (toggle_) SetState(WIDGET_STATE_SELECTED, value != 0);
    TBWidgetEvent ev(EVENT_TYPE_CHANGED);
    InvokeEvent(ev);
}

PreferredSize TBButton::OnCalculatePreferredSize(const SizeConstraints& sc) {
    // Children added to the button itself count as in any widget; the
    // content layout counts with its own preferred size.
    TBSkinElement* e = GetSkinBgElement();
    int pad_w = e ? e->GetPaddingH() : 0, pad_h = e ? e->GetPaddingV() : 0;
    // NO_RESTRICTION is a marker and is passed on untouched; subtracting padding would turn it
    // into an ordinary size. A real limit of 100 with padding 16 leaves 84 for the children.
    SizeConstraints inner(sc.available_w == SizeConstraints::NO_RESTRICTION ? sc.available_w : std::max(0, sc.available_w - pad_w),
                          sc.available_h == SizeConstraints::NO_RESTRICTION ? sc.available_h : std::max(0, sc.available_h - pad_h));
    PreferredSize ps;
    ps.max_w = ps.max_h = 10000;
    for (TBWidget* c = GetFirstChild(); c; c = c->GetNext()) {
        if (c->GetVisibility() == WIDGET_VISIBILITY_GONE) continue;
        PreferredSize cps = c->GetPreferredSize(inner);
        // Children share the same area instead of standing in a row, so the largest one decides,
        // not the sum.
        ps.min_w = std::max(ps.min_w, cps.min_w);
        ps.min_h = std::max(ps.min_h, cps.min_h);
        ps.pref_w = std::max(ps.pref_w, cps.pref_w);
        ps.pref_h = std::max(ps.pref_h, cps.pref_h);
    }
    ps.min_w += pad_w;
    ps.pref_w += pad_w;
    ps.min_h += pad_h;
    ps.pref_h += pad_h;
    if (e) {
        int iw = e->GetPrefWidth(), ih = e->GetPrefHeight();
        // A negative skin size sets no lower bound. Otherwise the skin can only enlarge the
        // button: content of 20 with a skin of 32 gives 32.
        if (iw >= 0) ps.pref_w = std::max(ps.pref_w, iw);
        if (ih >= 0) ps.pref_h = std::max(ps.pref_h, ih);
    }
    return ps;
}

void TBButton::PlaceLayout() {
    if (TBWidget* layout = layout_.Get()) layout->SetRect(GetPaddingRect());
}

void TBButton::OnResized(int old_w, int old_h) {
    TBWidget::OnResized(old_w, old_h);
    PlaceLayout();
}

void TBButton::OnSkinChanged() { PlaceLayout(); }

void TBButton::OnInflateChild(TBWidget* child) {
    // The null test keeps a null child from matching a layout that is gone.
    if (child != nullptr && child == layout_.Get()) {
        PlaceLayout();
    } else {
        TBWidget::OnInflateChild(child);
    }
}

bool TBButton::OnEvent(const TBWidgetEvent& ev) {
    // Clicks aimed at a child are left alone. Returning false leaves the click unhandled, so
    // toggling does not consume it.
    if (ev.type == EVENT_TYPE_CLICK && ev.target == this && toggle_) SetValue(value_ ? 0 : 1);
    return false;
}

void TBButton::OnInflate(const INFLATE_INFO& info) {
    if (TBNode* t = info.node->GetNode("toggle-mode")) SetToggleMode(t->GetValue().GetInt() != 0);
    // A squeezable button may be narrower than its text, which is then cut
    // with an ellipsis: for a row that must keep every button on screen.
    if (TBNode* s = info.node->GetNode("squeezable")) {
        // The property belongs to the text field, so the button only forwards it.
        if (TBTextField* text = GetTextField()) text->SetSqueezable(s->GetValue().GetInt() != 0);
    }
    TBWidget::OnInflate(info);
}

TBCheckBox::TBCheckBox() {
    SetIsFocusable(true);
    SetClickByKey(true);
    SetSkinBg(TBID("TBCheckBox"), WIDGET_INVOKE_INFO_NO_CALLBACKS);
}

void TBCheckBox::SetValue(int value) {
    // Reduced to 0 or 1 before the comparison, so going from 1 to 5 is no change and sends no
    // event.
    value = value ? 1 : 0;
    if (value == value_) return;
    value_ = value;
    SetState(WIDGET_STATE_SELECTED, value != 0);
    TBWidgetEvent ev(EVENT_TYPE_CHANGED);
    InvokeEvent(ev);
}

PreferredSize TBCheckBox::OnCalculatePreferredSize(const SizeConstraints& sc) {
    PreferredSize ps = TBWidget::OnCalculatePreferredSize(sc);
    // When the base class finds no preferred size, the box becomes a square as high as the font,
    // or 16 without a font.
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
