/*
 * Loads widget trees from layout text and files and checks the result down to the pixel: parsed
 * properties, resolved texts, layout rectangles, scrolling, text wrapping and the values of simple
 * controls. ReaderTest relies on a font of fixed glyph size, so expected rectangles can be worked
 * out by hand from text lengths and the numbers in the layout. A typical test loads or builds a
 * subtree under root, sizes it, and reads rectangles or values back by id. Broken input is covered
 * too, with the reader's last error as the witness.
 */
#include "tb/TBWidgetsReader.h"

#include <gtest/gtest.h>

#include "TBCoreFixture.h"
#include "tb/TBButton.h"
#include "tb/TBEditField.h"
#include "tb/TBImageLoader.h"
#include "tb/TBImageWidget.h"
#include "tb/TBLanguage.h"
#include "tb/TBLayout.h"
#include "tb/TBNode.h"
#include "tb/TBProgressSpinner.h"
#include "tb/TBSlider.h"
#include "tb/TBTabContainer.h"
#include "tb/TBTextField.h"
#include "tb/TBWindow.h"

using namespace tb;
using tbtest::TBCoreFixture;

namespace {

// No skin and no font file: the fallback face makes every glyph 7 px wide
// and 14 px high (default size 14), so rectangles are exact.
class ReaderTest : public TBCoreFixture {
protected:
    void SetUp() override {
        TBCoreFixture::SetUp();
        g_tb_lng->SetString(TBID("OK"), "OK");
        g_tb_lng->SetString(TBID("TAP_TO_CONTINUE"), "Tap to continue");
    }
    TBRect RectOf(TBWidget* parent, const char* id) {
        TBWidget* w = parent->GetWidgetByID(TBID(id));
        // A missing widget gives a rectangle that no test expects, so the comparison fails with a
        // message instead of the test crashing on a null pointer.
        return w ? w->GetRect() : TBRect(-1, -1, -1, -1);
    }
};

TEST_F(ReaderTest, SampleWindowLayoutGivesExpectedRectangles) {
    auto* window = new TBWindow();
    root.AddChild(window);
    window->SetRect(TBRect(0, 0, 300, 200));
    ASSERT_TRUE(g_widgets_reader->LoadFile(window, "tests/kits/tb/fixtures/sample_window.tb.txt")) << g_widgets_reader->GetLastError();
    window->InvokeProcess();

    EXPECT_EQ(RectOf(window, "main"), TBRect(0, 0, 300, 200));
    // The title is 5 glyphs of 7 px, 35 wide, centred in 300: (300 - 35) / 2 gives 132. The row
    // below is 60 + 4 + 42 = 106 wide and so starts at 97. Buttons are placed relative to the row,
    // which puts cancel at 64.
    EXPECT_EQ(RectOf(window, "title"), TBRect(132, 0, 35, 14));
    EXPECT_EQ(RectOf(window, "row"), TBRect(97, 14, 106, 14));
    EXPECT_EQ(RectOf(window, "ok"), TBRect(0, 0, 60, 14));
    EXPECT_EQ(RectOf(window, "cancel"), TBRect(64, 0, 42, 14));
    // The edit field takes the space left because its gravity spans the axis.
    EXPECT_EQ(RectOf(window, "info"), TBRect(0, 28, 300, 172));

    TBButton* ok = window->GetWidgetByIDAndType<TBButton>(TBID("ok"));
    ASSERT_NE(ok, nullptr);
    EXPECT_STREQ(ok->GetText().CStr(), "OK");
    EXPECT_TRUE(window->GetWidgetByID(TBID("cancel"))->GetDisabled());
    EXPECT_STREQ(window->GetWidgetByID(TBID("info"))->GetText().CStr(), "Line one\nLine two");

    // The fitted window is the preferred content size.
    EXPECT_EQ(window->GetResizeToFitContentRect(), TBRect(0, 0, 106, 56));

    // The window data stays readable from the node tree.
    TBNode node;
    ASSERT_TRUE(node.ReadFile("tests/kits/tb/fixtures/sample_window.tb.txt"));
    TBNode* pos = node.GetNode("WindowInfo>position");
    ASSERT_EQ(pos->GetValue().GetArrayLength(), 2);
    const TBDimensionConverter* dc = g_tb_skin->GetDimensionConverter();
    EXPECT_EQ(dc->GetPxFromValue(pos->GetValue().GetArray()->GetValue(0), -1), 10);
    EXPECT_EQ(dc->GetPxFromValue(pos->GetValue().GetArray()->GetValue(1), -1), 20);
}

TEST_F(ReaderTest, InlineTextFieldFromStringIsPlacedByGravity) {
    auto* holder = new TBWidget();
    holder->SetRect(TBRect(10, 0, 800, 500));
    root.AddChild(holder);
    ASSERT_TRUE(g_widgets_reader->LoadData(holder, "TBTextField: text: \"@TAP_TO_CONTINUE\", gravity: bottom left, skin: WhiteText"));
    auto* tf = TBSafeCast<TBTextField>(holder->GetFirstChild());
    ASSERT_NE(tf, nullptr);
    EXPECT_STREQ(tf->GetText().CStr(), "Tap to continue");
    EXPECT_EQ(tf->GetSkinBg(), TBID("WhiteText"));
    // The rectangle is relative to holder, so holder's own x of 10 does not show. The resolved
    // text has 15 glyphs, 105 px, and bottom gravity puts it at 500 - 14 = 486; measuring the raw
    // key would give another width.
    EXPECT_EQ(tf->GetRect(), TBRect(0, 500 - 14, 15 * 7, 14));
}

TEST_F(ReaderTest, TextResolution) {
    // One leading @ makes the rest a language key, a doubled one stands for a literal @, and an @
    // with nothing after it stays as it is.
    EXPECT_EQ(TBWidgetsReader::ResolveText("@OK"), "OK");
    EXPECT_EQ(TBWidgetsReader::ResolveText("@NOT_THERE"), "<TRANSLATE!>");
    EXPECT_EQ(TBWidgetsReader::ResolveText("@@literal"), "@literal");
    EXPECT_EQ(TBWidgetsReader::ResolveText("plain"), "plain");
    EXPECT_EQ(TBWidgetsReader::ResolveText("@"), "@");
}

TEST_F(ReaderTest, CommonPropertiesAndFactories) {
    // A factory registered under a name makes that class usable in layouts. The reader then sets
    // the common properties on the widget it returns, so id, focus and font reach g while the data
    // set here stays.
    g_widgets_reader->AddFactory("GooglePlaySignInButton", [](INFLATE_INFO*) {
        auto* b = new TBButton();
        b->data.SetString("custom");
        return b;
    });
    // Deeper lines belong to the widget above them, either as properties such as lp and font or as
    // child widgets. UnknownThing has no factory, so it and its child are left out while the lines
    // after it still load.
    const char* layout =
        "TBLayout: axis: y, spacing: 3, id: l, distribution-position: right bottom, overflow: scroll\n"
        "\tTBWidget: id: w, visibility: gone, opacity: 0.5, data: fade_anim, ignore-input: 1, rect: [1, 2, 3, 4]\n"
        "\tTBImageWidget: id: img, image: data/gui/skins/default/button.png\n"
        "\t\tlp: min-width: 5, max-width: 50, pref-height: 7\n"
        "\tTBSlider: id: s, min: 0, max: 100, value: 140\n"
        "\tTBProgressSpinner: id: sp, value: 1, frame-delay: 83\n"
        "\tGooglePlaySignInButton: id: g, is-focusable: 0\n"
        "\t\tfont: name: Orb, size: 18\n"
        "\tUnknownThing: id: nope\n"
        "\t\tTBButton: id: lost\n"
        "\tTBContainer: id: box\n"
        "\t\tTBButton: id: focus_me, autofocus: 1\n";
    ASSERT_TRUE(g_widgets_reader->LoadData(&root, layout)) << g_widgets_reader->GetLastError();
    auto* l = root.GetWidgetByIDAndType<TBLayout>(TBID("l"));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetAxis(), AXIS_Y);
    EXPECT_EQ(l->GetSpacing(), 3);
    EXPECT_EQ(l->GetLayoutDistributionPosition(), LAYOUT_DISTRIBUTION_POSITION_RIGHT_BOTTOM);
    EXPECT_EQ(l->GetLayoutOverflow(), LAYOUT_OVERFLOW_SCROLL);
    TBWidget* w = root.GetWidgetByID(TBID("w"));
    EXPECT_EQ(w->GetVisibility(), WIDGET_VISIBILITY_GONE);
    EXPECT_FLOAT_EQ(w->GetOpacity(), 0.5f);
    EXPECT_STREQ(w->data.GetString(), "fade_anim");
    EXPECT_TRUE(w->GetIgnoreInput());
    EXPECT_EQ(w->GetRect(), TBRect(1, 2, 3, 4));
    auto* img = root.GetWidgetByIDAndType<TBImageWidget>(TBID("img"));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->GetImage().Width(), 16);
    PreferredSize ps = img->GetPreferredSize();
    EXPECT_EQ(ps.pref_w, 16);
    EXPECT_EQ(ps.pref_h, 7);
    EXPECT_EQ(ps.min_w, 5);
    EXPECT_EQ(ps.max_w, 50);
    auto* s = root.GetWidgetByIDAndType<TBSlider>(TBID("s"));
    EXPECT_EQ(s->GetValue(), 100);  // clamped to the limits
    auto* sp = root.GetWidgetByIDAndType<TBProgressSpinner>(TBID("sp"));
    EXPECT_TRUE(sp->IsRunning());
    EXPECT_EQ(sp->GetFrameDelay(), 83);
    TBWidget* g = root.GetWidgetByIDAndType<TBButton>(TBID("g"));
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->data.GetString(), "custom");
    EXPECT_FALSE(g->GetIsFocusable());
    EXPECT_EQ(g->GetFontDescription().GetID(), TBID("Orb"));
    EXPECT_EQ(g->GetFontDescription().GetSize(), 18u);
    EXPECT_EQ(root.GetWidgetByID(TBID("nope")), nullptr);
    EXPECT_EQ(root.GetWidgetByID(TBID("lost")), nullptr);  // under an unknown class
    EXPECT_EQ(root.GetWidgetByID(TBID("box"))->GetSkinBg(), TBID("TBContainer"));
    EXPECT_EQ(TBWidget::focused_widget, root.GetWidgetByID(TBID("focus_me")));
}

