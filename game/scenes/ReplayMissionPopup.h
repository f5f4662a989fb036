#pragma once

#include "engine/core/Id.h"
#include "game/ui/common/DefaultWindow.h"

namespace zorva {

class MissionDescription;

// Lists a completed solar system's main missions in story order, numbered
// from 1 whatever their state, each with its replay description; the
// selected one shows its preview and description, and "btn_start" plays it
// again as a replay ({"replaying": true}). The scene change of the launch
// takes the popup away.
class ReplayMissionPopup : public DefaultWindow {
public:
    TBOBJECT_SUBCLASS(ReplayMissionPopup, DefaultWindow);

    // Builds, fills and opens the popup; the first main mission is selected.
    static ReplayMissionPopup* open(grelt::Id system);

    void selectMission(const MissionDescription& mission);
    bool OnEvent(const tb::TBWidgetEvent& ev) override;

    grelt::Id getSelectedMission() const { return m_selectedMission; }

private:
    explicit ReplayMissionPopup(grelt::Id system);

    tb::TBWidget* m_missionLayout = nullptr;
    tb::TBWidget* m_preview = nullptr;
    tb::TBWidget* m_description = nullptr;
    grelt::Id m_systemId;
    grelt::Id m_selectedMission;
};

} // namespace zorva
