#pragma once

#include <cstdint>

#include "engine/core/Entity.h"
#include "tb/TBWidget.h"

namespace grelt {
class World;
}

namespace zorva {

class MissileLauncherComponentProcessor;

namespace controls {

// The missiles and scanning-probes panels of the HUD and the two buttons
// that launch them: what the touch schemes show under the buttons and the
// desktop scheme keeps on screen beside the crosshair. The missiles panel
// shows while the player's ship carries a launcher, with the missiles left;
// the probes panel only in exploration missions, with the probes the player
// owns. Either panel may be missing from the layout. Widgets are held by
// safe pointers: the HUD may go first.
class AmmoCounters {
public:
    // Finds the panels in the GUI root and the buttons in the HUD root;
    // the launcher processor and the player are those of the level's world
    // (none without one). The world must outlive the counters.
    void init(tb::TBWidget* hudRoot, bool explorationMission, grelt::World* world);

    // Reads the launcher and the inventory and shows them.
    void update();

    // The count of "scanning_probe" in the player's inventory.
    static std::int32_t countScanningProbes();

private:
    void updateMissilesWidget();
    void updateProbesWidget();
    void hideWholePanelWhenEmpty();

    MissileLauncherComponentProcessor* m_launchers = nullptr;
    grelt::Entity m_player;
    tb::TBWidgetSafePointer m_missilesLayout;
    tb::TBWidgetSafePointer m_missileCount;
    tb::TBWidgetSafePointer m_probesLayout;
    tb::TBWidgetSafePointer m_probesCount;
    tb::TBWidgetSafePointer m_missilesButton;
    tb::TBWidgetSafePointer m_radarButton;
    bool m_explorationMission = false;
};

} // namespace controls
} // namespace zorva