TEST_F(ReaderTest, LayoutImagePathsStayInsideTheDataTree) {
    std::vector<std::string> asked;
    TBImageLoader::SetFactory([&](const char* name) -> TBImageLoader* {
        asked.push_back(name);
        return nullptr;
    });
    g_widgets_reader->LoadData(&root,
                               "TBImageWidget: id: a, image: /etc/passwd\n"
                               "TBImageWidget: id: b, image: ../../secret.png\n"
                               "TBImageWidget: id: c, image: data/gui/./x/../ok.texture\n");
    // The factory captures the local list by reference, so it must be reset before the list goes.
    TBImageLoader::SetFactory(nullptr);
    // Just c gets as far as the loader, with its path reduced: the single dot goes and "x/.."
    // cancels out, leaving data/gui/ok.texture. The absolute path and the one that climbs out of
    // the tree are turned down before that.
    EXPECT_EQ(asked, (std::vector<std::string>{"data/gui/ok.texture"}));
}

TEST_F(ReaderTest, MissingOrBrokenLayoutIsAnErrorNotACrash) {
    EXPECT_FALSE(g_widgets_reader->LoadFile(&root, "tests/kits/tb/fixtures/none.tb.txt"));
    EXPECT_FALSE(g_widgets_reader->GetLastError().empty());
    // A reported problem does not stop the rest of the layout.
    EXPECT_TRUE(g_widgets_reader->LoadData(&root, "TBButton: id: a\n\t@file none.tb.txt\nTBButton: id: c\n"));
    EXPECT_NE(g_widgets_reader->GetLastError().find("cannot read included file none.tb.txt"), std::string::npos)
        << g_widgets_reader->GetLastError();
    EXPECT_NE(root.GetWidgetByID(TBID("a")), nullptr);
    EXPECT_NE(root.GetWidgetByID(TBID("c")), nullptr);
    // The length is given because the text holds a zero byte: 16 characters and the zero make 17,
    // and without a length a C string would end before it.
    EXPECT_FALSE(g_widgets_reader->LoadData(&root, "TBButton: id: d\n\0", 17));
    EXPECT_EQ(root.GetWidgetByID(TBID("d")), nullptr) << "binary data makes nothing";
    std::string deep;
    // Each line is one tab deeper than the last, from 0 to 99, which makes a chain of 100 nested
    // widgets and goes past the reader's depth limit.
    for (int i = 0; i < 100; ++i) deep += std::string(static_cast<size_t>(i), '\t') + "TBWidget\n";
    g_widgets_reader->LoadData(&root, deep.c_str());
    EXPECT_NE(g_widgets_reader->GetLastError().find("too deep"), std::string::npos);
}

