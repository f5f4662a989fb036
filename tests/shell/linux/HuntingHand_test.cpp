#include "shell/linux/HuntingHand.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/linux/KeyMap.h"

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

// One enemy seen at the point, marked as the target there.
HudView markedHud(double x, double y) {
    HudView hud = shownHud();
    hud.enemies = {{x, y, false}};
    hud.marker = true;
    hud.markerX = x;
    hud.markerY = y;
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

// A ship that answers the pointer a moment late: its turn rate closes on
// the pointer's with a lag of 0.4 s, as the game's banking ship does, and
// its full turn (at 35% of the height off the middle) slides the view by one
// and a half screen heights a second. It keeps where the marker is seen from
// the crosshair.
struct LateShip {
    static constexpr double kLag = 0.4;
    static constexpr double kFullTurn = 1.5 * kHeight;
    double offX = 0.0;
    double offY = 0.0;
    double turnX = 0.0;
    double turnY = 0.0;

    // One frame's turn after the hand's move.
    void turn(const HuntingHand& hand) {
        const auto wanted = [](double pointer) {
            const double off = pointer / kHeight;
            return std::abs(off) < 0.01 ? 0.0 : std::clamp(off / 0.35, -1.0, 1.0) * kFullTurn;
        };
        turnX += (wanted(hand.pointerX() - kWidth / 2) - turnX) * kFrame / kLag;
        turnY += (wanted(hand.pointerY() - kHeight / 2) - turnY) * kFrame / kLag;
        offX -= turnX * kFrame;
        offY -= turnY * kFrame;
    }
};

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

// With no enemy in the HUD the hand flies to where the HUD points (an
// exploration's container a scan showed); an enemy, once there, comes first.
TEST(HuntingHand, WithNoEnemyItFliesToWhereTheHudPoints) {
    HuntingHand hand(kWidth, kHeight);
    HudView hud = shownHud();
    hud.goals = {{100.0, 60.0, false}};
    for (int i = 0; i < 10; ++i) hand.step(hud, kFrame);
    EXPECT_LT(hand.pointerX(), 105.0) << "onto the container seen";
    EXPECT_LT(hand.pointerY(), 65.0);
    hud.goals = {{300.0, 90.0, true}};
    for (int i = 0; i < 30; ++i) hand.step(hud, kFrame);
    EXPECT_NEAR(hand.pointerX(), kWidth / 2 + HuntingHand::kReach * kWidth / 2, 0.5) << "the way its pointer shows";
    hud.enemies = {{40.0, 90.0, false}};
    for (int i = 0; i < 30; ++i) hand.step(hud, kFrame);
    EXPECT_LT(hand.pointerX(), 60.0) << "the enemy before the container";
}

// The hand closes on an enemy by as much in a tenth of a second at 20, 30 or
// 60 frames a second, as a hand does whatever the screen's rate.
TEST(HuntingHand, ItClosesOnAnEnemyAlikeAtAnyFrameRate) {
    std::vector<double> reached;
    for (const int fps : {20, 30, 60}) {
        HuntingHand hand(kWidth, kHeight);
        HudView hud = shownHud();
        hud.enemies = {{kWidth / 2 + 40.0, kHeight / 2, false}};
        for (int i = 0; i < fps / 10; ++i) hand.step(hud, 1.0 / fps);
        reached.push_back(hand.pointerX() - kWidth / 2);
    }
    EXPECT_GT(reached[0], 20.0);
    EXPECT_LT(reached[0], 40.0) << "a hand eases onto it";
    for (const double x : reached) EXPECT_NEAR(x, reached[0], 1.0);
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
    HudView hud = markedHud(170.0, 80.0);
    hud.enemies[0].x = 150.0;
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

// The pointer sets how fast the ship turns, and the ship answers it a moment
// late. A hand that pushes hard toward where the marker is swings the
// crosshair past it and back for good; the hand's settles it on a marker
// that starts a third of the screen off, so the lock holds, whichever way
// the marker lies.
TEST(HuntingHand, TheCrosshairSettlesOnTheMarkerOfAShipThatTurnsLate) {
    for (const double side : {1.0, -1.0}) {
        HuntingHand hand(kWidth, kHeight);
        LateShip ship{side * kHeight / 3, -side * kHeight / 6};
        double worst = 0.0;
        for (int frame = 0; frame < 8 * 30; ++frame) {
            hand.step(markedHud(kWidth / 2 + ship.offX, kHeight / 2 + ship.offY), kFrame);
            ship.turn(hand);
            if (frame >= 6 * 30) worst = std::max(worst, std::hypot(ship.offX, ship.offY));
        }
        EXPECT_LT(worst, HuntingHand::kOnMarker * kHeight) << "side " << side;
    }
}

// The guns are not where the eye is: their shots pass the marked target off
// the crosshair (below it, and aside with one gun armed), the more so the
// nearer the target. The hand puts the shots, not the crosshair, on the
// marker, so a turret the size of a few pixels is hit; it fires once the
// shots are on it, though the crosshair is off the marker, and holds fire
// while the crosshair is on the marker and the shots miss it. Played
// against the ship that turns late, as above.
TEST(HuntingHand, ItPutsTheShotsOnTheMarkerWhereverTheyPassTheCrosshair) {
    struct Case {
        const char* what;
        double shotsX;  // where the shots pass, from the crosshair
        double shotsY;
    };
    const Case cases[] = {
        {"on the crosshair (a far target)", 0.0, 0.0},
        {"below (both guns)", 0.0, 6.0},
        {"below and left (the left gun alone)", -5.0, 4.0},
        {"far below and right (a near target)", 12.0, 24.0},
    };
    for (const Case& c : cases) {
        HuntingHand hand(kWidth, kHeight);
        LateShip ship{kHeight / 4, kHeight / 8};
        double worst = 0.0;
        std::string buttons;
        for (int frame = 0; frame < 8 * 30; ++frame) {
            HudView hud = markedHud(kWidth / 2 + ship.offX, kHeight / 2 + ship.offY);
            hud.shots = true;
            hud.shotsX = hud.crosshairX + c.shotsX;
            hud.shotsY = hud.crosshairY + c.shotsY;
            buttons += buttonOf(hand.step(hud, kFrame));
            ship.turn(hand);
            if (frame >= 6 * 30) worst = std::max(worst, std::hypot(ship.offX - c.shotsX, ship.offY - c.shotsY));
        }
        EXPECT_LT(worst, 1.0) << c.what << ": the shots miss the marker by pixels";
        EXPECT_EQ(buttons, "down") << c.what << ": firing once the shots are on it, for good";
    }

    // The crosshair on the marker, the shots passing well below it: no
    // shot is wasted; the shots brought onto it, fire.
    HuntingHand hand(kWidth, kHeight);
    HudView hud = markedHud(kWidth / 2, kHeight / 2);
    hud.shots = true;
    hud.shotsX = hud.crosshairX;
    hud.shotsY = hud.crosshairY + 3.0 * HuntingHand::kOnMarker * kHeight;
    EXPECT_EQ(buttonOf(hand.step(hud, kFrame)), "");
    EXPECT_LT(hand.pointerY(), kHeight / 2) << "the crosshair goes up, taking the shots up onto the marker";
    hud.crosshairY = hud.markerY - 3.0 * HuntingHand::kOnMarker * kHeight;
    hud.shotsY = hud.markerY;
    EXPECT_EQ(buttonOf(hand.step(hud, kFrame)), "down");
}

// Without a marker (a turret the HUD does not mark) an enemy seen near the
// crosshair is aimed at where it shows and fired on once the crosshair is on
// it; one seen far off is only followed.
TEST(HuntingHand, AnUnmarkedEnemyNearTheCrosshairIsAimedAtAndFiredOn) {
    HuntingHand hand(kWidth, kHeight);
    HudView hud = shownHud();
    hud.enemies = {{kWidth / 2 + 0.5 * HuntingHand::kSighting * kHeight, kHeight / 2, false}};
    EXPECT_EQ(buttonOf(hand.step(hud, kFrame)), "");
    EXPECT_GT(hand.pointerX(), kWidth / 2) << "toward it";
    hud.crosshairX = hud.enemies[0].x - 0.5 * HuntingHand::kOnMarker * kHeight;
    EXPECT_EQ(buttonOf(hand.step(hud, kFrame)), "down");
    hud.crosshairX = hud.enemies[0].x - 3.0 * HuntingHand::kOnMarker * kHeight;
    EXPECT_EQ(buttonOf(hand.step(hud, kFrame)), "up");

    HuntingHand other(kWidth, kHeight);
    hud = shownHud();
    hud.enemies = {{kWidth / 2 + 2.0 * HuntingHand::kSighting * kHeight, kHeight / 2, false}};
    for (int i = 0; i < 30; ++i) EXPECT_EQ(buttonOf(other.step(hud, kFrame)), "") << "too far off to fire on";
}

// A shielded enemy is left alone while another can be fought; alone, it is
// still fought.
TEST(HuntingHand, AShieldedEnemyIsLeftAloneWhileAnotherCanBeFought) {
    HuntingHand hand(kWidth, kHeight);
    HudView hud = shownHud();
    hud.enemies = {{170.0, 90.0, false, true}, {60.0, 90.0, false, false}};
    for (int i = 0; i < 30; ++i) hand.step(hud, kFrame);
    EXPECT_LT(hand.pointerX(), 80.0) << "after the one without a shield, though the shielded one is nearer";
    hud.enemies = {{260.0, 90.0, false, true}};
    for (int i = 0; i < 30; ++i) hand.step(hud, kFrame);
    EXPECT_GT(hand.pointerX(), 240.0) << "the shielded one, once it is the only one";
}

// A target held for a moment gets a missile: the right button clicked (down,
// then up the next frame), and no other for a few seconds.
TEST(HuntingHand, ATargetHeldForAMomentGetsAMissileEveryFewSeconds) {
    HuntingHand hand(kWidth, kHeight);
    HudView hud = markedHud(160.0, 90.0);
    hud.locked = true;
    std::vector<std::string> clicks;
    const int frames = static_cast<int>((HuntingHand::kMissileAfter + 2.0 * HuntingHand::kMissileEvery) / kFrame);
    for (int i = 0; i < frames; ++i) {
        for (const os::Event& e : hand.step(hud, kFrame)) {
            if (e.kind == os::Event::Kind::MouseButton && e.button == 1) {
                clicks.push_back(std::to_string(i) + (e.down ? " down" : " up"));
            }
        }
    }
    const int first = static_cast<int>(std::ceil(HuntingHand::kMissileAfter / kFrame)) - 1;
    const int every = static_cast<int>(std::ceil(HuntingHand::kMissileEvery / kFrame));
    ASSERT_EQ(clicks.size(), 4u) << "two missiles";
    EXPECT_NEAR(std::stoi(clicks[0]), first, 1);
    EXPECT_EQ(std::stoi(clicks[1]), std::stoi(clicks[0]) + 1);
    EXPECT_EQ(clicks[1].substr(clicks[1].find(' ')), " up");
    EXPECT_NEAR(std::stoi(clicks[2]) - std::stoi(clicks[0]), every, 1);
    // Without the lock, none.
    hud.locked = false;
    for (int i = 0; i < 2 * every; ++i) {
        for (const os::Event& e : hand.step(hud, kFrame)) EXPECT_NE(e.kind, os::Event::Kind::MouseButton);
    }
}

// It keeps from flying into what it fights: a ship across the middle of the
// view that fills it and still grows, or that grows fast (it would double
// within moments), turns the hand away from it, even a shielded one while
// another is fought; one that grows slowly, shrinks or lies off the ship's
// way is fought as ever. A break-off lasts a while, then the hand comes
// round again.
TEST(HuntingHand, ItTurnsAwayFromAShipItIsAboutToRam) {
    struct Case {
        const char* what;
        double x, y;
        // Half its box's side at first (screen heights) and how much it
        // grows a second (the same).
        double size, growth;
        bool shielded;
        bool away;
    };
    const Case cases[] = {
        {"closing fast, right of the middle", 175.0, 100.0, 0.08, 0.15, false, true},
        {"closing fast, dead ahead: up and away", 160.0, 90.0, 0.08, 0.15, false, true},
        {"closing slowly", 175.0, 100.0, 0.08, 0.02, false, false},
        {"filling the view, still closing", 185.0, 70.0, 0.35, 0.02, false, true},
        {"filling the view, falling back", 185.0, 70.0, 0.35, -0.05, false, false},
        {"closing fast, off the ship's way", 280.0, 30.0, 0.08, 0.15, false, false},
        {"a shielded hull closing fast", 175.0, 100.0, 0.08, 0.15, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HuntingHand hand(kWidth, kHeight);
        HudView hud = markedHud(c.x, c.y);
        hud.enemies[0].shielded = c.shielded;
        // Another enemy, far off to the side, to fight besides.
        hud.enemies.push_back({20.0, 170.0, false, false, 2.0});
        const int frames = static_cast<int>(0.5 / kFrame);
        for (int i = 0; i < frames; ++i) {
            hud.enemies[0].size = (c.size + c.growth * i * kFrame) * kHeight;
            hand.step(hud, kFrame);
        }
        // The pointer's way from the middle against the ship's.
        const double toShip = (hand.pointerX() - kWidth / 2) * (c.x - kWidth / 2) +
                              (hand.pointerY() - kHeight / 2) * (c.y - kHeight / 2);
        if (!c.away) {
            EXPECT_GT(toShip, 0.0) << "toward the ship";
            continue;
        }
        if (c.x == kWidth / 2 && c.y == kHeight / 2) {
            EXPECT_LT(hand.pointerY(), kHeight / 2 - 0.3 * kHeight) << "pulled up";
        } else {
            EXPECT_LT(toShip, 0.0) << "away from the ship";
            EXPECT_GT(std::hypot(hand.pointerX() - kWidth / 2, hand.pointerY() - kHeight / 2), 0.3 * kHeight);
        }
        // The ship now falls behind and out of the middle: the hand holds its
        // turn for a while, then comes round to fight it again.
        const double awayX = hand.pointerX() - kWidth / 2;
        const double awayY = hand.pointerY() - kHeight / 2;
        hud = markedHud(60.0, 140.0);
        hud.enemies[0].size = 0.05 * kHeight;
        for (int i = 0; i < static_cast<int>(0.5 * HuntingHand::kBreakOffFor / kFrame); ++i) hand.step(hud, kFrame);
        EXPECT_GT((hand.pointerX() - kWidth / 2) * awayX + (hand.pointerY() - kHeight / 2) * awayY,
                  0.5 * (awayX * awayX + awayY * awayY))
            << "still turning away";
        for (int i = 0; i < static_cast<int>((HuntingHand::kBreakOffFor + 1.0) / kFrame); ++i) hand.step(hud, kFrame);
        EXPECT_LT(hand.pointerX(), kWidth / 2) << "round again";
        EXPECT_GT(hand.pointerY(), kHeight / 2) << "round again";
    }
}

// A mine heard charging sends the ship out of its blast with the boost
// held: away from the mine seen nearest the middle (up for one dead ahead),
// straight on where it is only out of view, even with a target marked
// ahead; once the mine has gone off the boost comes up and the hand fights
// on.
TEST(HuntingHand, ItGetsAwayFromAMineItHearsChargingWithTheBoostHeld) {
    struct Case {
        const char* what;
        HudView::Enemy mine;
        // Where the pointer should end up from the middle: its sign along
        // x and y (0: near the middle on that axis).
        int x, y;
    };
    const Case cases[] = {
        {"seen right of the middle", {230.0, 90.0, false}, -1, 0},
        {"seen below, left", {120.0, 150.0, false}, 1, -1},
        {"dead ahead: up and away", {160.0, 90.0, false}, 0, -1},
        {"out of view: straight on", {0.0, 90.0, true}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HuntingHand hand(kWidth, kHeight);
        // A target marked up and right pulls the other way.
        HudView hud = markedHud(250.0, 30.0);
        hud.mines = {c.mine};
        std::vector<os::Event> events = hand.step(hud, kFrame);
        const auto boost = [](const std::vector<os::Event>& list, bool down) {
            return std::count_if(list.begin(), list.end(), [down](const os::Event& e) {
                return e.kind == os::Event::Kind::Key && KeyMap::engineCode(e.scancode) == KeyMap::kShift && e.down == down;
            });
        };
        EXPECT_EQ(boost(events, true), 1) << "boost pressed";
        for (int i = 0; i < static_cast<int>(0.5 / kFrame); ++i) {
            EXPECT_EQ(boost(hand.step(hud, kFrame), true), 0) << "pressed once";
        }
        const double dx = hand.pointerX() - kWidth / 2;
        const double dy = hand.pointerY() - kHeight / 2;
        for (const auto& [sign, d] : {std::pair{c.x, dx}, std::pair{c.y, dy}}) {
            if (sign == 0) {
                EXPECT_LT(std::abs(d), 0.1 * kHeight);
            } else {
                EXPECT_GT(sign * d, 0.2 * kHeight);
            }
        }
        // The mine has gone off: the boost comes up and the hand turns to
        // the target again.
        hud.mines.clear();
        EXPECT_EQ(boost(hand.step(hud, kFrame), false), 1) << "boost released";
        for (int i = 0; i < static_cast<int>(1.0 / kFrame); ++i) hand.step(hud, kFrame);
        EXPECT_GT(hand.pointerX(), kWidth / 2) << "after the target";
        EXPECT_LT(hand.pointerY(), kHeight / 2) << "after the target";
    }
}

// At the missile warning the boost goes down (it breaks the volley's lock)
// and stays down until the warning goes, whatever else ends meanwhile; the
// hand keeps after its target while it boosts.
TEST(HuntingHand, ItHoldsTheBoostWhileTheMissileWarningShows) {
    struct Case {
        const char* what;
        // A charging mine beside the missile warning, gone first.
        bool mine;
    };
    const Case cases[] = {{"the warning alone", false}, {"a mine charging too, gone first", true}};
    const auto boost = [](const std::vector<os::Event>& list, bool down) {
        return std::count_if(list.begin(), list.end(), [down](const os::Event& e) {
            return e.kind == os::Event::Kind::Key && KeyMap::engineCode(e.scancode) == KeyMap::kShift && e.down == down;
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HuntingHand hand(kWidth, kHeight);
        HudView hud = markedHud(250.0, 30.0);
        hud.missileWarning = true;
        if (c.mine) hud.mines = {{60.0, 170.0, true}};
        EXPECT_EQ(boost(hand.step(hud, kFrame), true), 1) << "boost pressed";
        hud.mines.clear();
        for (int i = 0; i < static_cast<int>(1.0 / kFrame); ++i) {
            const std::vector<os::Event> events = hand.step(hud, kFrame);
            EXPECT_EQ(boost(events, true) + boost(events, false), 0) << "held";
        }
        EXPECT_GT(hand.pointerX(), kWidth / 2) << "after the target";
        EXPECT_LT(hand.pointerY(), kHeight / 2) << "after the target";
        hud.missileWarning = false;
        EXPECT_EQ(boost(hand.step(hud, kFrame), false), 1) << "boost released";
        EXPECT_EQ(boost(hand.step(hud, kFrame), true), 0) << "not pressed again";
    }
}

// The game's throttle (percent) as the desktop controls keep it: each notch
// of the wheel away from the player takes a tenth off, within 0 to 100, and
// a boost opens it fully.
struct Throttle {
    int percent = 0;
    void take(const std::vector<os::Event>& events) {
        for (const os::Event& e : events) {
            if (e.kind == os::Event::Kind::MouseWheel) {
                percent = std::clamp(percent - static_cast<int>(e.value * 10.0f), 0, 100);
            }
            if (e.kind == os::Event::Kind::Key && e.down && KeyMap::engineCode(e.scancode) == KeyMap::kShift) {
                percent = 100;
            }
        }
    }
};

// Standing off, the hand keeps the throttle too: from whatever it was, it
// closes on its target while none is marked within the guns' reach and
// stops as soon as one is; stopped, it stays while the marker comes and
// goes for a moment, and closes in again once a marked target is out of
// reach or nothing has been in reach for a while. After a boost (which
// opens the throttle) it sets it again. A hunting hand that does not stand
// off leaves the throttle alone.
TEST(HuntingHand, StandingOffItClosesInUntilItsTargetIsInReachAndStopsThere) {
    enum class Seen { Nothing, OutOfReach, InReach, Warning };
    struct Phase {
        Seen seen;
        double seconds;
    };
    struct Case {
        const char* what;
        int from;
        bool standOff;
        std::vector<Phase> phases;
        int throttle;
    };
    const int closeIn = HuntingHand::kCloseIn;
    const double hold = HuntingHand::kHoldFor;
    const Case cases[] = {
        {"nothing marked: closes in", 100, true, {{Seen::Nothing, 1.0}}, closeIn},
        {"nothing marked, from a stop: closes in", 0, true, {{Seen::Nothing, 1.0}}, closeIn},
        {"marked out of reach: closes in", 30, true, {{Seen::OutOfReach, 1.0}}, closeIn},
        {"marked within reach: stops", 100, true, {{Seen::Nothing, 1.0}, {Seen::InReach, 0.1}}, 0},
        {"the marker gone a moment: stays", 100, true,
         {{Seen::InReach, 0.5}, {Seen::Nothing, 0.5 * hold}}, 0},
        {"nothing in reach for a while: closes in again", 100, true,
         {{Seen::InReach, 0.5}, {Seen::Nothing, hold + 0.5}}, closeIn},
        {"the marked target out of reach: closes in again", 100, true,
         {{Seen::InReach, 0.5}, {Seen::OutOfReach, 0.1}}, closeIn},
        {"after a boost, stopped again", 0, true,
         {{Seen::InReach, 0.5}, {Seen::Warning, 0.5}, {Seen::InReach, 0.1}}, 0},
        {"not standing off: left alone", 70, false, {{Seen::InReach, 1.0}, {Seen::Nothing, 1.0}}, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HuntingHand hand(kWidth, kHeight);
        hand.setStandOff(c.standOff);
        Throttle throttle{c.from};
        for (const Phase& phase : c.phases) {
            HudView hud = phase.seen == Seen::Nothing ? shownHud() : markedHud(170.0, 95.0);
            hud.inReach = phase.seen == Seen::InReach || phase.seen == Seen::Warning;
            hud.missileWarning = phase.seen == Seen::Warning;
            for (int i = 0; i < static_cast<int>(phase.seconds / kFrame); ++i) throttle.take(hand.step(hud, kFrame));
        }
        EXPECT_EQ(throttle.percent, c.throttle);
    }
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
