#include "game/ui/common/CraftResourceNeededWidget.h"

#include "tb/TBButton.h"
#include "tb/TBImageWidget.h"
#include "tb/TBTextField.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

constexpr const char* kLayout = "data/gui/hangar/craft_resource_needed_widget.tb.txt";

class CraftResourceNeededWidgetTest : public UiTest {
protected:
    static CraftResourceNeededWidget* counter(const char* resource, int owned, int needed, const tb::TBRect& rect) {
        auto* widget = new CraftResourceNeededWidget(grelt::Id(resource), owned, needed, kLayout);
        widget->SetRect(rect);
        root()->AddChild(widget);
        return widget;
    }
};

TEST_F(CraftResourceNeededWidgetTest, CountsAreGreenWhenEnoughIsOwned) {
    struct Case {
        int owned, needed;
        const char* text;
        const char* skin;
    };
    for (const Case& c : {Case{5, 5, "5/5", "GreenText"}, Case{4, 5, "4/5", "RedText"}, Case{9, 5, "9/5", "GreenText"},
                          Case{0, 0, "0/0", "GreenText"}}) {
        CraftResourceNeededWidget* widget = counter("goods_ore_iron", c.owned, c.needed, {0, 0, 60, 20});
        tb::TBWidget* count = widget->GetWidgetByID(tb::TBID("txt_count"));
        EXPECT_EQ(textOf(count), c.text);
        EXPECT_EQ(count->GetSkinBg(), tb::TBID(c.skin)) << c.text;
    }
}

TEST_F(CraftResourceNeededWidgetTest, IconsComeFromTheGoodsRecordOrTheCoinAndAnUnknownResourceHasNone) {
    auto image = [](CraftResourceNeededWidget* w) {
        return w->GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("image_widget"))->GetImage();
    };
    EXPECT_GT(image(counter("currency", 1, 2, {0, 0, 60, 20})).Width(), 0);
    CraftResourceNeededWidget* unknown = counter("no_such_goods", 1, 2, {0, 0, 60, 20});
    EXPECT_EQ(image(unknown).Width(), 0);
    EXPECT_EQ(textOf(unknown->GetWidgetByID(tb::TBID("txt_count"))), "1/2");
}

TEST_F(CraftResourceNeededWidgetTest, HoldingItShowsWhereTheResourceComesFrom) {
    CraftResourceNeededWidget* widget = counter("goods_ore_crystal", 1, 2, {100, 100, 60, 20});
    tapOn(widget);  // down shows, up hides
    EXPECT_EQ(widget->getHint(), nullptr);
    root()->InvokePointerDown(130, 110, 1, tb::TB_MODIFIER_NONE, true);
    tb::TBWidget* hint = widget->getHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(textOf(hint->GetWidgetByID(tb::TBID("txt_descr"))), "Mined in the crystal belts.");
    const tb::TBRect r = hint->GetRect();
    EXPECT_EQ(r.y + r.h, 100) << "right above the counter";
    EXPECT_EQ(r.x + r.w / 2, 130) << "centred on it";
    root()->InvokePointerUp(130, 110, tb::TB_MODIFIER_NONE, true);
    EXPECT_EQ(widget->getHint(), nullptr);

    // Near the right edge the hint ends dp(10) inside the screen.
    CraftResourceNeededWidget* edge = counter("currency", 1, 2, {kWidth - 30, 150, 30, 20});
    edge->SetFocus(tb::WIDGET_FOCUS_REASON_NAVIGATION);
    ASSERT_NE(edge->getHint(), nullptr);
    EXPECT_EQ(edge->getHint()->GetRect().x + edge->getHint()->GetRect().w, kWidth - ui::dp(10));
    EXPECT_EQ(textOf(edge->getHint()->GetWidgetByID(tb::TBID("txt_descr"))), "Earned in missions and by selling goods.");

    // A resource with no hint of its own shows an empty one; the hint goes
    // with its counter.
    CraftResourceNeededWidget* plain = counter("goods_ore_iron", 1, 2, {10, 100, 60, 20});
    plain->SetFocus(tb::WIDGET_FOCUS_REASON_NAVIGATION);
    EXPECT_EQ(edge->getHint(), nullptr) << "the focus left the other one";
    ASSERT_NE(plain->getHint(), nullptr);
    EXPECT_EQ(textOf(plain->getHint()->GetWidgetByID(tb::TBID("txt_descr"))), "");
    plain->Die();
    frames(1);
    EXPECT_EQ(all<CraftResourceNeededWidget>().size(), 2u);
    int hints = 0;
    for (tb::TBWidget* c = root()->GetFirstChild(); c != nullptr; c = c->GetNext()) {
        hints += c->GetWidgetByID(tb::TBID("txt_descr")) != nullptr;
    }
    EXPECT_EQ(hints, 0);
}