// Values beyond the int range reach int-valued widgets clamped (converting
// them unchecked would be undefined).
TEST_F(ReaderTest, OutOfRangeValuesAreClamped) {
    ASSERT_TRUE(g_widgets_reader->LoadFile(&root, "tests/kits/tb/fixtures/value_out_of_range.tb.txt"));
    EXPECT_EQ(g_widgets_reader->GetLastError(), "");
    EXPECT_NE(TBSafeCast<TBLayout>(root.GetFirstChild()), nullptr);
    EXPECT_EQ(root.GetWidgetByID(TBID("high"))->GetValue(), INT32_MAX);
    EXPECT_EQ(root.GetWidgetByID(TBID("low"))->GetValue(), INT32_MIN);
    // A text is no number: "nan" reads as 0, not as a NaN that passes clamps.
    EXPECT_EQ(root.GetWidgetByID(TBID("ghost"))->GetOpacity(), 0.0f);
    Paint();
}

TEST_F(ReaderTest, TabContainerPagesAndTabBar) {
    const char* layout =
        "TBTabContainer: id: tabcontainer, gravity: all, value: 1\n"
        "\ttabs\n"
        "\t\tTBButton: text: One\n"
        "\t\tTBButton: text: Two\n"
        "\t\tTBButton: skin: TBWindow.close, id: close\n"
        "\tTBLayout: axis: y, id: page1\n"
        "\tTBLayout: axis: y, id: page2\n";
    auto* holder = new TBWidget();
    holder->SetRect(TBRect(0, 0, 400, 300));
    root.AddChild(holder);
    ASSERT_TRUE(g_widgets_reader->LoadData(holder, layout));
    auto* tc = holder->GetWidgetByIDAndType<TBTabContainer>(TBID("tabcontainer"));
    ASSERT_NE(tc, nullptr);
    tc->InvokeProcess();
    EXPECT_EQ(tc->GetNumPages(), 2);
    EXPECT_EQ(tc->GetValue(), 1);  // set in the layout before the pages existed
    TBTabLayout* bar = tc->GetTabLayout();
    // Three buttons stand under tabs, but the third becomes the close button and is not counted as
    // a tab.
    ASSERT_EQ(bar->GetNumTabs(), 2);
    EXPECT_EQ(bar->GetChildFromIndex(0)->GetID(), TBID("tab"));
    EXPECT_EQ(bar->GetChildFromIndex(0)->GetSkinBg(), TBID("TBTabContainer.tab"));
    ASSERT_NE(bar->GetCloseButton(), nullptr);
    EXPECT_EQ(bar->GetCloseButton()->GetID(), TBID("close"));
    EXPECT_EQ(tc->GetWidgetByID(TBID("page1"))->GetVisibility(), WIDGET_VISIBILITY_GONE);
    EXPECT_TRUE(bar->GetTab(1)->GetState(WIDGET_STATE_SELECTED));
    // A click on a tab sets the container's value, and the value decides which page shows: page1
    // becomes visible and page2 is taken out of the layout.
    bar->GetTab(0)->InvokeClick();
    EXPECT_EQ(tc->GetValue(), 0);
    EXPECT_EQ(tc->GetWidgetByID(TBID("page1"))->GetVisibility(), WIDGET_VISIBILITY_VISIBLE);
    EXPECT_EQ(tc->GetWidgetByID(TBID("page2"))->GetVisibility(), WIDGET_VISIBILITY_GONE);
}

