#pragma once

#include "game/ui/controls/Touch.h"

namespace zorva::controls {

// The touch controls without the stick: the device's tilt steers, measured
// from the tilt the player calibrated. Listens to the accelerometer only
// while active.
class Tilt : public Touch {
public:
    static constexpr float kGain = 2.8f;

    void onResume() override;
    void onPause() override;
    PlayerShipControlsState getState(float frameTime) override;
};

} // namespace zorva::controls
