#pragma once

#include "game/scenes/EntranceWithTextCommon.h"

namespace zorva {

struct SolarSystemSettings;

// The entrance of a completed system that replays its main missions
// ("MISSION_REPLAY").
class ReplayMissionEntrance : public EntranceWithTextCommon {
public:
    ReplayMissionEntrance(grelt::World& world, const SolarSystemSettings& settings);
    ~ReplayMissionEntrance() override;

    grelt::Entity getIcon() const { return m_icon; }
    grelt::Id getSystemId() const { return m_systemId; }

private:
    grelt::World& m_world;
    grelt::Entity m_icon;
    grelt::Id m_systemId;
};

} // namespace zorva