TEST_F(ReaderTest, LayoutDistributionsAndPositions) {
    struct Case {
        const char* props;
        TBRect a, b;
    };
    // Two children of 20x10 (lp) in a 100x40 horizontal layout.
    for (const Case& c : {
             // With 20 px each, the pair is 40 wide; centred in 100 it starts at 30, and a height
             // of 10 in 40 gives y 15. Left and right move the start to 0 and 60. With available,
             // each gets 50, under the maximum of 60, and b grows to 40 high. A spacing of 10
             // makes 50 in all, so the start is 25 and b sits at 55.
             Case{"", TBRect(30, 15, 20, 10), TBRect(50, 15, 20, 10)},
             Case{"distribution-position: left", TBRect(0, 15, 20, 10), TBRect(20, 15, 20, 10)},
             Case{"distribution-position: right, position: top", TBRect(60, 0, 20, 10), TBRect(80, 0, 20, 10)},
             // a has a fixed height (lp height), so only b fills the cross axis.
             Case{"distribution: available, size: available", TBRect(0, 15, 50, 10), TBRect(50, 0, 50, 40)},
             Case{"spacing: 10, position: bottom", TBRect(25, 30, 20, 10), TBRect(55, 30, 20, 10)},
         }) {
        std::string props = c.props;
        // Spacing 0 is written out unless the case sets its own, so the default gap cannot shift
        // the expected positions.
        if (props.find("spacing") == std::string::npos) props += std::string(props.empty() ? "" : ", ") + "spacing: 0";
        std::string text = std::string("TBLayout: id: l, ") + props +
                           "\n\tTBWidget: id: a\n\t\tlp: min-width: 20, pref-width: 20, max-width: 60, height: 10\n"
                           "\tTBWidget: id: b\n\t\tlp: min-width: 20, pref-width: 20, max-width: 60, min-height: 10, pref-height: 10\n";
        auto* holder = new TBWidget();
        root.AddChild(holder);
        ASSERT_TRUE(g_widgets_reader->LoadData(holder, text.c_str())) << text;
        TBWidget* l = holder->GetWidgetByID(TBID("l"));
        l->SetRect(TBRect(0, 0, 100, 40));
        l->ValidateLayout();
        EXPECT_EQ(RectOf(l, "a"), c.a) << c.props;
        EXPECT_EQ(RectOf(l, "b"), c.b) << c.props;
        delete holder;
    }
}

