#pragma once

#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "game/database/GalaxyMapSettings.h"
#include "game/scenes/EntranceWithTextCommon.h"

namespace grelt {
class World;
}

namespace zorva {

// One solar system on the galaxy map: its picture, a ring around it (the
// current system's picture pulses) and a caption label in the GUI that
// follows the ring. The label's widget id is the system's name and it
// carries the system's Id in an SS_EntranceIdData, so that clicks and focus
// on it reach the galaxy map; like every entrance label it fades while a
// full-screen window is stacked and comes back when one is popped. The
// sprites belong to the galaxy map's markers layer, which destroys them.
class SolarSystemEntrance : public EntranceWithTextCommon {
public:
    enum class State : std::int32_t { LOCKED = 0, UNLOCKED = 1, CURRENT = 2 };

    // The data object of a system's label.
    class SS_EntranceIdData : public tb::TBTypedObject {
    public:
        TBOBJECT_SUBCLASS(SS_EntranceIdData, tb::TBTypedObject);
        explicit SS_EntranceIdData(grelt::Id system) : m_systemId(system) {}
        grelt::Id m_systemId;
    };

    // The sprites go into `world`, which outlives the entrance (the galaxy
    // map owns both and goes before its world).
    SolarSystemEntrance(grelt::World& world, State state, const GalaxyMapSettings::Entry& entry,
                        grelt::Entity parent, const glm::vec2& mapSize);

    // The pulse of the current system's picture, and the label kept beside
    // the ring.
    void update(float dt);

    grelt::Id m_systemId;
    State m_state;
    grelt::Entity m_image;
    grelt::Entity m_ring;
    glm::vec2 m_imageSize{0.0f};

    // The brightness the current system's picture was last given (1 for
    // the others).
    float getBrightness() const { return m_brightness; }

private:
    grelt::World& m_world;
    glm::vec3 m_position{0.0f};
    glm::vec2 m_size{0.0f};
    float m_pulseTime = 0.0f;
    float m_brightness = 1.0f;
};

} // namespace zorva
