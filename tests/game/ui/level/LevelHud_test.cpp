/*
 * Checks the level HUD's layout, lock display, handling of an incomplete layout and crosshair
 * movement. Each test builds a level interface with start(), which leaves it in the fixture's ui
 * pointer, so the reference it returns is dead after ui.reset(). Input goes in as mouse moves,
 * play() then runs frames, and the crosshair position is read back from the HUD.
 */
#include "game/ui/level/LevelHud.h"

#include <vector>

#include "engine/controller/EngineController.h"
#include "tests/game/ui/level/LevelUiFixture.h"

namespace zorva::test {
namespace {

using LevelHudTest = LevelUiTest;

TEST_F(LevelHudTest, TheCentrePartsStandAt59HundredthsOfTheScreenBesideTheCrosshair) {
    LevelUi& level = start();
    tb::TBWidget* left = level.getHudRoot()->GetWidgetByID(tb::TBID("hud_center_left_part"));
    tb::TBWidget* right = level.getHudRoot()->GetWidgetByID(tb::TBID("hud_center_right_part"));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    const int b = static_cast<int>(0.59f * kHeight);
    EXPECT_EQ(left->GetRect().h, b);
    EXPECT_EQ(left->GetRect().y, (kHeight - b) / 2);
    const int c = left->GetRect().w;
    ASSERT_GT(c, 0);
    // With part width c, the left part starts 1.6c left of the middle and the right part ends 1.6c
    // right of it, so the pair spans 3.2c; the crosshair area is that span less 18 dp.
    EXPECT_EQ(left->GetRect().x, static_cast<int>(kWidth * 0.5f - 1.6f * c));
    EXPECT_EQ(right->GetRect().x, static_cast<int>(kWidth * 0.5f + 1.6f * c - c));
    EXPECT_EQ(level.getHud()->getCrosshairAreaSize(),
              glm::vec2(right->GetRect().x - left->GetRect().x + c - ui::dp(18), b));
}

TEST_F(LevelHudTest, TheCrosshairShowsALockBySelectingItsImage) {
    LevelUi& level = start();
    tb::TBWidget* aim = level.getHudRoot()->GetWidgetByID(tb::TBID("aim_image"));
    ASSERT_NE(aim, nullptr);
    EXPECT_EQ(level.getHud()->getAimState(), 1);
    // State 0 is the lock and selects the image; 1, the starting state, clears it.
    level.getHud()->setAimState(0);
    EXPECT_TRUE(aim->GetState(tb::WIDGET_STATE_SELECTED));
    level.getHud()->setAimState(1);
    EXPECT_FALSE(aim->GetState(tb::WIDGET_STATE_SELECTED));
}

// A HUD part the layout lacks is left out, in a line naming the part and
// the layout file it is missing from.
TEST_F(LevelHudTest, APartTheLayoutLacksIsNamedWithTheLayoutFile) {
    // The id must be gone before start() builds the HUD from the layout.
    renameLayoutIds(LevelUi::kBattleHud, {"aim_image"});
    ::testing::internal::CaptureStderr();
    LevelUi& level = start();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(level.getHudRoot()->GetWidgetByID(tb::TBID("aim_image")), nullptr);
    EXPECT_NE(printed.find("zorva: the HUD layout data/gui/gameplay/hud_battle.tb.txt has no \"aim_image\"; the HUD "
                           "goes without it\n"),
              std::string::npos)
        << printed;
}

TEST_F(LevelHudTest, InvertedVerticalMovesTheCrosshairTheOtherWay) {
    LevelUi& level = start();
    input().onMouseMove(kWidth / 2, 0);  // full up
    play(10);
    const float up = level.getHud()->getCrosshairPosition().y;
    EXPECT_LT(up, kHeight / 2.0f) << "up is up the screen";
    ui.reset();
    state->setInvertVertical(true);
    LevelUi& inverted = start();
    play(10);
    // Both offsets are measured from the middle, so inversion must mirror the distance as well as
    // the direction.
    EXPECT_NEAR(inverted.getHud()->getCrosshairPosition().y - kHeight / 2.0f, kHeight / 2.0f - up, 1e-3f);
}

// The crosshair follows the pointer as far in half a second at 20,
// 30, 60 or 144 frames a second.
TEST_F(LevelHudTest, TheCrosshairFollowsThePointerAlikeAtAnyFrameRate) {
    std::vector<float> reached;
    for (const int fps : {20, 30, 60, 144}) {
        grelt::svc().timer().setFixedFrameTime(1.0f / static_cast<float>(fps));
        LevelUi& level = start();
        input().onMouseMove(kWidth, kHeight / 2);  // full right
        // Half a second is 10, 15, 30 or 72 frames.
        play(fps / 2);
        reached.push_back(level.getHud()->getCrosshairPosition().x - kWidth / 2.0f);
        ui.reset();
    }
    grelt::svc().timer().setFixedFrameTime(0.0f);
    // Without this, a crosshair that never moved would pass, as four zeros agree.
    ASSERT_GT(reached[0], 1.0f);
    for (const float x : reached) EXPECT_NEAR(x, reached[0], 0.1f);
}

} // namespace
} // namespace zorva::test