TEST_F(ReaderTest, LayoutParamsWrittenOnTheWidgetsLineAreApplied) {
    auto* holder = new TBWidget();
    root.AddChild(holder);
    // What follows lp on the same line goes into the layout parameters, including the height after
    // the comma, so bar gets exactly 200 by 12. With no spacing, b starts where bar ends.
    ASSERT_TRUE(g_widgets_reader->LoadData(holder,
                                           "TBLayout: id: l, axis: x, spacing: 0, distribution-position: left\n"
                                           "\tTBWidget: id: bar, lp: width: 200, height: 12\n"
                                           "\tTBWidget: id: b, lp: min-width: 30, min-height: 5\n"));
    TBWidget* l = holder->GetWidgetByID(TBID("l"));
    ASSERT_NE(l, nullptr);
    l->SetRect(TBRect(0, 0, 400, 12));
    l->ValidateLayout();
    EXPECT_EQ(RectOf(l, "bar"), TBRect(0, 0, 200, 12));
    EXPECT_EQ(RectOf(l, "b").x, 200);
    EXPECT_EQ(RectOf(l, "b").w, 30);
    delete holder;
}

// A wheel turn over a scrolling list moves it 40 pixels a notch and stops at
// its ends, where the turn is left to the widgets around it; a list that
// clips never scrolls.
TEST_F(ReaderTest, TheWheelScrollsAScrollingListAndStopsAtItsEnds) {
    root.SetRect(TBRect(0, 0, 100, 100));
    const auto list = [this](LAYOUT_OVERFLOW overflow) {
        auto* l = new TBLayout(AXIS_Y);
        l->SetSpacing(0);
        l->SetLayoutOverflow(overflow);
        for (int i = 0; i < 3; ++i) {
            auto* w = new TBWidget();
            LayoutParams lp;
            // Equal minimum and preferred heights keep the children from shrinking: 3 x 60 = 180
            // in a view of 100 leaves 80 to scroll.
            lp.min_h = lp.pref_h = 60;
            lp.pref_w = 10;
            w->SetLayoutParams(lp);
            l->AddChild(w);
        }
        root.AddChild(l);
        l->SetRect(TBRect(0, 0, 100, 100));
        return l;
    };
    TBLayout* scrolling = list(LAYOUT_OVERFLOW_SCROLL);
    EXPECT_EQ(scrolling->GetPreferredSize().min_h, 0) << "it can do with less than its length";
    struct Turn {
        int notches;
        bool taken;
        int scroll;
    };
    // The turns act in sequence on one list: to 40, to 80 (the end), a third refused, back to 40,
    // then five notches back ask for -160 and stop at 0. A turn that still moves the list is taken
    // even if it is cut short; one that moves nothing is not.
    for (const Turn t : {Turn{1, true, 40}, Turn{1, true, 80}, Turn{1, false, 80}, Turn{-1, true, 40},
                         Turn{-5, true, 0}, Turn{-1, false, 0}}) {
        EXPECT_EQ(root.InvokeWheel(50, 50, 0, t.notches, TB_MODIFIER_NONE), t.taken) << t.notches << " to " << t.scroll;
        EXPECT_EQ(scrolling->GetOverflowScroll(), t.scroll);
        EXPECT_EQ(scrolling->GetChildFromIndex(0)->GetRect().y, -t.scroll);
    }
    // Makes room for the second list, which covers the same area, so the wheel at (50, 50) cannot
    // reach the first.
    scrolling->Die();
    TBLayout* clipping = list(LAYOUT_OVERFLOW_CLIP);
    EXPECT_FALSE(root.InvokeWheel(50, 50, 0, 1, TB_MODIFIER_NONE));
    EXPECT_EQ(clipping->GetOverflowScroll(), 0);
    EXPECT_EQ(clipping->GetChildFromIndex(0)->GetRect().y, 0);
}

