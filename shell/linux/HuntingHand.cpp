#include "shell/linux/HuntingHand.h"

#include <algorithm>
#include <cmath>

namespace shell {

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

std::vector<os::Event> HuntingHand::letGo() {
    if (!m_pressed) {
        return {};
    }
    m_pressed = false;
    return {pointerEvent(os::Event::Kind::Touch, os::Event::Phase::Ended)};
}

void HuntingHand::aim(const HudView& hud, double seconds, double& moveX, double& moveY) {
    const double cx = 0.5 * m_width;
    const double cy = 0.5 * m_height;
    const auto slide = [seconds](bool before, double was, double now) {
        return before && seconds > 0.0 ? (now - was) / seconds : 0.0;
    };
    if (hud.marker) {
        // The crosshair onto the marker, a little ahead of its slide.
        const double aheadX = hud.markerX + kAnticipation * slide(m_markerSeen, m_markerX, hud.markerX);
        const double aheadY = hud.markerY + kAnticipation * slide(m_markerSeen, m_markerY, hud.markerY);
        moveX = kCrosshairRate * seconds * (aheadX - hud.crosshairX);
        moveY = kCrosshairRate * seconds * (aheadY - hud.crosshairY);
        return;
    }
    const HudView::Enemy* followed = nullptr;
    double best = 0.0;
    for (const HudView::Enemy& enemy : hud.enemies) {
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
    moveX = kFollowRate * seconds * (targetX - m_x);
    moveY = kFollowRate * seconds * (targetY - m_y);
}

std::vector<os::Event> HuntingHand::step(const HudView& hud, double seconds) {
    if (!hud.shown) {
        m_seen = false;
        m_markerSeen = false;
        return letGo();
    }
    double moveX = 0.0;
    double moveY = 0.0;
    aim(hud, seconds, moveX, moveY);
    m_markerSeen = hud.marker;
    m_markerX = hud.markerX;
    m_markerY = hud.markerY;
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

    std::vector<os::Event> events;
    // With the button down the mouse is a moving touch, as the window
    // reports it.
    events.push_back(m_pressed ? pointerEvent(os::Event::Kind::Touch, os::Event::Phase::Moved)
                               : pointerEvent(os::Event::Kind::MouseMove, os::Event::Phase::Moved));
    const double offMarker = hud.marker ? std::hypot(hud.markerX - hud.crosshairX, hud.markerY - hud.crosshairY) : -1.0;
    const bool onIt = hud.locked || (hud.marker && offMarker < kOnMarker * m_height);
    const bool nearIt = onIt || (hud.marker && offMarker < 2.0 * kOnMarker * m_height);
    if (onIt && !m_pressed) {
        m_pressed = true;
        events.push_back(pointerEvent(os::Event::Kind::Touch, os::Event::Phase::Began));
    } else if (!nearIt && m_pressed) {
        for (const os::Event& e : letGo()) events.push_back(e);
    }
    return events;
}

} // namespace shell
