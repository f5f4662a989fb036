#pragma once

#include <memory>

#include "game/app/ScreenFade.h"
#include "game/app/TimedStepList.h"
#include "game/level/MissionCinematic.h"

namespace zorva {

// The outro of a lost ship: a look-at camera takes the view where it was
// and turns to the wreck; after 2 s the screen fades to black in 1 s and the
// outro completes. The camera stays with the world.
class OutroFailCinematic : public MissionCinematic {
public:
    OutroFailCinematic();
    ~OutroFailCinematic() override;

    void update(float dt) override;
    bool isCompleted() const override { return m_completed; }

private:
    TimedStepList m_steps;
    std::unique_ptr<utils::ScreenFade> m_fade;
    bool m_completed = false;
};

} // namespace zorva
