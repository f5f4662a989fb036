#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/ITimeListener.h"
#include "engine/scene/Camera.h"

namespace grelt {
class World;
}

namespace zorva {

// The player ship's follow camera, as plain as can serve until the ship
// visuals bring the real one: it sits rigidly at the ship's camera offset
// (the ship description's "cam_position_offset", in the ship's own axes)
// and looks where the ship looks. In flyby mode it turns towards the ship
// instead, by a slerp of 5.5 x the frame time. It follows the ship every
// world update, also while another camera is the world's, so cinematics can
// hand the view back to it. Listens to the world's time manager while it
// lives.
class PlayerShipCamera : public grelt::Camera, public grelt::ITimeListener {
public:
    static constexpr float kFlybyTurnRate = 5.5f;

    // The offset of the player's current ship, from the installed game state
    // and database ((0, 2.5, 9) when they do not know it).
    explicit PlayerShipCamera(grelt::Entity player);
    PlayerShipCamera(grelt::Entity player, const glm::vec3& offset);
    ~PlayerShipCamera() override;

    void onUpdate() override;
    // To its place behind the ship at once, with one frame's step.
    void updatePositionAndOrientation();
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    void setFlybyMode(bool flyby) { m_flyby = flyby; }
    bool isFlybyMode() const { return m_flyby; }
    const glm::vec3& getOffset() const { return m_offset; }

private:
    void follow(float dt);

    grelt::World* m_world;
    grelt::Entity m_player;
    glm::vec3 m_offset;
    bool m_enabled = true;
    bool m_flyby = false;
};

} // namespace zorva
