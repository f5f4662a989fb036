#pragma once

#include <memory>

#include "game/ui/common/DefaultWindow.h"

namespace zorva {

class MissionDescription;

// Asks how long a free hunt lasts before it starts: "btn_2_min" launches the
// mission with {"freehunt_duration": 120.0}, "btn_5_min" with 300.0, each at
// the next engine update after the start sound. Its close button and Escape
// close it without a launch. Shown at once, without the opening sound.
class FreeHuntChooseDurationWindow : public DefaultWindow {
public:
    explicit FreeHuntChooseDurationWindow(std::shared_ptr<const MissionDescription> mission);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void startMission(float seconds);

private:
    tb::TBWidget* m_twoMinutesButton = nullptr;
    tb::TBWidget* m_fiveMinutesButton = nullptr;
    std::shared_ptr<const MissionDescription> m_mission;
};

} // namespace zorva