// The hint leaves the screen's texts in sight where a place by its line
// allows: above the line, else to its right, to its left, below it; where
// every place would hide some, it takes the one that hides the least. It
// never covers the line it is about.
TEST_F(CraftResourceNeededWidgetTest, TheHintLeavesTheScreensTextsInSight) {
    const tb::TBRect line(kWidth / 2 - 30, kHeight / 2 - 10, 60, 20);
    CraftResourceNeededWidget* widget = counter("goods_ore_crystal", 1, 2, line);
    widget->SetFocus(tb::WIDGET_FOCUS_REASON_NAVIGATION);
    ASSERT_NE(widget->getHint(), nullptr);
    const int w = widget->getHint()->GetRect().w;
    const int h = widget->getHint()->GetRect().h;
    const tb::TBRect above(line.x + line.w / 2 - w / 2, line.y - h, w, h);
    const tb::TBRect right(line.x + line.w + ui::dp(4), line.y + line.h / 2 - h / 2, w, h);
    const tb::TBRect left(line.x - ui::dp(4) - w, right.y, w, h);
    const tb::TBRect below(above.x, line.y + line.h, w, h);
    for (const tb::TBRect& place : {above, right, left, below}) {
        ASSERT_TRUE(place.x >= ui::dp(10) && place.y >= 0 && place.x + w <= kWidth - ui::dp(10) && place.y + h <= kHeight)
            << "the screen has room for every place";
    }
    EXPECT_EQ(widget->getHint()->GetRect(), above) << "above its line on an empty screen";
    // Somewhere else to put the focus, which takes the hint away.
    auto* elsewhere = new tb::TBButton;
    elsewhere->SetIsFocusable(true);
    root()->AddChild(elsewhere);
    elsewhere->SetRect(tb::TBRect(0, 0, 1, 1));
    elsewhere->SetFocus(tb::WIDGET_FOCUS_REASON_NAVIGATION);
    ASSERT_EQ(widget->getHint(), nullptr);
    // A text over the whole of a place: a title, words beside the line.
    const auto text = [](const tb::TBRect& over) {
        auto* field = new tb::TBTextField;
        field->SetText("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
        root()->AddChild(field);
        field->SetRect(over);
        return field;
    };
    struct Case {
        const char* name;
        std::vector<tb::TBRect> texts;
        tb::TBRect expected;
    };
    // Texts beside the line reach above and below it: the hint can be
    // level with the line's middle, top or foot.
    const tb::TBRect title(line.x, above.y, line.w, h);
    const tb::TBRect byRight(right.x, line.y - h, w, 2 * h + line.h);
    const tb::TBRect byLeft(left.x, line.y - h, w, 2 * h + line.h);
    const tb::TBRect partOfBelow(below.x, below.y + below.h - h / 3, w, h / 3);
    const Case cases[] = {
        {"a title above", {title}, right},
        {"and words to the right", {title, byRight}, left},
        {"and to the left", {title, byRight, byLeft}, below},
        {"everywhere, least below", {title, byRight, byLeft, partOfBelow}, below},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<tb::TBWidget*> texts;
        for (const tb::TBRect& over : c.texts) texts.push_back(text(over));
        widget->SetFocus(tb::WIDGET_FOCUS_REASON_NAVIGATION);
        tb::TBWidget* hint = widget->getHint();
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->GetRect(), c.expected);
        EXPECT_FALSE(hint->GetRect().Intersects(line));
        elsewhere->SetFocus(tb::WIDGET_FOCUS_REASON_NAVIGATION);
        EXPECT_EQ(widget->getHint(), nullptr);
        for (tb::TBWidget* field : texts) field->Die();
        frames(1);
    }
}

} // namespace
} // namespace zorva::test
