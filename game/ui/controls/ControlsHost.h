#pragma once

#include "game/database/MissionDescription.h"

namespace tb {
class TBWidget;
}

namespace zorva {

// What a control scheme finds in the level interface that owns it: the
// HUD's root widget, where its buttons, stick and panels are, and the
// mission being played. The level interface implements it.
class ControlsHost {
public:
    virtual ~ControlsHost() = default;
    virtual tb::TBWidget* getHudRoot() const = 0;
    virtual MissionKind getMissionKind() const = 0;
};

} // namespace zorva
