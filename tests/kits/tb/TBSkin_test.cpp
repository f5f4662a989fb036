/*
 * Loads skins and paints widgets with them through a recording renderer, then checks the recorded
 * draw calls. The fixture starts the toolkit, each SkinTest loads the sample skin into the shared
 * g_tb_skin, and Paint leaves one frame's calls in the renderer. Tests that need another screen
 * width or other skin files make their own TBSkin, so the shared one keeps its elements. Many
 * expected numbers follow from the sample skin, so editing its sizes or paddings means editing
 * them here as well.
 */
#include "tb/TBSkin.h"

#include <gtest/gtest.h>

#include "TBCoreFixture.h"
#include "tb/TBButton.h"
#include "tb/TBTextField.h"
#include "tb/TBWindow.h"

#include <cstring>

using namespace tb;
using tbtest::TBCoreFixture;

namespace {

constexpr const char* kSkin = "data/gui/skins/default/skin.tb.txt";

TEST(TBDimensionConverter, ConvertsDpAndPx) {
    TBDimensionConverter dc;
    // 1600 against 800 gives a factor of 2. A number without a unit counts as dp and is doubled,
    // so "10" gives 20, while "10px" stays 10. Text that is no number, or one out of range such as
    // 1e30, gives the default passed in.
    dc.SetScale(1600, 800);
    EXPECT_EQ(dc.DpToPx(10), 20);
    EXPECT_EQ(dc.GetPxFromString("10dp", -1), 20);
    EXPECT_EQ(dc.GetPxFromString("10", -1), 20);
    EXPECT_EQ(dc.GetPxFromString("10px", -1), 10);
    EXPECT_EQ(dc.GetPxFromString(" 2.5dp ", -1), 5);
    EXPECT_EQ(dc.GetPxFromString("abc", -1), -1);
    EXPECT_EQ(dc.GetPxFromString("1e30", -1), -1);
    EXPECT_EQ(dc.GetPxFromString(nullptr, 7), 7);
    TBValue v(12);
    EXPECT_EQ(dc.GetPxFromValue(&v, -1), 24);
    v.SetInt(2000000000);  // limited, so rectangle sums cannot overflow
    // Doubled, the value would be 4000000000, more than an int holds; the result stops at 10000000
    // instead.
    EXPECT_EQ(dc.GetPxFromValue(&v, -1), 10000000);
    dc.SetScale(0, 800);  // unknown screen: 1:1
    EXPECT_EQ(dc.DpToPx(10), 10);
}

class SkinTest : public TBCoreFixture {
protected:
    void SetUp() override {
        // The base set-up must come first: the next line loads into g_tb_skin.
        TBCoreFixture::SetUp();
        ASSERT_TRUE(g_tb_skin->Load(kSkin)) << g_tb_skin->GetLastError();
    }
    // The last frame's calls that draw from a bitmap, in drawing order and without the plain
    // fills. They are copies, so a list taken earlier survives the next Paint.
    std::vector<tbtest::DrawCall> Textured() {
        std::vector<tbtest::DrawCall> out;
        for (auto& c : renderer.calls)
            if (c.textured) out.push_back(c);
        return out;
    }
};

TEST_F(SkinTest, ReadsElements) {
    TBSkinElement* e = g_tb_skin->GetSkinElement(TBID("TBButton"));
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->bitmap, nullptr);
    EXPECT_EQ(e->bitmap->Width(), 16);
    EXPECT_EQ(e->cut, 4);
    EXPECT_EQ(e->padding_top, 6);
    EXPECT_EQ(e->padding_left, 10);
    EXPECT_TRUE(e->HasState(SKIN_STATE_PRESSED));
    TBSkinElement* small = g_tb_skin->GetSkinElement(TBID("TBButtonSmall"));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->bitmap, e->bitmap);  // cloned
    // A clone shares the bitmap but can override single values: 4 here against 10 in TBButton.
    EXPECT_EQ(small->padding_left, 4);
    // For a pressed button the lookup gives the separate element "TBButton.pressed"; without a
    // state it gives the base element itself.
    EXPECT_EQ(g_tb_skin->GetSkinElementStrongOverride(TBID("TBButton"), SKIN_STATE_PRESSED)->name, "TBButton.pressed");
    EXPECT_EQ(g_tb_skin->GetSkinElementStrongOverride(TBID("TBButton"), SKIN_STATE_NONE), e);
    EXPECT_EQ(g_tb_skin->GetSkinElement(TBID("TBWindow.border_top_left"))->height, 32);
    EXPECT_EQ(g_tb_skin->GetSkinElement(TBID("TBWindow.border_top_right"))->width, 8);
    EXPECT_EQ(g_tb_skin->GetDefaultSpacing(), 5);
    EXPECT_FLOAT_EQ(g_tb_skin->GetDefaultDisabledOpacity(), 0.3f);
    EXPECT_EQ(g_tb_skin->GetSkinElement(TBID("Nope")), nullptr);
    EXPECT_EQ(g_tb_skin->GetSkinElement(TBID()), nullptr);
}

