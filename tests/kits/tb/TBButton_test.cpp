#include "tb/TBButton.h"

#include <gtest/gtest.h>

#include <cstring>

#include "TBCoreFixture.h"
#include "tb/TBFont.h"
#include "tb/TBLayout.h"
#include "tb/TBWidgetsReader.h"

using namespace tb;

namespace {

class ButtonTest : public tbtest::TBCoreFixture {};

// Content a layout file puts into a button is laid out by the button's own
// layout inside its padding: the children get their sizes, side by side,
// and the button asks for room for them.
TEST_F(ButtonTest, LaysOutWhatALayoutFilePutsIntoIt) {
    auto* button = new TBButton();
    root.AddChild(button);
    const char* content =
        "TBWidget: id: picture, lp: width: 16, height: 16\n"
        "TBLayout: id: column, axis: y\n"
        "\tTBTextField: id: name, text: Armor\n"
        "\tTBWidget: id: stars, lp: width: 30, height: 6\n";
    ASSERT_TRUE(g_widgets_reader->LoadData(button, content, std::strlen(content)));
    const PreferredSize ps = button->GetPreferredSize();
    button->SetRect(TBRect(10, 10, ps.pref_w, ps.pref_h));
    button->GetContentRoot()->ValidateLayout();
    TBWidget* picture = button->GetWidgetByID(TBID("picture"));
    TBWidget* name = button->GetWidgetByID(TBID("name"));
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(picture->GetRect().w, 16);
    EXPECT_EQ(picture->GetRect().h, 16);
    const int textWidth = name->GetFont()->GetStringWidth("Armor");
    EXPECT_EQ(name->GetRect().w, textWidth);
    EXPECT_GT(name->GetRect().h, 0);
    // The column sits right of the picture, both inside the padding.
    int px = 0, py = 0, nx = 0, ny = 0;
    picture->ConvertToRoot(px, py);
    name->ConvertToRoot(nx, ny);
    EXPECT_GE(nx, px + 16);
    const TBRect pad = button->GetPaddingRect();
    EXPECT_GE(px, 10 + pad.x);
    EXPECT_LE(nx + textWidth, 10 + pad.x + pad.w);
    EXPECT_GE(ps.pref_w - button->GetRect().w + pad.w, 16 + textWidth);
}

// The text is shown by a text field of the content, gone while empty; a tap
// anywhere on the button, its text included, is the button's.
TEST_F(ButtonTest, ItsTextIsAFieldOfTheContentAndTapsAreTheButtons) {
    auto* button = new TBButton();
    button->SetID(TBID("ok"));
    root.AddChild(button);
    ASSERT_NE(button->GetTextField(), nullptr);
    EXPECT_EQ(button->GetTextField()->GetVisibility(), WIDGET_VISIBILITY_GONE);
    button->SetText("Continue");
    EXPECT_STREQ(button->GetText().CStr(), "Continue");
    EXPECT_EQ(button->GetTextField()->GetVisibility(), WIDGET_VISIBILITY_VISIBLE);
    const PreferredSize ps = button->GetPreferredSize();
    EXPECT_GE(ps.pref_w, button->GetTextField()->GetFont()->GetStringWidth("Continue"));
    button->SetRect(TBRect(0, 0, ps.pref_w + 40, ps.pref_h));
    button->GetContentRoot()->ValidateLayout();
    const TBRect field = button->GetTextField()->GetRect();
    int x = field.w / 2, y = field.h / 2;
    button->GetTextField()->ConvertToRoot(x, y);
    EXPECT_EQ(root.GetWidgetAt(x, y, true), button);
    // Placing the button's children by gravity (what a screen does after
    // loading a layout) leaves the content filling the padding, its text
    // in the middle.
    button->OnInflateChild(button->GetLayout());
    EXPECT_EQ(button->GetLayout()->GetRect(), button->GetPaddingRect());
    button->GetLayout()->ValidateLayout();
    const TBRect centred = button->GetTextField()->GetRect();
    EXPECT_EQ(centred.x * 2 + centred.w, button->GetLayout()->GetRect().w);
    button->SetText("");
    EXPECT_EQ(button->GetTextField()->GetVisibility(), WIDGET_VISIBILITY_GONE);
    EXPECT_STREQ(button->GetText().CStr(), "");
}

// A row too narrow for its buttons' texts: a button a layout file marks
// squeezable gives up width and keeps on screen, its text cut; the others
// keep their texts' widths.
TEST_F(ButtonTest, ASqueezableButtonOfARowTooNarrowGivesUpWidth) {
    auto* row = new TBLayout();
    root.AddChild(row);
    const char* content =
        "TBButton: id: plain, text: \"A rather long text\"\n"
        "TBButton: id: squeezed, text: \"A rather long text\", squeezable: 1\n";
    ASSERT_TRUE(g_widgets_reader->LoadData(row, content, std::strlen(content)));
    auto* plain = row->GetWidgetByIDAndType<TBButton>(TBID("plain"));
    auto* squeezed = row->GetWidgetByIDAndType<TBButton>(TBID("squeezed"));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(squeezed, nullptr);
    const int full = plain->GetPreferredSize().pref_w;
    ASSERT_EQ(squeezed->GetPreferredSize().pref_w, full);
    row->SetRect(TBRect(0, 0, full + full / 2, plain->GetPreferredSize().pref_h));
    row->ValidateLayout();
    EXPECT_EQ(plain->GetRect().w, full);
    EXPECT_LE(squeezed->GetRect().x + squeezed->GetRect().w, row->GetRect().w);
    EXPECT_LT(squeezed->GetRect().w, full);
}

}  // namespace
