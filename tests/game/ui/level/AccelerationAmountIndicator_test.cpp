#include "game/ui/level/AccelerationAmountIndicator.h"

#include <string>
#include <utility>

#include "game/mission/PlayerShipControlsState.h"
#include "tb/TBTextField.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

// A centre part as the HUD base sizes it, with its two stripes, and a gauge
// in it. Each step is an engine frame of 50 ms and a gauge update.
class AccelerationAmountIndicatorTest : public UiTest {
protected:
    AccelerationAmountIndicator& make(bool right) {
        part = new tb::TBWidget;
        part->SetRect(tb::TBRect(100, 37, 24, 106));
        for (const char* id : {"top_stripe", "bottom_stripe"}) {
            auto* stripe = new tb::TBWidget;
            stripe->SetID(tb::TBID(id));
            stripe->SetRect(tb::TBRect(0, 0, 24, 2));
            part->AddChild(stripe);
        }
        root()->AddChild(part);
        gauge = new AccelerationAmountIndicator(part, right);
        part->AddChild(gauge);
        return *gauge;
    }

    void step(const PlayerShipControlsState& state = PlayerShipControlsState(), int count = 1) {
        for (int i = 0; i < count; ++i) {
            frame();
            gauge->update(world(), state);
        }
    }

    static PlayerShipControlsState throttle(int value) {
        PlayerShipControlsState state;
        state.throttleChanged = true;
        state.throttle = value;
        state.throttleAdjusted = true;
        return state;
    }

    tb::TBWidget* part = nullptr;
    AccelerationAmountIndicator* gauge = nullptr;
};

TEST_F(AccelerationAmountIndicatorTest, TheNumberCountsTheBoostZoneOnTo200) {
    const std::pair<int, int> cases[] = {{0, 0}, {50, 50}, {100, 100}, {101, 104}, {110, 140}, {125, 200}};
    for (const auto& [value, shown] : cases) {
        EXPECT_EQ(AccelerationAmountIndicator::displayNumber(value), shown) << value;
    }
}

TEST_F(AccelerationAmountIndicatorTest, AChangeEasesOverFourSecondsAFullScaleAtMostSevenTenths) {
    AccelerationAmountIndicator& g = make(false);
    EXPECT_TRUE(g.isHidden());
    EXPECT_EQ(g.getValue(), 100);
    step(throttle(0));
    EXPECT_FLOAT_EQ(g.getEaseDuration(), 0.7f);
    EXPECT_FALSE(g.isHidden());
    step(PlayerShipControlsState(), 14);
    EXPECT_EQ(g.getValue(), 0);
    step(throttle(100));
    EXPECT_FLOAT_EQ(g.getEaseDuration(), 0.7f);
    step(PlayerShipControlsState(), 14);
    EXPECT_EQ(g.getValue(), 100);
    EXPECT_EQ(textOf(g.valueText()), "100");
    step(throttle(90));
    EXPECT_FLOAT_EQ(g.getEaseDuration(), 0.4f);
    step(PlayerShipControlsState(), 8);
    EXPECT_EQ(g.getValue(), 90);
    EXPECT_EQ(textOf(g.valueText()), "90");
    step(throttle(100));
    EXPECT_FLOAT_EQ(g.getEaseDuration(), 0.4f);
    // 1.5 s of rest after the value settled, then the fade out starts.
    step(PlayerShipControlsState(), 8);
    EXPECT_EQ(g.getEaseDuration(), 0.0f);
    step(PlayerShipControlsState(), 29);
    EXPECT_FALSE(g.isHidden());
    step(PlayerShipControlsState(), 2);
    EXPECT_TRUE(g.isHidden());
}

TEST_F(AccelerationAmountIndicatorTest, WorkingTheThrottleWithoutAChangeShowsTheGaugeWithoutMovingIt) {
    AccelerationAmountIndicator& g = make(false);
    PlayerShipControlsState touched;
    touched.throttleAdjusted = true;
    step(touched);
    EXPECT_FALSE(g.isHidden());
    EXPECT_EQ(g.getValue(), 100);
    EXPECT_EQ(g.getTarget(), 100);
    EXPECT_EQ(g.getEaseDuration(), 0.0f);
    step(PlayerShipControlsState(), 10);
    EXPECT_GT(g.GetOpacity(), 0.9f) << "faded in";
    step(touched);
    step(PlayerShipControlsState(), 28);
    EXPECT_FALSE(g.isHidden()) << "the rest counts from the last touch";
    step(PlayerShipControlsState(), 2);
    EXPECT_TRUE(g.isHidden());
}

