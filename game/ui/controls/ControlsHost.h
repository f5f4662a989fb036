#pragma once

#include "game/database/MissionDescription.h"

namespace grelt {
class World;
}

namespace tb {
class TBWidget;
}

namespace zorva {

// What a control scheme finds in the level interface that owns it: the
// HUD's root widget, where its buttons, stick and panels are, the mission
// being played and the world it is played in, and the parts of the HUD a
// press is meant for besides its buttons. The level interface implements
// it.
class ControlsHost {
public:
    virtual ~ControlsHost() = default;
    virtual tb::TBWidget* getHudRoot() const = 0;
    virtual MissionKind getMissionKind() const = 0;
    virtual grelt::World& getWorld() const = 0;
    // Whether the HUD answers a press on this very widget though it is no
    // button (the mining HUD's cargo gauge lists the hold).
    virtual bool hudTakesPressOn(const tb::TBWidget* widget) const = 0;
};

} // namespace zorva
