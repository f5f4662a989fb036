#pragma once
#include "tb/TBImageManager.h"
#include "tb/TBWidget.h"

namespace tb {

// Shows an image stretched over its padding rectangle.
class TBImageWidget : public TBWidget {
public:
    TBOBJECT_SUBCLASS(TBImageWidget, TBWidget);
    TBImageWidget();

    void SetImage(const TBImage& image);
    // Through the image manager; a missing file gives an empty image.
    void SetImage(const char* filename);
    const TBImage& GetImage() const { return image_; }
    // Drawn flipped left to right (a face that should look the other way).
    void SetMirrored(bool mirrored) { mirrored_ = mirrored; }
    bool GetMirrored() const { return mirrored_; }

    PreferredSize OnCalculatePreferredSize(const SizeConstraints& constraints) override;
    void OnPaint(TBSkinPaintProps& props) override;
    void OnInflate(const INFLATE_INFO& info) override;

private:
    TBImage image_;
    bool mirrored_ = false;
};

// Shows its skin element at the element's own size.
class TBSkinImage : public TBWidget {
public:
    TBOBJECT_SUBCLASS(TBSkinImage, TBWidget);
    TBSkinImage() = default;
    explicit TBSkinImage(const TBID& skin_bg) { SetSkinBg(skin_bg); }
    PreferredSize OnCalculatePreferredSize(const SizeConstraints& constraints) override;
};

}  // namespace tb
