/*
 * Shows an animated strip of frames while IsRunning holds, which SetValue switches by changing
 * value_. The animation is driven by a delayed message that posts itself again each time it
 * arrives and advances frame_, from which OnPaint picks the part of the strip to draw.
 */
#include "tb/TBProgressSpinner.h"

#include "tb/TBCore.h"
#include "tb/TBNode.h"
#include "tb/TBRenderer.h"
#include "tb/TBWidgetsReader.h"

namespace tb {

static const TBID kSpinMessage("spin");

TBProgressSpinner::TBProgressSpinner() : skin_fg_("TBProgressSpinner.fg") {
    SetSkinBg(TBID("TBProgressSpinner"), WIDGET_INVOKE_INFO_NO_CALLBACKS);
    SetIgnoreInput(true);
}

// Acts only when running starts or stops. Going from one running value to another posts nothing,
// so a single message chain exists; a second would double the speed.
void TBProgressSpinner::SetValue(int value) {
    if (value == value_) return;
    bool was_running = IsRunning();
    value_ = value;
    if (IsRunning() && !was_running) {
        PostMessageDelayed(kSpinMessage, nullptr, static_cast<uint32_t>(frame_delay_));
    } else if (!IsRunning() && was_running) {
        // A message left waiting would join the new chain after a quick restart.
        if (TBMessage* m = GetMessageByID(kSpinMessage)) DeleteMessage(m);
    }
}

void TBProgressSpinner::OnMessageReceived(TBMessage* msg) {
    if (msg->message != kSpinMessage || !IsRunning()) return;
    ++frame_;
    PostMessageDelayed(kSpinMessage, nullptr, static_cast<uint32_t>(frame_delay_));
}

PreferredSize TBProgressSpinner::OnCalculatePreferredSize(const SizeConstraints& sc) {
    PreferredSize ps = TBWidget::OnCalculatePreferredSize(sc);
    if (g_tb_skin)
        if (TBSkinElement* fg = g_tb_skin->GetSkinElement(skin_fg_)) {
            // The height alone gives both sides, as the bitmap's width spans all frames.
            int h = fg->GetIntrinsicHeight();
            if (h > 0) {
                ps.pref_w = std::max(ps.pref_w, h);
                ps.pref_h = std::max(ps.pref_h, h);
            }
        }
    return ps;
}

void TBProgressSpinner::OnPaint(TBSkinPaintProps&) {
    if (!IsRunning() || !g_tb_skin || !g_renderer) return;
    TBSkinElement* fg = g_tb_skin->GetSkinElement(skin_fg_);
    if (!fg || !fg->bitmap) return;
    int size = fg->bitmap->Height();
    // Frames are square: a 128 by 16 bitmap has 8, and frame_ 10 draws the one at x 32.
    int frames = size > 0 ? std::max(1, fg->bitmap->Width() / size) : 1;
    TBRect src((frame_ % frames) * size, 0, size, size);
    TBRect pad = GetPaddingRect();
    int s = std::min(pad.w, pad.h);
    g_renderer->DrawBitmap(TBRect(pad.x + (pad.w - s) / 2, pad.y + (pad.h - s) / 2, s, s), src, fg->bitmap);
}

void TBProgressSpinner::OnInflate(const INFLATE_INFO& info) {
    if (TBNode* d = info.node->GetNode("frame-delay")) SetFrameDelay(d->GetValue().GetInt());
    if (const char* fg = info.node->GetValueString("skin-fg", nullptr)) SetSkinFg(TBID(fg));
    TBWidget::OnInflate(info);
}

}  // namespace tb
