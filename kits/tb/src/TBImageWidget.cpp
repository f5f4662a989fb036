/*
 * Shows a picture inside a widget's padding, and sizes another widget from its skin element. The
 * image handle drives both layout and painting: setting it invalidates the layout, because the
 * preferred size is computed from it.
 */
#include "tb/TBImageWidget.h"

#include "tb/TBCore.h"
#include "tb/TBFile.h"
#include "tb/TBNode.h"
#include "tb/TBRenderer.h"
#include "tb/TBWidgetsReader.h"

namespace tb {

TBImageWidget::TBImageWidget() = default;

void TBImageWidget::SetImage(const TBImage& image) {
    image_ = image;
    InvalidateLayout();
}

void TBImageWidget::SetImage(const char* filename) {
    SetImage(g_image_manager ? g_image_manager->GetImage(filename) : TBImage());
}

// A 40x30 image with 5 pixels of padding on every side asks for 50x40; with no image only the
// padding counts.
PreferredSize TBImageWidget::OnCalculatePreferredSize(const SizeConstraints&) {
    TBSkinElement* e = GetSkinBgElement();
    int pad_w = e ? e->GetPaddingH() : 0, pad_h = e ? e->GetPaddingV() : 0;
    PreferredSize ps(image_.Width() + pad_w, image_.Height() + pad_h);
    return ps;
}

void TBImageWidget::OnPaint(TBSkinPaintProps&) {
    TBBitmapFragment* f = image_.GetBitmap();
    // An image that failed to load has no fragment, so nothing is painted.
    if (!f || !g_renderer) return;
    // A source running from its right edge leftwards samples the picture
    // back to front.
    const TBRect src = mirrored_ ? TBRect(image_.Width(), 0, -image_.Width(), image_.Height())
                                 : TBRect(0, 0, image_.Width(), image_.Height());
    g_renderer->DrawBitmap(GetPaddingRect(), src, f);
}

void TBImageWidget::OnInflate(const INFLATE_INFO& info) {
    const char* path = info.node->GetValueString("image", nullptr);
    if (!path) path = info.node->GetValueString("filename", nullptr);
    // A layout names images inside the data tree only.
    std::string clean;
    // The empty base means the path may not climb: "a/../b.png" becomes "b.png", but "../b.png" is
    // refused and the image stays unset.
    if (path && tb_resolve_data_path("", path, clean)) SetImage(clean.c_str());
    TBWidget::OnInflate(info);
}

PreferredSize TBSkinImage::OnCalculatePreferredSize(const SizeConstraints& sc) {
    PreferredSize ps = TBWidget::OnCalculatePreferredSize(sc);
    if (TBSkinElement* e = GetSkinBgElement()) {
        int w = e->GetIntrinsicWidth(), h = e->GetIntrinsicHeight();
        // A negative intrinsic size leaves the base widget's value for that axis.
        if (w >= 0) ps.pref_w = ps.min_w = w;
        if (h >= 0) ps.pref_h = ps.min_h = h;
    }
    return ps;
}

}  // namespace tb
