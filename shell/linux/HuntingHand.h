#pragma once

#include <vector>

#include "os/Event.h"

namespace shell {

// What a battle shows a player, as the runner reads it off the screen each
// frame: frame pixels from the top left.
struct HudView {
    bool shown = false;
    double crosshairX = 0.0;
    double crosshairY = 0.0;
    // The crosshair holds a target.
    bool locked = false;
    struct Enemy {
        double x = 0.0;
        double y = 0.0;
        // An edge pointer (the enemy is out of view: turn this way), not the
        // enemy itself.
        bool pointer = false;
        // Shielded for now: shots do it no harm.
        bool shielded = false;
        // How large it shows: half the larger side of the screen box it
        // fills (0 for a pointer).
        double size = 0.0;
    };
    // Where each enemy is seen, or the pointer to it.
    std::vector<Enemy> enemies;
    // Where the HUD points the player to fly (the containers an exploration's
    // scan shows), seen or by the pointer toward them.
    std::vector<Enemy> goals;
    // The current target's marker (the point to aim at, ahead of it), while
    // one shows.
    bool marker = false;
    double markerX = 0.0;
    double markerY = 0.0;
    // Where the shots fired now pass the marked target, as their tracers
    // show, for a gun mounted on a ship (a lock draws the shots onto a ship
    // itself): the guns are not where the eye is, so a turret is missed
    // with the crosshair on it.
    bool shots = false;
    double shotsX = 0.0;
    double shotsY = 0.0;
    // The mines counting down to go off at the ship (their charge is
    // heard), where each is seen or the pointer to it.
    std::vector<Enemy> mines;
    // The missile warning shows: a volley homes on the ship.
    bool missileWarning = false;
    // The marked target lies within the guns' reach: the shots are seen to
    // get to it rather than end short of it.
    bool inReach = false;
};

// A test run's player in a battle (the input script's `hunt` line), for the
// desktop controls: each frame it looks at the screen and moves the mouse as
// a player chasing the enemies does.
//
// - With a target marked, the (hidden) pointer moves so that the shots
//   settle on the marker: gently, toward where the marker slides to. The
//   shots pass the target where the HUD shows them, off the crosshair (the
//   guns are not where the eye is), and the crosshair goes as far the other
//   way; without that reading it goes onto the marker itself.
// - Otherwise it follows one enemy, the seen one nearest the pointer before
//   any out of view: onto the enemy where it is seen, less so as the enemy
//   already slides toward the middle (a player eases off rather than
//   overshoot) and further on while it stays off the middle; for an enemy
//   out of view, as far as the hand reaches the way its pointer shows.
// - With no enemy shown it follows where the HUD points the player to fly
//   (an exploration's containers) the same way. A shielded enemy is left
//   alone while there is another to fight (the drones that hold a
//   carrier's shield go first); with nothing to follow the
//   pointer drifts back to the centre; with no HUD
//   shown (a cinematic, a popup, the pause menu) the hand lets go and waits.
//
// - Before all that, it keeps from flying into what it fights: a ship seen
//   across the middle of the screen (where the ship is heading) that fills
//   the view while it keeps growing, or that grows so fast it would fill it
//   within moments, turns the hand away from it, as far as it reaches, for
//   a while; then it comes round again. And it gets out of the blast of a
//   mine it hears charging: with the boost held, it turns away from the
//   mine seen nearest the middle, or flies straight on where none is seen.
//   At the missile warning it holds the boost, which breaks the volley's
//   lock, until the warning goes, and fights on meanwhile.
//
// - Standing off (`hunt stand-off`), it keeps the throttle too, with the
//   wheel: it closes on its target until the HUD marks one within its guns'
//   reach and stops there, fighting from where it is.
//
// The pointer moves at most as fast as a hand moves a mouse and stays within
// the middle of the screen (a player does not push the mouse into the
// corners). The left button goes down when the crosshair is where it puts
// the shots on the marker (or the HUD locks the target) and stays down while
// the crosshair keeps near there. A target held for a moment gets a missile
// (the right button), one every few seconds.
class HuntingHand {
public:
    // How quickly the pointer closes on where it goes, per second, and the
    // hand's top speed in screen heights a second.
    static constexpr double kFollowRate = 20.0;
    static constexpr double kTopSpeed = 4.0;
    // How far ahead the hand looks at an enemy's or a marker's slide across
    // the screen (seconds), and how far an enemy may move in a frame to be
    // the same one (screen heights).
    static constexpr double kAnticipation = 0.4;
    static constexpr double kSameEnemy = 0.15;
    // How long an enemy may stay off the middle before the hand has pushed
    // on by as much again (seconds).
    static constexpr double kPatience = 1.0;
    // How quickly the crosshair is brought onto a marker, per second, and
    // how far ahead (seconds) the hand looks at the marker's slide while it
    // does: enough that the ship's late answer to the pointer does not
    // swing the crosshair past the marker and back.
    static constexpr double kSettleRate = 1.8;
    static constexpr double kSettleLookAhead = 0.9;
    // The crosshair is on the marker within this much of the screen's
    // height, and near enough to keep firing within twice that.
    static constexpr double kOnMarker = 0.05;
    // Without a marker, an enemy seen within this much of the screen's
    // height from the crosshair is aimed at and fired on where it shows (a
    // turret the HUD does not mark is still shot at).
    static constexpr double kSighting = 0.12;
    // Once the crosshair has held a target this long (seconds) the hand
    // clicks the right button, launching a missile at it, and then waits
    // this long before the next.
    static constexpr double kMissileAfter = 0.5;
    static constexpr double kMissileEvery = 4.0;
    // The pointer stays within this fraction of the screen's half-size
    // from its centre.
    static constexpr double kReach = 0.9;
    // A ship ahead is too close once it fills this much of the screen's
    // height (half its box's side) and still grows, or, seen from this
    // size on, grows so fast that it would double within this time
    // (seconds); the hand then turns away for this long (seconds).
    static constexpr double kFillsView = 0.3;
    static constexpr double kLoomFrom = 0.06;
    static constexpr double kContactTime = 1.5;
    static constexpr double kBreakOffFor = 1.0;
    // Standing off, the throttle (percent) at which the hand closes on a
    // target out of its guns' reach; within reach it stops the ship.
    static constexpr int kCloseIn = 50;
    // Stopped with a target within reach, the ship stays this long
    // (seconds) after the last sight of a marked target within reach.
    static constexpr double kHoldFor = 3.0;