TEST_F(ReaderTest, LayoutShrinksTowardMinimumAndScrollsOverflow) {
    auto* l = new TBLayout(AXIS_Y);
    l->SetSpacing(0);
    l->SetLayoutOverflow(LAYOUT_OVERFLOW_SCROLL);
    for (int i = 0; i < 3; ++i) {
        auto* w = new TBWidget();
        LayoutParams lp;
        lp.min_h = 20;
        lp.pref_h = 40;
        lp.pref_w = 10;
        w->SetLayoutParams(lp);
        l->AddChild(w);
    }
    root.AddChild(l);
    l->SetRect(TBRect(0, 0, 10, 90));
    // The preferred 3 x 40 = 120 is 30 more than the 90 there is, so each child gives up 10 and
    // stays above its minimum of 20.
    EXPECT_EQ(l->GetChildFromIndex(0)->GetRect().h, 30);
    EXPECT_EQ(l->GetChildFromIndex(2)->GetRect(), TBRect(0, 60, 10, 30));
    l->SetRect(TBRect(0, 0, 10, 50));  // below the minimums: overflow, beside a scroll bar
    // At 50 the children stop at their minimum, 60 in all, and the third begins at 40. The width
    // of 4 is what the scroll bar leaves of 10. The 60 - 50 = 10 that do not fit are also the
    // furthest the list scrolls.
    EXPECT_EQ(l->GetChildFromIndex(2)->GetRect(), TBRect(0, 40, 4, 20));
    l->SetOverflowScroll(5);
    EXPECT_EQ(l->GetOverflowScroll(), 5);
    EXPECT_EQ(l->GetChildFromIndex(0)->GetRect().y, -5);
    l->SetOverflowScroll(1000);
    EXPECT_EQ(l->GetOverflowScroll(), 10);
    l->SetOverflowScroll(0);
    EXPECT_EQ(l->GetChildFromIndex(0)->GetRect().y, 0);
}

