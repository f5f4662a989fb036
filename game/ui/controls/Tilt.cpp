/*
 * Steers by the accelerometer and leaves buttons and throttle to the Touch base. Resuming starts
 * the sensor and hides the stick pad; pausing undoes both.
 */
#include "game/ui/controls/Tilt.h"

#include "engine/platform/Platform.h"
#include "game/app/GameServices.h"
#include "game/online/Accelerometer.h"
#include "game/state/GameState.h"
#include "game/ui/common/UiServices.h"

namespace zorva::controls {

namespace {

Accelerometer* accelerometer() { return services().accelerometer; }

void setPadVisible(tb::TBWidget* pad, bool visible) {
    if (pad != nullptr) {
        pad->SetVisibility(visible ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_INVISIBLE);
    }
}

} // namespace

void Tilt::onResume() {
    if (Accelerometer* sensor = accelerometer()) sensor->start();
    setPadVisible(stickPad(), false);
}

void Tilt::onPause() {
    if (Accelerometer* sensor = accelerometer()) sensor->stop();
    setPadVisible(stickPad(), true);
}

PlayerShipControlsState Tilt::getState(float /*frameTime*/) {
    // Read before the sensor check, so buttons and throttle work even without an accelerometer or
    // settings.
    PlayerShipControlsState state = buttonsAndThrottle();
    const Accelerometer* sensor = accelerometer();
    const GameState* settings = ui::gameState();
    if (sensor == nullptr || settings == nullptr) {
        return state;
    }
    const glm::vec3& a = sensor->getFilteredAcceleration();
    const glm::vec3& c = settings->m_tiltCalibration;
    // A difference of 0.25 on y gives -0.7, and 0.7 when the device is not in landscape left.
    // Nothing limits the result here; large tilts go past 1.
    state.steerX = -kGain * (a.y - c.y);
    state.steerY = kGain * (a.z - c.z);
    if (!grelt::platform::isLandscapeLeft()) {
        state.steerX = -state.steerX;
    }
    return state;
}

} // namespace zorva::controls
