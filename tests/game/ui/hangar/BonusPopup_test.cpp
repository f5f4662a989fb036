/*
 * A bonus popup for 12,345 soft credits must survive a tap near the screen corner and go away once
 * its collect button is tapped.
 */
#include "game/ui/hangar/BonusPopup.h"

#include "game/ui/common/Dimmer.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

using BonusPopupTest = MenuTest;

TEST_F(BonusPopupTest, ATapBesideItKeepsItAndItsAmountIsWrittenInThousands) {
    auto* popup = new BonusPopup("For the flaming system", MakeCurrency(12345, CurrencyKind::SOFT));
    // The safe pointer becomes null when the widget is deleted, so the popup's existence can be
    // checked without touching freed memory.
    tb::TBWidgetSafePointer alive(popup);
    frames(20);
    EXPECT_EQ(textOf(byId(popup, "txt_bonus_item")), "12,345");
    EXPECT_EQ(byId(popup, "bonus_icon")->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE);
    tap(2, 2);
    frames(2);
    ASSERT_NE(alive.Get(), nullptr);
    tapOn(byId(popup, "btn_collect"));
    frames(2);
    EXPECT_EQ(alive.Get(), nullptr);
}

} // namespace
} // namespace zorva::test