TEST_F(ReaderTest, EditFieldWrapsAndParsesColourMarkup) {
    TBEditField ef;
    ef.SetMultiline(true);
    ef.SetStyling(true);
    ef.SetText("aa <color #d5a060>bbb</color> cccccccccc\ndd <color #zz>");
    std::vector<TBEditField::Line> lines = ef.LayoutText(100);
    // The long word wraps; "\n" breaks; a broken tag is shown as text.
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_EQ(lines[0].fragments.size(), 3u);
    // The tags themselves take no room: "aa " fills 21 px, so bbb starts there and ends at 42. The
    // ten letters c would need 70 more after the space, past 100, so they wrap.
    EXPECT_EQ(lines[0].fragments[1].text, "bbb");
    EXPECT_TRUE(lines[0].fragments[1].has_color);
    EXPECT_EQ(lines[0].fragments[1].color, TBColor(0xd5, 0xa0, 0x60));
    EXPECT_EQ(lines[0].fragments[1].x, 21);
    EXPECT_FALSE(lines[0].fragments[2].has_color);
    EXPECT_EQ(lines[0].width, 42);  // the trailing space does not count
    EXPECT_EQ(lines[1].fragments[0].text, "cccccccccc");
    // The text "#zz" is no colour, so the tag is kept as plain text, split into fragments at the
    // space like other words.
    EXPECT_EQ(lines[2].fragments[1].text, "<color ");
    ef.SetAdaptToContentSize(true);
    PreferredSize ps = ef.GetPreferredSize(SizeConstraints(100, SizeConstraints::NO_RESTRICTION));
    EXPECT_EQ(ps.pref_h, 3 * 14);
    EXPECT_EQ(ps.pref_w, 98);
    ef.SetMultiline(false);
    EXPECT_EQ(ef.LayoutText(100).size(), 1u);
}

TEST_F(ReaderTest, EditFieldBreaksCjkTextPerCharacter) {
    TBEditField ef;
    ef.SetMultiline(true);
    ef.SetText("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xED\x95\x9C");  // 日本語한
    // Two glyphs of 7 px fit in 14. The text has no spaces, so each three-byte character forms its
    // own fragment and a line may break between them, while the bytes of one character stay
    // together.
    std::vector<TBEditField::Line> lines = ef.LayoutText(2 * 7);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].fragments.size(), 2u);
    EXPECT_EQ(lines[1].fragments[0].text, "\xE8\xAA\x9E");
    EXPECT_EQ(lines[1].fragments[1].text, "\xED\x95\x9C");
}

