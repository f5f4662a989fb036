#pragma once

#include <memory>

#include "game/scenes/EntranceWithTextCommon.h"

namespace zorva {

class MissionDescription;
struct SolarSystemSettings;

// The entrance of one location of a solar system: an icon quad on the
// system plane whose material follows the mission's "icon" (normal or
// selected), a selection ring and pulsing arrows shown while selected, and
// the label beside it naming the place (its language text) over the
// mission's kind ("MISSION_KIND_MAIN_COUNTABLE" with the mission's index and
// the system's main-mission count for a numbered main mission). Selecting a main mission opens its before-mission
// narrative once per view, when the narrative screen exists.
class LocationEntrance : public EntranceWithTextCommon {
public:
    LocationEntrance(grelt::World& world, std::shared_ptr<const MissionDescription> mission,
                     const SolarSystemSettings& settings);
    ~LocationEntrance() override;

    void select();
    void deselect();
    void update(float dt);
    // Copies the library's material to the icon; nothing when not found.
    void setIconMaterial(grelt::Id material);
    void playBeforeMissionNarrative();

    // The language key of the label, and the numbers it is formatted with.
    static std::string labelText(const MissionDescription& mission, std::int32_t mainMissions);

    grelt::Entity getIcon() const { return m_icon; }
    const std::shared_ptr<const MissionDescription>& getMission() const { return m_mission; }
    bool isSelected() const { return m_selected; }

private:
    grelt::World& m_world;
    float m_time = 0.0f;
    grelt::Entity m_icon;
    grelt::Entity m_selectionRing;
    grelt::Entity m_selectionArrows;
    std::shared_ptr<const MissionDescription> m_mission;
    bool m_selected = false;
    bool m_narrativeShown = false;
};

} // namespace zorva
