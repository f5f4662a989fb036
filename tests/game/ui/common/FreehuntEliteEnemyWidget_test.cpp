/*
 * Steps a banner through its slide in, a pause of the world and its removal, counting onClose
 * calls to show that it closes once.
 */
#include "game/ui/common/FreehuntEliteEnemyWidget.h"

#include "engine/world/World.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

using FreehuntEliteEnemyWidgetTest = UiTest;

TEST_F(FreehuntEliteEnemyWidgetTest, ItSlidesInAndLeavesOnceAfterThreeSecondsOfGameTime) {
    auto* banner = new FreehuntEliteEnemyWidget(nullptr, &world());
    int closed = 0;
    banner->onClose = [&] { ++closed; };
    const int w = banner->GetRect().w;
    EXPECT_EQ(banner->GetRect().x, -w - 10) << "it starts beside the screen";
    EXPECT_EQ(banner->GetRect().y, ui::dp(145));
    EXPECT_TRUE(banner->GetIgnoreInput()) << "taps pass through it";
    frames(20);
    EXPECT_EQ(banner->GetRect().x, 0);

    // Paused, the game's time stands still and so does the banner.
    world().pauseSimulation(true);
    // Sixty frames of 50 ms are three seconds, enough to close the banner if paused time counted.
    frames(60);
    EXPECT_EQ(closed, 0);
    world().pauseSimulation(false);
    frames(39);  // 59 frames of 50 ms in all
    EXPECT_EQ(closed, 0);
    tb::TBWidgetSafePointer alive(banner);
    // That makes 61 unpaused frames, or 3,050 ms, just past the three seconds.
    frames(2);
    EXPECT_EQ(closed, 1);
    frames(20);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(alive.Get(), nullptr) << "faded out and removed";
}

} // namespace
} // namespace zorva::test