TEST_F(ReaderTest, CheckBoxSliderAndButtonValues) {
    auto* cb = new TBCheckBox();
    cb->SetRect(TBRect(0, 0, 20, 20));
    root.AddChild(cb);
    int changes = 0;
    struct L : TBWidgetListener {
        int* n;
        bool OnWidgetInvokeEvent(TBWidget*, const TBWidgetEvent& ev) override {
            if (ev.type == EVENT_TYPE_CHANGED) ++*n;
            return false;
        }
    } l;
    l.n = &changes;
    TBWidgetListener::AddGlobalListener(&l);
    root.InvokePointerDown(5, 5, 1, TB_MODIFIER_NONE, true);
    root.InvokePointerUp(5, 5, TB_MODIFIER_NONE, true);
    EXPECT_EQ(cb->GetValue(), 1);
    EXPECT_TRUE(cb->GetState(WIDGET_STATE_SELECTED));
    // A click by pointer and one by InvokeClick each flip the value and send one change event, so
    // changes ends at 2.
    cb->InvokeClick();
    EXPECT_EQ(cb->GetValue(), 0);
    EXPECT_EQ(changes, 2);

    auto* s = new TBSlider();
    s->SetLimits(0, 100);
    s->SetRect(TBRect(100, 0, 116, 16));  // 100 px of travel for a 16 px knob
    root.AddChild(s);
    // The 8 is half the knob: pressing centres the knob on the pointer, so 133 - 100 - 8 gives 25
    // px of travel, and 100 px stand for 100 values.
    root.InvokePointerDown(100 + 8 + 25, 8, 1, TB_MODIFIER_NONE, true);
    EXPECT_EQ(s->GetValue(), 25);
    root.InvokePointerMove(100 + 8 + 75, 8, TB_MODIFIER_NONE, true);
    EXPECT_EQ(s->GetValue(), 75);
    root.InvokePointerUp(100 + 8 + 75, 8, TB_MODIFIER_NONE, true);
    s->SetValue(-10);
    EXPECT_EQ(s->GetValue(), 0);
    s->SetLimits(50, 10);  // swapped, value pulled inside
    EXPECT_EQ(s->GetValue(), 10);
    TBWidgetListener::RemoveGlobalListener(&l);

    TBButton b;
    b.SetValue(2);
    EXPECT_EQ(b.GetValue(), 2);
}

TEST_F(ReaderTest, SpinnerAdvancesOnItsFrameDelay) {
    auto* sp = new TBProgressSpinner();
    root.AddChild(sp);
    sp->SetFrameDelay(83);
    sp->SetValue(1);
    // One short of the delay leaves frame 0; at 83 the frame moves on, and it takes a full 83 more
    // for the next.
    clock.Advance(82);
    TBMessageHandler::ProcessMessages();
    EXPECT_EQ(sp->GetFrame(), 0);
    clock.Advance(1);
    TBMessageHandler::ProcessMessages();
    EXPECT_EQ(sp->GetFrame(), 1);
    clock.Advance(83);
    TBMessageHandler::ProcessMessages();
    EXPECT_EQ(sp->GetFrame(), 2);
    // Value 0 stops the spinner on the frame it had reached, so even 1000 later it still shows 2.
    sp->SetValue(0);
    clock.Advance(1000);
    TBMessageHandler::ProcessMessages();
    EXPECT_EQ(sp->GetFrame(), 2);
}

TEST_F(ReaderTest, DimmerFillsParentAndSwallowsPointerInput) {
    auto* below = new TBButton();
    below->SetRect(TBRect(10, 10, 50, 50));
    root.AddChild(below);
    auto* dimmer = new TBDimmer();
    // Added after the button and so above it; it covers root's 800 x 600 without a SetRect call.
    root.AddChild(dimmer);
    EXPECT_EQ(dimmer->GetRect(), TBRect(0, 0, 800, 600));
    int clicks = 0;
    struct L : TBWidgetListener {
        int* n;
        TBWidget* watch;
        bool OnWidgetInvokeEvent(TBWidget* w, const TBWidgetEvent& ev) override {
            // Counts just the clicks whose widget is the button below, so a click on the dimmer
            // itself would not confuse the result.
            if (ev.type == EVENT_TYPE_CLICK && w == watch) ++*n;
            return false;
        }
    } l;
    l.n = &clicks;
    l.watch = below;
    TBWidgetListener::AddGlobalListener(&l);
    root.InvokePointerDown(20, 20, 1, TB_MODIFIER_NONE, true);
    root.InvokePointerUp(20, 20, TB_MODIFIER_NONE, true);
    EXPECT_EQ(clicks, 0);
    TBWidgetListener::RemoveGlobalListener(&l);
}

}  // namespace
