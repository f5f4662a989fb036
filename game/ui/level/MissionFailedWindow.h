#pragma once

#include <memory>

#include "tb/TBLayout.h"

namespace grelt {
class World;
}

namespace zorva {

class MissionDescription;

// A lost mission: its text fades in, and after 2 s of the given world's
// time continue and retry appear (with a tip, unless it was a mining
// mission). Continue lets the window die; retry launches the same mission
// again. Only the first click counts.
class MissionFailedWindow : public tb::TBLayout {
public:
    TBOBJECT_SUBCLASS(MissionFailedWindow, tb::TBLayout);

    static constexpr const char* kLayout = "data/gui/gameplay/mission_failed.tb.txt";
    static constexpr float kButtonsDelay = 2.0f;

    MissionFailedWindow(grelt::World& world, std::shared_ptr<const MissionDescription> mission);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;

private:
    void showButtons();

    std::shared_ptr<const MissionDescription> m_mission;
    bool m_ignoreInput = false;
};

} // namespace zorva