TEST_F(SkinTest, OverrideSkinReplacesSameNamedElements) {
    TBSkin skin(800);
    ASSERT_TRUE(skin.Load(kSkin, "tests/kits/tb/fixtures/skin/override.tb.txt")) << skin.GetLastError();
    EXPECT_EQ(skin.GetSkinElement(TBID("TBButton"))->padding_left, 4);
    EXPECT_EQ(skin.GetSkinElement(TBID("TBButton"))->padding_top, 1);
    EXPECT_EQ(skin.GetSkinElement(TBID("ExtraElement"))->min_width, 30);
    EXPECT_NE(skin.GetSkinElement(TBID("TBWindow")), nullptr);
    EXPECT_FALSE(skin.Load("tests/kits/tb/fixtures/skin/missing.tb.txt"));
    // The failed load has emptied the skin: elements of the earlier successful load are gone too.
    EXPECT_EQ(skin.GetSkinElement(TBID("TBWindow")), nullptr);
}

TEST_F(SkinTest, BitmapPathsStayInsideTheDataTree) {
    TBSkin skin(800);
    // A refused bitmap path does not fail the load. The element exists without a bitmap, and the
    // reason is in GetLastError.
    ASSERT_TRUE(skin.Load("tests/kits/tb/fixtures/skin/escape.tb.txt"));
    EXPECT_EQ(skin.GetSkinElement(TBID("Bad"))->bitmap, nullptr);
    EXPECT_NE(skin.GetLastError().find("leaves the data tree"), std::string::npos);
}

TEST_F(SkinTest, ScalesWithScreenWidth) {
    TBSkin skin(1600);
    ASSERT_TRUE(skin.Load(kSkin));
    EXPECT_EQ(skin.GetSkinElement(TBID("TBButton"))->padding_left, 20);
    EXPECT_EQ(skin.GetDimensionConverter()->DpToPx(10), 20);
}

TEST_F(SkinTest, PaintsNinePatchAndStateChild) {
    auto* b = new TBButton();
    b->SetRect(TBRect(10, 10, 100, 40));
    root.AddChild(b);
    Paint();
    std::vector<tbtest::DrawCall> calls = Textured();
    // A nine-patch is drawn row by row: call 0 is the top left corner, 4 the middle, 8 the bottom
    // right corner. With a cut of 4, the middle starts at 10 + 4 = 14 and measures 100 - 8 = 92 by
    // 40 - 8 = 32, and the last corner sits at 10 + 100 - 4 = 106 and 10 + 40 - 4 = 46. The middle
    // of the 16 pixel bitmap is 16 - 8 = 8 wide.
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[0].dst, TBRect(10, 10, 4, 4));
    EXPECT_EQ(calls[4].dst, TBRect(14, 14, 92, 32));
    EXPECT_EQ(calls[8].dst, TBRect(106, 46, 4, 4));
    EXPECT_EQ(calls[4].src.w, 8);
    TBRect normal_src = calls[0].src;

    // Pressed: the state child's bitmap is drawn instead.
    root.InvokePointerDown(20, 20, 1, TB_MODIFIER_NONE, false);
    Paint();
    calls = Textured();
    ASSERT_EQ(calls.size(), 9u);
    // The target stays the same, so the picture can be told apart only by where it is taken from.
    EXPECT_NE(calls[0].src, normal_src);
    root.InvokePointerUp(20, 20, TB_MODIFIER_NONE, false);
}

// The sample skin's check box shows whether it is ticked: a click draws
// another picture, and a second click the first one again.
TEST_F(SkinTest, ACheckBoxShowsWhetherItIsTicked) {
    auto* box = new TBCheckBox();
    box->SetRect(TBRect(10, 10, 20, 20));
    root.AddChild(box);
    // Paints and returns the source rectangle of the box's one draw call. The checks are EXPECTs
    // because an ASSERT cannot be used in a function that returns a value; the empty rectangle
    // avoids indexing an empty list.
    const auto picture = [this] {
        Paint();
        std::vector<tbtest::DrawCall> calls = Textured();
        EXPECT_EQ(calls.size(), 1u);
        return calls.empty() ? TBRect() : calls[0].src;
    };
    const TBRect unticked = picture();
    box->InvokeClick();
    EXPECT_EQ(box->GetValue(), 1);
    const TBRect ticked = picture();
    EXPECT_NE(ticked, unticked);
    box->InvokeClick();
    EXPECT_EQ(box->GetValue(), 0);
    EXPECT_EQ(picture(), unticked);
}

