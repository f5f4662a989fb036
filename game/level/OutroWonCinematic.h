#pragma once

#include <memory>

#include "game/app/ScreenFade.h"
#include "game/app/TimedStepList.h"
#include "game/level/MissionCinematic.h"

namespace zorva {

// The outro of a mission that ended normally: camera and ship stay as they
// are; after 2 s the screen fades to black in 1 s and the outro completes.
// The fade is made in the world it is given, which outlives the outro.
class OutroWonCinematic : public MissionCinematic {
public:
    explicit OutroWonCinematic(grelt::World& world);
    ~OutroWonCinematic() override;

    void update(float dt) override;
    bool isCompleted() const override { return m_completed; }

private:
    TimedStepList m_steps;
    std::unique_ptr<utils::ScreenFade> m_fade;
    bool m_completed = false;
};

} // namespace zorva
