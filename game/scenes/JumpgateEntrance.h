#pragma once

#include "game/scenes/EntranceWithTextCommon.h"

namespace zorva {

struct SolarSystemSettings;

// The way back to the galaxy map: a turning icon labelled
// "GALAXY_MAP_SHORT", glowing while a newly unlocked location waits to be
// seen.
class JumpgateEntrance : public EntranceWithTextCommon {
public:
    JumpgateEntrance(grelt::World& world, const SolarSystemSettings& settings);
    ~JumpgateEntrance() override;

    void update(float dt);
    grelt::Entity getIcon() const { return m_icon; }

private:
    grelt::World& m_world;
    grelt::Entity m_icon;
    float m_time = 0.0f;
};
} // namespace zorva