TEST_F(SkinTest, FocusHighlightFollowsAutoFocusAndPredicate) {
    auto* b = new TBButton();
    b->SetRect(TBRect(10, 10, 100, 40));
    root.AddChild(b);
    b->SetFocus(WIDGET_FOCUS_REASON_UNKNOWN);
    Paint();
    EXPECT_EQ(Textured().size(), 9u);  // no highlight before key navigation
    TBWidget::SetAutoFocusState(true);
    Paint();
    std::vector<tbtest::DrawCall> calls = Textured();
    // Nine calls for the button and nine more for the highlight, which is drawn after it.
    ASSERT_EQ(calls.size(), 18u);
    EXPECT_EQ(calls[9].dst, TBRect(8, 8, 4, 4));  // generic_focus expanded by 2
    bool allowed = false;
    // The predicate captures the flag by reference and is asked again when painting, so changing
    // the flag is enough to show or hide the highlight in the next frame.
    TBWidget::SetFocusDisplayPredicate([&] { return allowed; });
    Paint();
    EXPECT_EQ(Textured().size(), 9u);
    allowed = true;
    Paint();
    EXPECT_EQ(Textured().size(), 18u);
}

TEST_F(SkinTest, OpacityDisabledDimmingAndTextColour) {
    auto* b = new TBButton();
    b->SetRect(TBRect(0, 0, 50, 20));
    b->SetOpacity(0.5f);
    root.AddChild(b);
    Paint();
    ASSERT_FALSE(renderer.calls.empty());
    EXPECT_FLOAT_EQ(renderer.calls[0].opacity, 0.5f);
    b->SetState(WIDGET_STATE_DISABLED, true);
    Paint();
    // The two opacities multiply: the widget's 0.5 times the skin's disabled opacity of 0.3.
    EXPECT_FLOAT_EQ(renderer.calls[0].opacity, 0.15f);
    b->SetDimWhenDisabled(false);
    Paint();
    // The button is still disabled; only the dimming is off, which leaves its own 0.5.
    EXPECT_FLOAT_EQ(renderer.calls[0].opacity, 0.5f);
    b->SetOpacity(0.0f);
    Paint();
    EXPECT_TRUE(renderer.calls.empty());

    auto* t = new TBTextField();
    // No colour is set in this test, so the fills looked for below must get theirs from this skin
    // element.
    t->SetSkinBg(TBID("RedText"));
    t->SetText("Hi");
    t->SetRect(TBRect(0, 100, 50, 20));
    root.AddChild(t);
    Paint();
    EXPECT_FALSE(renderer.FillsOf(TBColor(0xff, 0x40, 0x40)).empty());
    t->SetVisibility(WIDGET_VISIBILITY_INVISIBLE);
    Paint();
    EXPECT_TRUE(renderer.FillsOf(TBColor(0xff, 0x40, 0x40)).empty());
}

TEST_F(SkinTest, DimmerSolidFillAndContextLoss) {
    // Gets no rectangle here, yet its fill must cover the whole 800x600 root.
    auto* d = new TBDimmer();
    root.AddChild(d);
    auto* b = new TBButton();
    b->SetRect(TBRect(0, 0, 50, 20));
    root.AddChild(b);
    Paint();
    auto fills = renderer.FillsOf(TBColor(0, 0, 0, 0x88));
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].dst, TBRect(0, 0, 800, 600));
    // Counted after the first frame, so bitmaps made on first use are included and the second
    // frame must add none.
    int created = renderer.bitmaps_created;
    EXPECT_GE(created, 1);
    Paint();
    EXPECT_EQ(renderer.bitmaps_created, created);  // atlases are reused
    renderer.InvokeContextLost();
    renderer.InvokeContextRestored();
    Paint();
    EXPECT_GT(renderer.bitmaps_created, created);  // made again from kept pixels
    // Fetched after the repaint, so this is the bitmap made since the context came back.
    auto* bmp = static_cast<tbtest::TestBitmap*>(Textured()[0].bitmap);
    ASSERT_NE(bmp, nullptr);
    // The atlas still holds the button's pixels (its border colour).
    TBRect src = Textured()[0].src;
    // Third pixel in the top row of the top left corner piece: rows are stored one after another,
    // so the index is y times the atlas width plus x.
    uint32_t px = bmp->pixels[static_cast<size_t>(src.y) * bmp->Width() + src.x + 2];
    uint8_t bytes[4];
    // Copying the pixel into bytes checks the channels in memory order, whatever the machine's
    // byte order.
    std::memcpy(bytes, &px, 4);
    EXPECT_EQ(bytes[0], 150);
    EXPECT_EQ(bytes[3], 255);
}

}  // namespace
