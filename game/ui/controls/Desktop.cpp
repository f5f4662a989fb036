/*
 * Builds the ship's controls from the mouse and keyboard, polled from the input manager once per
 * getState. The pointer's offset gives a shaped turn, the arrow keys are added to it and the sum
 * is limited to length 1. Whether the pointer is taken for steering depends on two flags, active
 * and window over, which onResume, onPause and setWindowOver combine and pass to steerWithPointer.
 * The throttle is remembered between frames so that only a change is reported.
 */
#include "game/ui/controls/Desktop.h"

#include <algorithm>
#include <cmath>

#include "engine/controller/EngineController.h"
#include "engine/core/InputManager.h"
#include "engine/platform/Platform.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/controls/ControlsHost.h"
#include "tb/TBWidget.h"

namespace zorva::controls {

namespace {

// The mouse buttons of the input manager.
constexpr int kLeftButton = 0;
constexpr int kRightButton = 1;

} // namespace

// On a screen 1000 pixels high the turn starts at 10 pixels and is full at 350. An offset of 180
// to the right gives u = 170 / 340 = 0.5 and a turn of 0.5 * 0.5 * 1.5 = 0.375.
void Desktop::pointerSteering(float dx, float dy, float screenHeight, float& steerX, float& steerY) {
    steerX = 0.0f;
    steerY = 0.0f;
    const float offset = std::sqrt(dx * dx + dy * dy);
    const float rest = kRest * screenHeight;
    const float full = kFullDeflection * screenHeight;
    // Passing this test also means that neither offset nor full - rest is zero in the divisions
    // below; a screen height of zero ends here with no turn.
    if (!(offset > rest) || !(full > rest)) {
        return;
    }
    const float u = std::min((offset - rest) / (full - rest), 1.0f);
    // Half as steep as a straight line at the start, for small corrections;
    // as steep as it is at the end.
    const float turn = 0.5f * u * (1.0f + u);
    steerX = turn * dx / offset;
    steerY = -turn * dy / offset;
}

void Desktop::init(ControlsHost* host) {
    m_host = host;
    tb::TBWidget* hud = host != nullptr ? host->getHudRoot() : nullptr;
    if (hud != nullptr) {
        if (tb::TBWidget* touch = hud->GetWidgetByID(tb::TBID("mobile_controls_layout"))) {
            touch->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
        }
    }
    m_ammo.init(hud, host != nullptr && host->getMissionKind() == MissionKind::EXPLORATION,
                host != nullptr ? &host->getWorld() : nullptr);
    m_ammo.update();
}

void Desktop::onResume() {
    m_active = true;
    // A window may have opened during the pause; the pointer then stays free until
    // setWindowOver(false).
    steerWithPointer(!m_windowOver);
}

void Desktop::onPause() {
    m_active = false;
    steerWithPointer(false);
}

void Desktop::setWindowOver(bool over) {
    m_windowOver = over;
    steerWithPointer(m_active && !over);
}

void Desktop::steerWithPointer(bool steer) {
    // The platform is called only on a real change, so repeated pauses or resumes do nothing more.
    if (steer == m_steering) return;
    m_steering = steer;
    grelt::platform::pointerHook(!steer);
}

// The walk stops short of the GUI root, so the root itself never counts as a control. A null
// widget, as when nothing is captured, gives false.
bool Desktop::isControl(const tb::TBWidget* widget) const {
    const tb::TBWidget* root = ui::guiRoot();
    for (const tb::TBWidget* w = widget; w != nullptr && w != root; w = w->GetParent()) {
        if (utils::isClickable(w) || (m_host != nullptr && m_host->hudTakesPressOn(w))) return true;
    }
    return false;
}

PlayerShipControlsState Desktop::getState(float /*frameTime*/) {
    m_ammo.update();
    PlayerShipControlsState state;
    if (!grelt::svc().isInitialized()) {
        return state;
    }
    const grelt::InputManager& input = grelt::svc().inputManager();
    const float halfW = static_cast<float>(ui::screenWidth()) * 0.5f;
    const float halfH = static_cast<float>(ui::screenHeight()) * 0.5f;
    state.steering = PlayerShipControlsState::Steering::POINTER;
    // A pointer pressing one of the HUD's controls, or resting on one, is on
    // its way to a click (the pause button in its corner), not steering
    // there: it steers as it does at the centre.
    const std::int32_t mouseX = input.getMousePositionX();
    const std::int32_t mouseY = input.getMousePositionY();
    tb::TBWidget* root = ui::guiRoot();
    // The captured widget is the one the press began on, so dragging off a button still neither
    // steers nor fires until release.
    const bool pressingControl = isControl(tb::TBWidget::captured_widget);
    const bool onControl = pressingControl || (root != nullptr && isControl(root->GetWidgetAt(mouseX, mouseY, true)));
    if (!onControl) {
        pointerSteering(static_cast<float>(mouseX) - halfW, static_cast<float>(mouseY) - halfH, 2.0f * halfH,
                        state.steerX, state.steerY);
    }
    const auto held = [&input](int key) { return input.isKeyPressed(key) ? 1.0f : 0.0f; };
    // Opposite keys cancel out. Right and up together from the centre give (1, 1), which the limit
    // below brings to about 0.71 each.
    state.steerX += held(kKeyRight) - held(kKeyLeft);
    state.steerY += held(kKeyUp) - held(kKeyDown);
    // A key on top of the pointer turns no faster than the full rate.
    if (const float length = std::sqrt(state.steerX * state.steerX + state.steerY * state.steerY); length > 1.0f) {
        state.steerX /= length;
        state.steerY /= length;
    }

    state.fire = (input.isMouseButtonPressed(kLeftButton) && !pressingControl) || input.isKeyPressed(kKeySpace);
    state.launchMissile = input.mouseButtonWasReleased(kRightButton) || input.keyWasReleased(kKeyF);
    state.boost = input.isKeyPressed(kKeyBoost);
    state.launchProbe = input.keyWasReleased(kKeyE);

    const float wheel = input.getMouseWheelDelta();
    // A positive wheel delta lowers the throttle: 0.5 takes 100 to 95. Boost sets 100, and since
    // the target is stored, the throttle stays there after the boost ends.
    const std::int32_t target =
        state.boost ? 100 : std::clamp(m_throttle - static_cast<std::int32_t>(wheel * 10.0f), 0, 100);
    if (target != m_throttle) {
        state.throttleChanged = true;
        state.throttle = target;
    }
    m_throttle = target;
    state.throttleAdjusted = wheel != 0.0f;
    return state;
}

} // namespace zorva::controls
