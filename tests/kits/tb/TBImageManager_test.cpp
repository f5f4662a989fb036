/*
 * Checks how images are shared, how long they live and where their pixels come from. The tests
 * work on the global g_image_manager, which the fixture's shutdown still needs, so a test that
 * deletes it puts a new one back. A path that yields no picture gives an empty handle rather than
 * an error.
 */
#include "tb/TBImageManager.h"

#include <gtest/gtest.h>

#include "TBCoreFixture.h"
#include "tb/TBImageLoader.h"

using namespace tb;
using tbtest::TBCoreFixture;

namespace {

class ImageManagerTest : public TBCoreFixture {};

TEST_F(ImageManagerTest, SharesImagesAndGivesEmptyImageForMissingFiles) {
    TBImage a = g_image_manager->GetImage("data/gui/skins/default/spinner.png");
    ASSERT_FALSE(a.IsEmpty());
    EXPECT_EQ(a.Width(), 512);  // eight frames of 64 x 64
    EXPECT_EQ(a.Height(), 64);
    TBImage b = g_image_manager->GetImage("data/gui/skins/default/spinner.png");
    EXPECT_EQ(a.GetBitmap(), b.GetBitmap());
    EXPECT_EQ(g_image_manager->GetNumImages(), 1);

    TBImage missing = g_image_manager->GetImage("data/gui/nope.png");
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_EQ(missing.Width(), 0);
    EXPECT_EQ(missing.Height(), 0);
    TBImage not_an_image = g_image_manager->GetImage("data/gui/language/lng_en.txt");
    EXPECT_TRUE(not_an_image.IsEmpty());

    // a and b share one entry, so both must be reset before the count can fall to 0; either alone
    // would keep the image.
    a = TBImage();
    b = TBImage();
    missing = TBImage();
    not_an_image = TBImage();
    EXPECT_EQ(g_image_manager->GetNumImages(), 0);  // dropped with the last handle
}

TEST_F(ImageManagerTest, HandlesMayOutliveTheManager) {
    TBImage kept = g_image_manager->GetImage("data/gui/skins/default/button.png");
    EXPECT_EQ(kept.Width(), 16);
    delete g_image_manager;
    g_image_manager = nullptr;
    EXPECT_EQ(kept.Width(), 16);
    EXPECT_EQ(kept.GetBitmap(), nullptr);
    g_image_manager = new TBImageManager();  // for the fixture's shutdown
}

TEST_F(ImageManagerTest, HostImageLoaderIsUsed) {
    struct Solid : TBImageLoader {
        // The pixels are part of the loader, so the pointer from Data holds only as long as the
        // loader lives.
        uint32_t px[4] = {0xff0000ffu, 0xff0000ffu, 0xff0000ffu, 0xff0000ffu};
        int Width() override { return 2; }
        int Height() override { return 2; }
        uint32_t* Data() override { return px; }
    };
    std::vector<std::string> asked;
    TBImageLoader::SetFactory([&](const char* name) -> TBImageLoader* {
        asked.push_back(name);
        return std::string(name) == "ships/a.texture" ? new Solid() : nullptr;
    });
    TBImage img = g_image_manager->GetImage("ships/a.texture");
    TBImage none = g_image_manager->GetImage("ships/b.texture");
    // The factory is set on the class and refers to the local vector asked, so it is removed
    // before the test returns; a later load would otherwise write to a dead vector.
    TBImageLoader::SetFactory(nullptr);
    EXPECT_EQ(img.Width(), 2);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(asked, (std::vector<std::string>{"ships/a.texture", "ships/b.texture"}));
}

}  // namespace
