/*
 * Watches pointer and touch events of the whole GUI as a global listener and turns them into held
 * buttons, launch requests, a stick position and a throttle swipe. The events only record;
 * getState, once a frame, reads the stick widget's place and calls buttonsAndThrottle, which uses
 * up the one-shot requests and the swipe's step. A pointer that presses fire, boost or the stick
 * is kept out of the swipe, so several fingers can work at once. Derived schemes reuse the button,
 * panel and decoration parts.
 */
#include "game/ui/controls/Touch.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/state/GameState.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/controls/ControlsHost.h"
#include "tb/TBWidgetEvent.h"

namespace zorva::controls {

namespace {

bool isPress(const tb::TBWidgetEvent& ev) {
    return ev.type == tb::EVENT_TYPE_POINTER_DOWN || ev.type == tb::EVENT_TYPE_TOUCH_DOWN;
}

bool isRelease(const tb::TBWidgetEvent& ev) {
    return ev.type == tb::EVENT_TYPE_POINTER_UP || ev.type == tb::EVENT_TYPE_TOUCH_UP ||
           ev.type == tb::EVENT_TYPE_TOUCH_CANCEL;
}

bool isMove(const tb::TBWidgetEvent& ev) {
    return ev.type == tb::EVENT_TYPE_POINTER_MOVE || ev.type == tb::EVENT_TYPE_TOUCH_MOVE;
}

float hudOpacity() {
    const GameState* state = ui::gameState();
    return state != nullptr ? state->m_hudOpacity : 0.5f;
}

} // namespace

Touch::Touch() { tb::TBWidgetListener::AddGlobalListener(this); }

// The toolkit keeps a plain pointer to its listeners, so the object must leave the list before it
// dies.
Touch::~Touch() { tb::TBWidgetListener::RemoveGlobalListener(this); }

void Touch::init(ControlsHost* host) {
    tb::TBWidget* hud = host != nullptr ? host->getHudRoot() : nullptr;
    m_hudRoot.Set(hud);
    if (hud != nullptr) {
        auto find = [hud](const char* id) { return hud->GetWidgetByID(tb::TBID(id)); };
        m_mobileControls.Set(find("mobile_controls_layout"));
        if (tb::TBWidget* controls = m_mobileControls.Get()) {
            controls->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
            auto inControls = [controls](const char* id) { return controls->GetWidgetByID(tb::TBID(id)); };
            m_fireButton.Set(inControls("btn_fire"));
            m_missilesButton.Set(inControls("btn_missiles"));
            m_radarButton.Set(inControls("btn_radar"));
            m_boostButton.Set(inControls("btn_acceleration"));
            m_stick.Set(inControls("controls_button"));
            m_controlsBack.Set(inControls("controls_back"));
            m_controlsBack1.Set(inControls("controls_back1"));
        }
        for (const char* id : {"decor_1", "decor_2", "btn_pause"}) {
            if (tb::TBWidget* decoration = find(id)) m_decorations.emplace_back(decoration);
        }
    }
    m_ammo.init(hud, host != nullptr && host->getMissionKind() == MissionKind::EXPLORATION,
                host != nullptr ? &host->getWorld() : nullptr);
    centreStick();
    applyOpacity();
    m_ammo.update();
}

void Touch::applyOpacity() {
    // Read again at each refresh, so a changed opacity setting shows on the next frame.
    if (m_mobileControls.Get() != nullptr) m_mobileControls->SetOpacity(hudOpacity());
}

void Touch::centreStick() {
    tb::TBWidget* stick = m_stick.Get();
    tb::TBWidget* pad = stick != nullptr ? stick->GetParent() : nullptr;
    if (pad == nullptr) return;
    const tb::TBRect& s = stick->GetRect();
    const tb::TBRect& p = pad->GetRect();
    stick->SetRect(tb::TBRect((p.w - s.w) / 2, (p.h - s.h) / 2, s.w, s.h));
}

// Moves the stick by a step and keeps its centre within a circle of half the pad's width. With a
// pad of 200 and a stick of 80, f is -60 and x + f is the centre's offset: x = 60 is the middle. A
// drag to x = 210 is 150 off, beyond r = 100, and is put back to 160.
void Touch::moveStick(int dx, int dy) {
    tb::TBWidget* stick = m_stick.Get();
    tb::TBWidget* pad = stick != nullptr ? stick->GetParent() : nullptr;
    if (pad == nullptr) return;
    const tb::TBRect s = stick->GetRect();
    const tb::TBRect& p = pad->GetRect();
    int x = s.x + dx;
    int y = s.y + dy;
    const int f = s.w / 2 - p.w / 2;
    const int g = s.h / 2 - p.h / 2;
    const float r = 0.5f * static_cast<float>(p.w);
    const float ox = static_cast<float>(x + f);
    const float oy = static_cast<float>(y + g);
    if (std::sqrt(ox * ox + oy * oy) > r) {
        // Past the rim the angle is kept and only the distance is cut, so the stick slides round
        // the edge under the finger.
        const float a = std::atan2(-oy, ox);
        x = static_cast<int>(r * std::cos(a) - static_cast<float>(f));
        y = static_cast<int>(-r * std::sin(a) - static_cast<float>(g));
    }
    stick->SetRect(tb::TBRect(x, y, s.w, s.h));
}

bool Touch::OnWidgetInvokeEvent(tb::TBWidget* /*widget*/, const tb::TBWidgetEvent& ev) {
    const bool press = isPress(ev);
    const bool release = isRelease(ev);
    const bool move = isMove(ev);
    // The null check matters for the comparisons below: a null target would equal the empty
    // pointer of a widget the layout lacks.
    if ((!press && !release && !move) || ev.target == nullptr) {
        return false;
    }
    const tb::TBWidget* target = ev.target;
    int x = ev.target_x;
    int y = ev.target_y;
    // Event coordinates are relative to the target, and the stick moves under the finger. Root
    // coordinates keep the steps between two events true.
    target->ConvertToRoot(x, y);
    const int pointer = ev.touch_id;
    const bool onStick = target == m_controlsBack1.Get() || target == m_stick.Get();

    // Kept until the next buttonsAndThrottle, so a tap that begins and ends between two frames
    // still launches.
    if (release && target == m_missilesButton.Get()) m_missileRequested = true;
    if (release && target == m_radarButton.Get()) m_probeRequested = true;
    if (press && target == m_fireButton.Get()) {
        m_fireHeld = true;
        m_controlPointers.insert(pointer);
    }
    if (press && target == m_boostButton.Get()) {
        m_boostHeld = true;
        m_controlPointers.insert(pointer);
    }
    if (release && target == m_fireButton.Get()) {
        m_fireHeld = false;
        m_controlPointers.erase(pointer);
    }
    if (release && target == m_boostButton.Get()) {
        m_boostHeld = false;
        m_controlPointers.erase(pointer);
    }
    if (press && onStick) {
        m_lastStickX = x;
        m_lastStickY = y;
        m_stickActive = true;
        m_controlPointers.insert(pointer);
    }
    if (release && onStick) {
        centreStick();
        m_lastStickX = x;
        m_lastStickY = y;
        m_stickActive = false;
        m_controlPointers.erase(pointer);
    }
    if (move && onStick) {
        moveStick(x - m_lastStickX, y - m_lastStickY);
        m_lastStickX = x;
        m_lastStickY = y;
    }
    // Has to come after the blocks above, which enter the pointers that hold a control. Only one
    // swipe runs at a time, and -1 means there is none.
    if (press && m_controlPointers.count(pointer) == 0 && m_swipePointer < 0) {
        m_swipePointer = pointer;
        m_swipeX = x;
        m_swipeY = y;
    } else if (move && pointer == m_swipePointer) {
        m_swipeDelta = static_cast<float>(y - m_swipeY);
        m_swipeX = x;
        m_swipeY = y;
    } else if (release && pointer == m_swipePointer) {
        m_swipePointer = -1;
        m_swipeX = 0;
        m_swipeY = 0;
    }
    // Returning false lets the event go on to its widget; this listener only looks on.
    return false;
}

void Touch::refreshPanels() {
    applyOpacity();
    m_ammo.update();
}

PlayerShipControlsState Touch::buttonsAndThrottle() {
    refreshPanels();
    PlayerShipControlsState state;
    state.fire = m_fireHeld;
    state.boost = m_boostHeld;
    state.launchMissile = m_missileRequested;
    state.launchProbe = m_probeRequested;
    // Cleared once copied, so that one tap gives one launch.
    m_missileRequested = false;
    m_probeRequested = false;

    const bool swiping = m_swipePointer >= 0;
    // Without a swipe or a boost the throttle keeps its last value.
    std::int32_t target = m_currentThrottle;
    if (!swiping) {
        if (m_boostHeld) target = 100;
    } else {
        const int height = ui::screenHeight();
        // A step of 20 pixels down on a screen 1000 high gives 3.4, cut to 3, so 100 becomes 97.
        float k = height > 0 ? m_swipeDelta / static_cast<float>(height) * 170.0f : 0.0f;
        // Small steps are raised to 1.5, which the cast cuts to 1, so even a slow swipe changes
        // the throttle by one percent per frame.
        if (std::abs(k) <= 1.5f) {
            k = m_swipeDelta > 0.0f ? 1.5f : m_swipeDelta < 0.0f ? -1.5f : 0.0f;
        }
        if (std::abs(m_swipeDelta) >= std::numeric_limits<float>::epsilon()) {
            target = m_currentThrottle - static_cast<std::int32_t>(k);
        }
        target = std::max(target, 0);
        // Boost overrides the swipe, even one going down.
        if (m_boostHeld || target > 99) target = 100;
    }
    if (target != m_currentThrottle) {
        state.throttleChanged = true;
        state.throttle = target;
    }
    m_currentThrottle = target;
    state.throttleAdjusted = swiping && m_swipeDelta != 0.0f;
    // Used up here; otherwise a finger resting after a swipe would go on changing the throttle
    // each frame.
    m_swipeDelta = 0.0f;
    return state;
}

PlayerShipControlsState Touch::getState(float /*frameTime*/) {
    float a = 0.0f;
    float b = 0.0f;
    tb::TBWidget* stick = m_stick.Get();
    tb::TBWidget* pad = stick != nullptr ? stick->GetParent() : nullptr;
    // The size checks guard the divisions by the pad's width and height.
    if (m_stickActive && pad != nullptr && pad->GetRect().w > 0 && pad->GetRect().h > 0) {
        const tb::TBRect& s = stick->GetRect();
        const tb::TBRect& p = pad->GetRect();
        // The offset of the stick's centre as a fraction of half the pad: with a pad of 200, a
        // stick of 80 and s.x = 110 it is 50 / 200 * 2 = 0.5.
        a = static_cast<float>(s.x + (s.w / 2 - p.w / 2)) / static_cast<float>(p.w) * 2.0f;
        b = static_cast<float>(s.y + (s.h / 2 - p.h / 2)) / static_cast<float>(p.h) * 2.0f;
    }
    PlayerShipControlsState state = buttonsAndThrottle();
    const float l = std::sqrt(a * a + b * b);
    if (l >= 0.0001f) {
        // The dead zone's width taken off, scaled by 0.9995 as the game
        // always has (not 0.9999).
        const float s = (l - 0.0001f) / 0.9995f;
        // Dividing by l keeps the direction while s sets the length. Screen y grows downwards, so
        // steerY changes sign to make up positive.
        state.steerX = a / l * s;
        state.steerY = -b / l * s;
    }
    return state;
}

void Touch::setDecorationsVisible(bool visible) {
    const tb::WIDGET_VISIBILITY v = visible ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_INVISIBLE;
    if (m_mobileControls.Get() != nullptr) m_mobileControls->SetVisibility(v);
    for (const tb::TBWidgetSafePointer& decoration : m_decorations) {
        // Safe pointers turn null when their widget is deleted, so each is tested at every call.
        if (decoration.Get() != nullptr) decoration->SetVisibility(v);
    }
}

} // namespace zorva::controls
