#pragma once

#include "engine/core/NonCopyable.h"
#include "game/mission/PlayerShipControlsState.h"

namespace zorva {

class ControlsHost;

// A control scheme: turns the player's input into one controls state per
// frame. The level interface builds one, calls init once with itself, then
// onResume when the scheme becomes active and whenever the pause menu
// closes, onPause when the menu opens, when the application resigns and
// before deleting it, and getState once a frame while its controls are
// enabled.
class IPlayerShipControls : public grelt::NonCopyable {
public:
    virtual ~IPlayerShipControls() = default;
    virtual void init(ControlsHost* host) = 0;
    virtual void onResume() = 0;
    virtual void onPause() = 0;
    // frameTime: the game frame time in seconds.
    virtual PlayerShipControlsState getState(float frameTime) = 0;
};

} // namespace zorva
