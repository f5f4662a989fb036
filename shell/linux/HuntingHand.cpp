#include "shell/linux/HuntingHand.h"

#include <algorithm>
#include <cmath>

#include "shell/linux/KeyMap.h"

namespace shell {

namespace {

// The share of the way left that a hand closing at `rate` a second covers
// in `seconds`: the same reach in a second at any frame rate.
double closing(double rate, double seconds) { return seconds > 0.0 ? 1.0 - std::exp(-rate * seconds) : 0.0; }

} // namespace

HuntingHand::HuntingHand(double width, double height)
    : m_width(width), m_height(height), m_x(0.5 * width), m_y(0.5 * height) {}

os::Event HuntingHand::pointerEvent(os::Event::Kind kind, os::Event::Phase phase) const {
    os::Event e;
    e.kind = kind;
    e.touchId = os::Event::kMouseTouchId;
    e.x = m_x;
    e.y = m_y;
    e.phase = phase;
    return e;
}

os::Event HuntingHand::rightButton(bool down) const {
    os::Event e;
    e.kind = os::Event::Kind::MouseButton;
    e.button = 1;
    e.down = down;
    e.x = m_x;
    e.y = m_y;
    return e;
}

os::Event HuntingHand::boostKey(bool down) const {
    os::Event e;
    e.kind = os::Event::Kind::Key;
    e.key = "LeftShift";
    e.scancode = KeyMap::scancodeFromName(e.key).value_or(0);
    e.down = down;
    return e;
}

std::vector<os::Event> HuntingHand::letGo() {
    std::vector<os::Event> events;
    if (m_boosting) {
        m_boosting = false;
        events.push_back(boostKey(false));
    }
    if (m_rightDown) {
        m_rightDown = false;
        events.push_back(rightButton(false));
    }
    if (m_pressed) {
        m_pressed = false;
        events.push_back(pointerEvent(os::Event::Kind::Touch, os::Event::Phase::Ended));
    }
    return events;
}

void HuntingHand::aim(const HudView& hud, double seconds, double& moveX, double& moveY) {
    const double cx = 0.5 * m_width;
    const double cy = 0.5 * m_height;
    const auto slide = [seconds](bool before, double was, double now) {
        return before && seconds > 0.0 ? (now - was) / seconds : 0.0;
    };
    // Without a marker, an enemy seen close to the crosshair is aimed at
    // where it shows: the guns fire along the crosshair.
    const HudView::Enemy* sighted = hud.marker ? nullptr : nearCrosshair(hud, kSighting * m_height);
    if (hud.marker || sighted != nullptr) {
        // The crosshair where the shots meet the marker, a little ahead of
        // its slide.
        double atX = 0.0;
        double atY = 0.0;
        crosshairGoal(hud, sighted, atX, atY);
        settleOnMarker(hud, atX, atY, seconds, moveX, moveY);
        return;
    }
    const HudView::Enemy* followed = nullptr;
    double best = 0.0;
    // With no enemy left in the HUD the hand flies to where it points.
    for (const HudView::Enemy& enemy : hud.enemies.empty() ? hud.goals : hud.enemies) {
        const double d = std::hypot(enemy.x - m_x, enemy.y - m_y);
        if (followed == nullptr || (followed->pointer && !enemy.pointer) ||
            (followed->pointer == enemy.pointer && d < best)) {
            followed = &enemy;
            best = d;
        }
    }
    double targetX = cx;
    double targetY = cy;
    if (followed != nullptr && !followed->pointer) {
        const bool same = m_seen && std::hypot(followed->x - m_seenX, followed->y - m_seenY) < kSameEnemy * m_height;
        // An enemy that stays off the middle draws the hand further on.
        m_pushX = std::clamp(m_pushX + (followed->x - cx) * seconds / kPatience, -m_height, m_height);
        m_pushY = std::clamp(m_pushY + (followed->y - cy) * seconds / kPatience, -m_height, m_height);
        targetX = followed->x + kAnticipation * slide(same, m_seenX, followed->x) + m_pushX;
        targetY = followed->y + kAnticipation * slide(same, m_seenY, followed->y) + m_pushY;
        m_seen = true;
        m_seenX = followed->x;
        m_seenY = followed->y;
    } else {
        m_seen = false;
        m_pushX = 0.0;
        m_pushY = 0.0;
        if (followed != nullptr) {
            // As far as the hand reaches the way the pointer shows.
            const double dx = followed->x - cx;
            const double dy = followed->y - cy;
            if (const double length = std::hypot(dx, dy); length > 0.0) {
                targetX = cx + dx / length * m_width;
                targetY = cy + dy / length * m_width;
            }
        }
    }
    moveX = closing(kFollowRate, seconds) * (targetX - m_x);
    moveY = closing(kFollowRate, seconds) * (targetY - m_y);
}

void HuntingHand::awayFrom(const HudView::Enemy& seen, double& awayX, double& awayY) const {
    const double dx = 0.5 * m_width - seen.x;
    const double dy = 0.5 * m_height - seen.y;
    const double length = std::hypot(dx, dy);
    awayX = length > 1.0 ? dx / length : 0.0;
    awayY = length > 1.0 ? dy / length : -1.0;
}

bool HuntingHand::breakOff(const HudView& hud, double seconds, double& targetX, double& targetY) {
    const double cx = 0.5 * m_width;
    const double cy = 0.5 * m_height;
    std::vector<HudView::Enemy> seen;
    for (const HudView::Enemy& enemy : hud.enemies) {
        if (!enemy.pointer && enemy.size > 0.0) seen.push_back(enemy);
    }
    for (const HudView::Enemy& enemy : seen) {
        // Only what lies across the ship's way.
        if (std::abs(enemy.x - cx) > enemy.size || std::abs(enemy.y - cy) > enemy.size) continue;
        // How it grew since the last frame: the same ship is the one seen
        // nearest where it was.
        const HudView::Enemy* before = nullptr;
        double best = kSameEnemy * m_height + enemy.size;
        for (const HudView::Enemy& last : m_lastSeen) {
            const double d = std::hypot(enemy.x - last.x, enemy.y - last.y);
            if (d < best) {
                before = &last;
                best = d;
            }
        }
        if (before == nullptr || !(seconds > 0.0)) continue;
        const double growth = (enemy.size - before->size) / seconds;
        const bool fills = enemy.size >= kFillsView * m_height && growth >= 0.0;
        const bool looms = enemy.size >= kLoomFrom * m_height && growth * kContactTime > enemy.size;
        if (!fills && !looms) continue;
        awayFrom(enemy, m_awayX, m_awayY);
        m_breakOff = kBreakOffFor;
        break;
    }
    m_lastSeen = std::move(seen);
    if (!(m_breakOff > 0.0)) return false;
    m_breakOff -= seconds;
    targetX = cx + m_awayX * m_width;
    targetY = cy + m_awayY * m_width;
    return true;
}

int HuntingHand::standOffThrottle(const HudView& hud, double sinceInReach) {
    // Stopped with a target in reach, the ship stays while the marker comes
    // and goes (the crosshair swings past it, its ship hides it a moment).
    if (hud.marker) return hud.inReach ? 0 : kCloseIn;
    return sinceInReach < kHoldFor ? 0 : kCloseIn;
}

void HuntingHand::keepThrottle(const HudView& hud, double seconds, std::vector<os::Event>& events) {
    m_sinceInReach = hud.marker && hud.inReach ? 0.0 : m_sinceInReach + seconds;
    if (m_boosting) {
        // A boost opens the throttle fully, and so it stays after.
        m_throttle = 100;
        return;
    }
    // Not knowing it, the hand first turns the wheel right down (the
    // throttle stops at 0).
    const int wanted = m_throttle < 0 ? 0 : standOffThrottle(hud, m_sinceInReach);
    if (wanted == m_throttle) return;
    os::Event e;
    e.kind = os::Event::Kind::MouseWheel;
    e.x = m_x;
    e.y = m_y;
    // A notch away from the player slows the ship by a tenth.
    e.value = m_throttle < 0 ? 10.0f : static_cast<float>(m_throttle - wanted) / 10.0f;
    events.push_back(e);
    m_throttle = wanted;
}

bool HuntingHand::evade(const HudView& hud, double& targetX, double& targetY) const {
    if (hud.mines.empty()) return false;
    const double cx = 0.5 * m_width;
    const double cy = 0.5 * m_height;
    const HudView::Enemy* nearest = nullptr;
    double best = 0.0;
    for (const HudView::Enemy& mine : hud.mines) {
        const double d = std::hypot(mine.x - cx, mine.y - cy);
        if (!mine.pointer && (nearest == nullptr || d < best)) {
            nearest = &mine;
            best = d;
        }
    }
    targetX = cx;
    targetY = cy;
    if (nearest != nullptr) {
        double awayX = 0.0;
        double awayY = 0.0;
        awayFrom(*nearest, awayX, awayY);
        targetX += awayX * m_width;
        targetY += awayY * m_width;
    }
    return true;
}

void HuntingHand::settleOnMarker(const HudView& hud, double atX, double atY, double seconds, double& moveX,
                                 double& moveY) const {
    // The pointer sets how fast the ship turns, and the ship answers it a
    // moment late: pushed toward where the marker is, the crosshair swings
    // past it and back. The hand pushes toward where the marker is going,
    // and gently, so the push eases off while the crosshair still closes in
    // and the crosshair settles on the marker.
    const bool before = m_markerSeen && seconds > 0.0;
    const double slideX = before ? (atX - m_markerX) / seconds : 0.0;
    const double slideY = before ? (atY - m_markerY) / seconds : 0.0;
    moveX = closing(kSettleRate, seconds) * (atX + kSettleLookAhead * slideX - hud.crosshairX);
    moveY = closing(kSettleRate, seconds) * (atY + kSettleLookAhead * slideY - hud.crosshairY);
}

void HuntingHand::crosshairGoal(const HudView& hud, const HudView::Enemy* sighted, double& x, double& y) {
    if (sighted != nullptr) {
        x = sighted->x;
        y = sighted->y;
        return;
    }
    // The shots pass the target as far from the marker as they pass from
    // the crosshair: the crosshair goes that much the other way.
    x = hud.markerX + (hud.shots ? hud.crosshairX - hud.shotsX : 0.0);
    y = hud.markerY + (hud.shots ? hud.crosshairY - hud.shotsY : 0.0);
}

const HudView::Enemy* HuntingHand::nearCrosshair(const HudView& hud, double within) {
    const HudView::Enemy* nearest = nullptr;
    double best = within;
    for (const HudView::Enemy& enemy : hud.enemies) {
        const double d = std::hypot(enemy.x - hud.crosshairX, enemy.y - hud.crosshairY);
        if (!enemy.pointer && d < best) {
            nearest = &enemy;
            best = d;
        }
    }
    return nearest;
}

std::vector<os::Event> HuntingHand::step(const HudView& shown, double seconds) {
    // A shielded enemy is left alone while another can be fought.
    HudView hud = shown;
    if (std::any_of(hud.enemies.begin(), hud.enemies.end(), [](const HudView::Enemy& e) { return !e.shielded; })) {
        std::erase_if(hud.enemies, [](const HudView::Enemy& e) { return e.shielded; });
    }
    if (!hud.shown) {
        m_seen = false;
        m_markerSeen = false;
        m_lastSeen.clear();
        m_breakOff = 0.0;
        // The next battle starts at its own throttle.
        m_throttle = -1;
        return letGo();
    }
    std::vector<os::Event> events;
    double moveX = 0.0;
    double moveY = 0.0;
    double awayX = 0.0;
    double awayY = 0.0;
    const bool evading = evade(hud, awayX, awayY);
    const bool boosting = evading || hud.missileWarning;
    if (boosting != m_boosting) {
        m_boosting = boosting;
        events.push_back(boostKey(boosting));
    }
    if (m_standOff) keepThrottle(hud, seconds, events);
    // A shielded ship is rammed as hard as any other.
    double offX = 0.0;
    double offY = 0.0;
    const bool breaking = breakOff(shown, seconds, offX, offY);
    if (!evading && breaking) {
        awayX = offX;
        awayY = offY;
    }
    if (evading || breaking) {
        m_seen = false;
        moveX = closing(kFollowRate, seconds) * (awayX - m_x);
        moveY = closing(kFollowRate, seconds) * (awayY - m_y);
    } else {
        aim(hud, seconds, moveX, moveY);
    }
    // Where the crosshair is brought: where its shots meet the marker, or
    // onto the enemy seen near it.
    const HudView::Enemy* sighted = hud.marker ? nullptr : nearCrosshair(hud, kSighting * m_height);
    m_markerSeen = hud.marker || sighted != nullptr;
    crosshairGoal(hud, sighted, m_markerX, m_markerY);
    const double length = std::hypot(moveX, moveY);
    const double top = kTopSpeed * m_height * seconds;
    if (length > top) {
        moveX *= top / length;
        moveY *= top / length;
    }
    m_x += moveX;
    m_y += moveY;
    const double cx = 0.5 * m_width;
    const double cy = 0.5 * m_height;
    const double ex = (m_x - cx) / (kReach * cx);
    const double ey = (m_y - cy) / (kReach * cy);
    if (const double e = std::hypot(ex, ey); e > 1.0) {
        m_x = cx + (m_x - cx) / e;
        m_y = cy + (m_y - cy) / e;
    }

    // With the button down the mouse is a moving touch, as the window
    // reports it.
    events.push_back(m_pressed ? pointerEvent(os::Event::Kind::Touch, os::Event::Phase::Moved)
                               : pointerEvent(os::Event::Kind::MouseMove, os::Event::Phase::Moved));
    const double offMarker =
        m_markerSeen ? std::hypot(m_markerX - hud.crosshairX, m_markerY - hud.crosshairY) : -1.0;
    const bool onIt = hud.locked || (m_markerSeen && offMarker < kOnMarker * m_height);
    const bool nearIt = onIt || (m_markerSeen && offMarker < 2.0 * kOnMarker * m_height);
    // A missile at a target held for a moment: the right button clicked.
    m_sinceMissile += seconds;
    m_lockedFor = hud.locked ? m_lockedFor + seconds : 0.0;
    if (m_rightDown) {
        m_rightDown = false;
        events.push_back(rightButton(false));
    } else if (m_lockedFor >= kMissileAfter && m_sinceMissile >= kMissileEvery) {
        m_rightDown = true;
        m_sinceMissile = 0.0;
        events.push_back(rightButton(true));
    }
    if (onIt && !m_pressed) {
        m_pressed = true;
        events.push_back(pointerEvent(os::Event::Kind::Touch, os::Event::Phase::Began));
    } else if (!nearIt && m_pressed) {
        for (const os::Event& e : letGo()) events.push_back(e);
    }
    return events;
}

} // namespace shell