    // On a frame of width x height pixels, the pointer at its centre (where
    // the desktop controls put it when they take it).
    HuntingHand(double width, double height);

    // One frame of `seconds`: the pointer and button events of the hand's
    // move after it looked at `hud`, in frame pixels.
    std::vector<os::Event> step(const HudView& hud, double seconds);
    // The button goes up if it was down.
    std::vector<os::Event> letGo();

    // Standing off (the input script's `hunt stand-off`): the hand also
    // keeps the throttle, with the mouse wheel, so that the ship closes on
    // its target only until the target is within its guns' reach and then
    // stops there, fighting on from where it is.
    void setStandOff(bool standOff) { m_standOff = standOff; }
    // The throttle (percent) a standing-off hand sets for what it sees.
    // `sinceInReach`: how long since a target was marked within reach.
    static int standOffThrottle(const HudView& hud, double sinceInReach);

    double pointerX() const { return m_x; }
    double pointerY() const { return m_y; }
    bool pressed() const { return m_pressed; }

private:
    os::Event pointerEvent(os::Event::Kind kind, os::Event::Phase phase) const;
    os::Event rightButton(bool down) const;
    // The enemy seen nearest the crosshair within `within` pixels, if any.
    static const HudView::Enemy* nearCrosshair(const HudView& hud, double within);
    // Where the crosshair goes to put the shots on the marker (or on the
    // enemy sighted, when there is no marker).
    static void crosshairGoal(const HudView& hud, const HudView::Enemy* sighted, double& x, double& y);
    // The pointer's move that brings the crosshair onto the marker (or the
    // enemy sighted) at (atX, atY) and keeps it there.
    void settleOnMarker(const HudView& hud, double atX, double atY, double seconds, double& moveX,
                        double& moveY) const;
    // The way from something seen to the middle of the screen and on, as a
    // unit step (straight up for something in the middle): where the
    // pointer goes to turn the ship away from it.
    void awayFrom(const HudView::Enemy& seen, double& awayX, double& awayY) const;
    // Whether a ship ahead is too close, from what was seen a frame ago,
    // and then which way to turn away from it (breaking off for a while).
    bool breakOff(const HudView& hud, double seconds, double& targetX, double& targetY);
    // Where the pointer goes to get the ship out of the blast of the mines
    // counting down, if any: away from the one seen nearest the middle, or
    // straight on where none is seen (it is behind or beside the ship).
    bool evade(const HudView& hud, double& targetX, double& targetY) const;
    os::Event boostKey(bool down) const;
    // The wheel's notches that take the throttle where the stand-off wants
    // it, if it is not there yet (none while boosting, which runs at full
    // throttle and leaves it there).
    void keepThrottle(const HudView& hud, double seconds, std::vector<os::Event>& events);
    // Where the pointer should go this frame.
    void aim(const HudView& hud, double seconds, double& moveX, double& moveY);

    double m_width;
    double m_height;
    double m_x;
    double m_y;
    bool m_pressed = false;
    // The right button is down (it comes up the next frame), how long the
    // crosshair has held its target and how long since the last missile.
    bool m_rightDown = false;
    double m_lockedFor = 0.0;
    double m_sinceMissile = kMissileEvery;
    // Where the followed enemy and the marker were seen in the last frame,
    // if they were.
    bool m_seen = false;
    double m_seenX = 0.0;
    double m_seenY = 0.0;
    bool m_markerSeen = false;
    double m_markerX = 0.0;
    double m_markerY = 0.0;
    // How much further the hand pushes for an enemy that stays off the
    // middle.
    double m_pushX = 0.0;
    double m_pushY = 0.0;
    // The ships seen in the last frame (how fast each grows), and the
    // break-off: how long it still goes on and which way.
    std::vector<HudView::Enemy> m_lastSeen;
    double m_breakOff = 0.0;
    // The boost key is held while the ship gets away from a mine.
    bool m_boosting = false;
    // Standing off, the throttle as the hand last set it (or the boost
    // left it; below 0 while the hand does not know it) and how long since
    // a target was marked within reach.
    bool m_standOff = false;
    int m_throttle = -1;
    double m_sinceInReach = 1e9;
    double m_awayX = 0.0;
    double m_awayY = 0.0;
};

} // namespace shell
