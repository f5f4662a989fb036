#include "tb/TBImageWidget.h"

#include <gtest/gtest.h>

#include "TBCoreFixture.h"
#include "tb/TBImageManager.h"

using namespace tb;
using tbtest::TBCoreFixture;

namespace {

class ImageWidgetTest : public TBCoreFixture {};

// The picture lands on the same pixels either way; mirrored, its source runs
// from the right edge leftwards, so the renderer samples it back to front.
TEST_F(ImageWidgetTest, AMirroredImageIsDrawnFromItsRightEdgeLeftwards) {
    auto* image = new TBImageWidget();
    image->SetImage("data/gui/skins/default/button.png");
    ASSERT_GT(image->GetImage().Width(), 0);
    root.AddChild(image);
    image->SetRect(TBRect(10, 20, 32, 16));
    const int w = image->GetImage().Width();
    const int h = image->GetImage().Height();
    TBBitmapFragment* fragment = image->GetImage().GetBitmap();
    ASSERT_NE(fragment, nullptr);
    const TBRect& at = fragment->rect;

    struct Case {
        bool mirrored;
        TBRect src;
    };
    const Case cases[] = {
        {false, TBRect(at.x, at.y, w, h)},
        {true, TBRect(at.x + w, at.y, -w, h)},
        {false, TBRect(at.x, at.y, w, h)},  // and back again
    };
    for (const Case& c : cases) {
        image->SetMirrored(c.mirrored);
        EXPECT_EQ(image->GetMirrored(), c.mirrored);
        Paint();
        ASSERT_EQ(renderer.calls.size(), 1u) << c.mirrored;
        EXPECT_EQ(renderer.calls[0].dst, TBRect(10, 20, 32, 16)) << c.mirrored;
        EXPECT_EQ(renderer.calls[0].src, c.src) << c.mirrored;
    }
}

}  // namespace
