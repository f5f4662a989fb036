#pragma once

#include <memory>

#include "tb/TBLayout.h"

namespace grelt {
class World;
}

namespace zorva {

class MissionDescription;

// A lost mission: its text, saying what the ship lost with it (the battle,
// the search of an exploration, a mining trip's cargo), fades in, and after
// 2 s of the given world's time continue and retry appear (with a tip,
// unless it was a mining mission). Continue lets the window die; retry
// launches the same mission again. Only the first click counts.
class MissionFailedWindow : public tb::TBLayout {
public:
    TBOBJECT_SUBCLASS(MissionFailedWindow, tb::TBLayout);

    static constexpr const char* kLayout = "data/gui/gameplay/mission_failed.tb.txt";
    static constexpr float kButtonsDelay = 2.0f;

    // The language key of what was lost with the ship on that mission.
    static const char* descriptionKey(const MissionDescription* mission);

    MissionFailedWindow(grelt::World& world, std::shared_ptr<const MissionDescription> mission);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;

private:
    void showButtons();

    std::shared_ptr<const MissionDescription> m_mission;
    bool m_ignoreInput = false;
};

} // namespace zorva
