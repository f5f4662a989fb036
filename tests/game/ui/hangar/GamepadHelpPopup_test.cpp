#include "game/ui/hangar/GamepadHelpPopup.h"

#include <gtest/gtest.h>

#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

using GamepadHelpPopupTest = MenuTest;

TEST_F(GamepadHelpPopupTest, ItOpensWithItsSoundAndOkClosesIt) {
    auto* help = new GamepadHelpPopup();
    EXPECT_EQ(soundInstances("event:/CommonSounds/popup_open"), 1);
    frames(6);
    help->GetWidgetByID(tb::TBID("btn_ok"))->InvokeClick();
    frames(2);
    EXPECT_TRUE(all<GamepadHelpPopup>().empty());
}

} // namespace
} // namespace zorva::test
