#include "game/ui/controls/Desktop.h"

#include <algorithm>
#include <cmath>

#include "engine/controller/EngineController.h"
#include "engine/core/InputManager.h"
#include "engine/platform/Platform.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/controls/ControlsHost.h"
#include "tb/TBWidget.h"

namespace zorva::controls {

namespace {

// The mouse buttons of the input manager.
constexpr int kLeftButton = 0;
constexpr int kRightButton = 1;

} // namespace

void Desktop::init(ControlsHost* host) {
    tb::TBWidget* hud = host != nullptr ? host->getHudRoot() : nullptr;
    if (hud != nullptr) {
        if (tb::TBWidget* touch = hud->GetWidgetByID(tb::TBID("mobile_controls_layout"))) {
            touch->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
        }
    }
    m_ammo.init(hud, host != nullptr && host->getMissionKind() == MissionKind::EXPLORATION);
    m_ammo.update();
}

void Desktop::onResume() { grelt::platform::pointerHook(false); }

void Desktop::onPause() { grelt::platform::pointerHook(true); }

PlayerShipControlsState Desktop::getState(float /*frameTime*/) {
    m_ammo.update();
    PlayerShipControlsState state;
    if (!grelt::svc().isInitialized()) {
        return state;
    }
    const grelt::InputManager& input = grelt::svc().inputManager();
    const float halfW = static_cast<float>(ui::screenWidth()) * 0.5f;
    const float halfH = static_cast<float>(ui::screenHeight()) * 0.5f;
    if (halfW > 0.0f && halfH > 0.0f) {
        state.steerX = (static_cast<float>(input.getMousePositionX()) - halfW) / halfW;
        state.steerY = -(static_cast<float>(input.getMousePositionY()) - halfH) / halfH;
    }
    const auto held = [&input](int key) { return input.isKeyPressed(key) ? 1.0f : 0.0f; };
    state.steerX = std::clamp(state.steerX + held(kKeyRight) - held(kKeyLeft), -1.0f, 1.0f);
    state.steerY = std::clamp(state.steerY + held(kKeyUp) - held(kKeyDown), -1.0f, 1.0f);

    state.fire = input.isMouseButtonPressed(kLeftButton) || input.isKeyPressed(kKeySpace);
    state.launchMissile = input.mouseButtonWasReleased(kRightButton) || input.keyWasReleased(kKeyF);
    state.boost = input.isKeyPressed(kKeyBoost);
    state.launchProbe = input.keyWasReleased(kKeyE);

    const float wheel = input.getMouseWheelDelta();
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