// The number's field is as wide as "1000", however narrow the gauge: the
// arrow at its end points from right beside the digits, never across them,
// whether they are the three of the highest number or the one of a stopped
// ship.
TEST_F(AccelerationAmountIndicatorTest, TheArrowPointsFromBesideTheDigits) {
    AccelerationAmountIndicator& g = make(false);
    tb::TBFontFace* font = g.valueText()->GetFont();
    ASSERT_NE(font, nullptr);
    for (const auto& [value, shown] : {std::pair<int, const char*>{125, "200"}, {0, "0"}}) {
        step(throttle(value), 30);
        ASSERT_EQ(textOf(g.valueText()), shown);
        tb::TBTextField* field = g.valueText();
        EXPECT_EQ(field->GetRect().w, font->GetStringWidth("1000", 4));
        const int width = font->GetStringWidth(shown, static_cast<int>(std::string(shown).size()));
        // Where the field draws its digits, and the arrow beside them.
        const int digitsEnd = field->GetTextAlign() == tb::TB_TEXT_ALIGN_RIGHT ? field->GetRect().w
                              : field->GetTextAlign() == tb::TB_TEXT_ALIGN_CENTER ? (field->GetRect().w + width) / 2
                                                                                   : width;
        const int gap = g.arrow()->GetRect().x - digitsEnd;
        EXPECT_GE(gap, 0) << shown << ": the arrow starts where the digits end";
        EXPECT_LE(gap, font->GetStringWidth(" ", 1)) << shown << ": and no further than a space from them";
    }
}

// Wherever the number stands on its arc, from a stopped ship through full
// throttle to the top of the boost zone, it and its arrow stay beside the
// gauge, never over the bar they point at, at the height of its fill.
TEST_F(AccelerationAmountIndicatorTest, TheNumberStaysBesideTheBarAtEveryValue) {
    AccelerationAmountIndicator& g = make(false);
    for (const int value : {0, 10, 50, 80, 100}) {
        SCOPED_TRACE(value);
        step(throttle(value), 30);
        ASSERT_EQ(g.getValue(), value);
        const tb::TBRect& text = g.valueText()->GetRect();
        EXPECT_LE(text.x + g.arrow()->GetRect().x + g.arrow()->GetRect().w, 0) << "the arrow ends left of the bar";
        const int fill = static_cast<int>((1.0f - static_cast<float>(value) / AccelerationAmountIndicator::kMaxValue) *
                                          static_cast<float>(g.GetRect().h));
        EXPECT_NEAR(text.y + text.h / 2, fill, 1) << "at the height of the fill";
    }
    // The boost takes the gauge to its top.
    step(throttle(125), 30);
    ASSERT_EQ(textOf(g.valueText()), "200");
    EXPECT_LE(g.valueText()->GetRect().x + g.arrow()->GetRect().x + g.arrow()->GetRect().w, 0);
}

TEST_F(AccelerationAmountIndicatorTest, TheRightGaugeIsTheMirrorWithoutDigits) {
    AccelerationAmountIndicator& left = make(false);
    EXPECT_FALSE(left.isMirrored());
    AccelerationAmountIndicator& right = make(true);
    EXPECT_TRUE(right.isMirrored());
    step(throttle(40), 1);
    step(PlayerShipControlsState(), 20);
    EXPECT_EQ(right.getValue(), 40);
    EXPECT_EQ(right.valueText()->GetVisibility(), tb::WIDGET_VISIBILITY_INVISIBLE);
    EXPECT_EQ(right.arrow()->GetVisibility(), tb::WIDGET_VISIBILITY_INVISIBLE);
    // Placed one gauge width further right than the left one.
    EXPECT_EQ(right.GetRect().x - left.GetRect().x, left.GetRect().w);
}

} // namespace
} // namespace zorva::test
