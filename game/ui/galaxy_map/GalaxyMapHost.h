#pragma once

#include <vector>

#include "engine/core/Id.h"

namespace tb {
class TBWidget;
}

namespace zorva {

// What the galaxy-map HUD and its windows ask of the scene that owns them
// (the galaxy-map scene implements it): whether a view change runs, which
// view is shown, the two view changes, and the labels game-pad focus moves
// between in the shown view.
class GalaxyMapHost {
public:
    virtual ~GalaxyMapHost() = default;
    virtual bool isTransitionRunning() const = 0;
    virtual bool isGalaxyMapShown() const = 0;
    virtual bool isSolarSystemShown() const = 0;
    virtual void showSolarSystem(grelt::Id system) = 0;
    virtual void showGalaxyMap() = 0;
    // Appends the focusable labels of the shown view, in focus order.
    virtual void collectFocusWidgets(std::vector<tb::TBWidget*>& widgets) const = 0;
};

} // namespace zorva
