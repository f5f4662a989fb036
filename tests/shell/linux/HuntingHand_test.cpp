#include "shell/linux/HuntingHand.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace shell {
namespace {

constexpr double kWidth = 320.0;
constexpr double kHeight = 180.0;
constexpr double kFrame = 1.0 / 30.0;

HudView shownHud() {
    HudView hud;
    hud.shown = true;
    hud.crosshairX = kWidth / 2;
    hud.crosshairY = kHeight / 2;
    return hud;
}

// The kinds of button events of a step: "down", "up", or nothing.
std::string buttonOf(const std::vector<os::Event>& events) {
    std::string seen;
    for (const os::Event& e : events) {
        if (e.kind != os::Event::Kind::Touch || e.touchId != os::Event::kMouseTouchId) continue;
        if (e.phase == os::Event::Phase::Began) seen += "down";
        if (e.phase == os::Event::Phase::Ended) seen += "up";
    }
    return seen;
}

TEST(HuntingHand, ItGoesOntoAnEnemyInViewAndAsFarAsItReachesForOneOutOfView) {
    HuntingHand hand(kWidth, kHeight);
    HudView hud = shownHud();
    hud.enemies = {{200.0, 90.0, false}, {20.0, 90.0, true}};
    std::vector<os::Event> events;
    for (int i = 0; i < 10; ++i) events = hand.step(hud, kFrame);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().kind, os::Event::Kind::MouseMove) << "the button is up: a plain move";
    EXPECT_DOUBLE_EQ(events.front().x, hand.pointerX());
    EXPECT_GT(hand.pointerX(), 195.0) << "onto the enemy seen, not toward the pointer of the other";
    EXPECT_NEAR(hand.pointerY(), 90.0, 1.0);

    // Only one out of view, to the left: as far as the hand reaches.
    hud.enemies = {{20.0, 90.0, true}};
    for (int i = 0; i < 30; ++i) hand.step(hud, kFrame);
    EXPECT_NEAR(hand.pointerX(), kWidth / 2 - HuntingHand::kReach * kWidth / 2, 0.5);
    // None: back to the centre.
    hud.enemies.clear();
    for (int i = 0; i < 30; ++i) hand.step(hud, kFrame);
    EXPECT_NEAR(hand.pointerX(), kWidth / 2, 0.5);
    EXPECT_NEAR(hand.pointerY(), kHeight / 2, 0.5);
}

TEST(HuntingHand, AHandMovesNoFasterThanAHand) {
    HuntingHand hand(kWidth, kHeight);
    HudView hud = shownHud();
    hud.enemies = {{kWidth, kHeight / 2, true}};
    hand.step(hud, kFrame);
    EXPECT_NEAR(hand.pointerX() - kWidth / 2, HuntingHand::kTopSpeed * kHeight * kFrame, 1e-9);
}

// An enemy that keeps its place off the middle (the ship turns as fast as
// it flies round) draws the hand further out than the enemy itself.
TEST(HuntingHand, AnEnemyThatStaysOffTheMiddleDrawsTheHandFurther) {
    HuntingHand hand(kWidth, kHeight);
    HudView hud = shownHud();
    hud.enemies = {{180.0, 90.0, false}};
    for (int i = 0; i < 60; ++i) hand.step(hud, kFrame);
    EXPECT_GT(hand.pointerX(), 190.0);
}

// With a target marked the crosshair is brought onto the marker; the button
// goes down when the crosshair holds the target (or is on the marker), stays
// down while it keeps near, and comes up once it is off.
TEST(HuntingHand, TheCrosshairGoesOntoTheMarkerAndTheButtonFollowsTheLock) {
    HuntingHand hand(kWidth, kHeight);
    HudView hud = shownHud();
    hud.enemies = {{150.0, 80.0, false}};
    hud.marker = true;
    hud.markerX = 170.0;
    hud.markerY = 80.0;
    const double before = hand.pointerX();
    EXPECT_EQ(buttonOf(hand.step(hud, kFrame)), "");
    hand.step(hud, kFrame);
    EXPECT_GT(hand.pointerX(), before) << "the crosshair is left of the marker: the pointer goes right";
    EXPECT_LT(hand.pointerY(), kHeight / 2) << "and up";

    hud.locked = true;
    EXPECT_EQ(buttonOf(hand.step(hud, kFrame)), "down");
    EXPECT_TRUE(hand.pressed());
    const std::vector<os::Event> held = hand.step(hud, kFrame);
    EXPECT_EQ(buttonOf(held), "");
    EXPECT_EQ(held.front().kind, os::Event::Kind::Touch) << "moving with the button down is a moving touch";
    EXPECT_EQ(held.front().phase, os::Event::Phase::Moved);

    // The lock slips, the crosshair still near the marker: keep firing.
    hud.locked = false;
    hud.crosshairX = hud.markerX - 1.5 * HuntingHand::kOnMarker * kHeight;
    hud.crosshairY = hud.markerY;
    EXPECT_EQ(buttonOf(hand.step(hud, kFrame)), "");
    hud.crosshairX = hud.markerX - 3.0 * HuntingHand::kOnMarker * kHeight;
    EXPECT_EQ(buttonOf(hand.step(hud, kFrame)), "up");
    // On the marker without the lock: down again.
    hud.crosshairX = hud.markerX;
    EXPECT_EQ(buttonOf(hand.step(hud, kFrame)), "down");
    // The HUD goes (a cinematic): the hand lets go and keeps still.
    const double x = hand.pointerX();
    EXPECT_EQ(buttonOf(hand.step(HudView{}, kFrame)), "up");
    EXPECT_TRUE(hand.step(HudView{}, kFrame).empty());
    EXPECT_DOUBLE_EQ(hand.pointerX(), x);
}

// However hard the hand pushes, the pointer keeps to the middle of the
// screen, clear of the corners.
TEST(HuntingHand, ThePointerStaysWithinItsReach) {
    HuntingHand hand(kWidth, kHeight);
    HudView hud = shownHud();
    hud.enemies = {{kWidth, 0.0, true}};
    for (int i = 0; i < 60; ++i) hand.step(hud, kFrame);
    const double ex = (hand.pointerX() - kWidth / 2) / (HuntingHand::kReach * kWidth / 2);
    const double ey = (hand.pointerY() - kHeight / 2) / (HuntingHand::kReach * kHeight / 2);
    EXPECT_NEAR(std::hypot(ex, ey), 1.0, 1e-9);
    EXPECT_GT(hand.pointerX(), kWidth / 2);
    EXPECT_LT(hand.pointerY(), kHeight / 2);
}

} // namespace
} // namespace shell
