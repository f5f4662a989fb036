#pragma once

#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "game/app/CinematicBars.h"
#include "game/app/ScreenFade.h"
#include "game/app/TimedStepList.h"
#include "game/level/MissionCinematic.h"

namespace grelt {
class Camera;
class World;
} // namespace grelt

namespace zorva {

// The intro in which the player's ship comes out of a portal: a fixed camera
// watches the portal open and the ship shoot out of it at a top speed of 10,
// then flies back onto the player's follow camera; a short fade from black
// ends it, and only then does the ship get its speed and controls back.
//
// Taps do nothing. Destroyed before it completes, it still gives back what
// it holds: the ship released, visible and at its own top speed, the follow
// camera in place and the portal effect gone. It plays in the world it is
// given, which its owner keeps until it is destroyed.
class StartFromPortalCinematic : public MissionCinematic {
public:
    static constexpr float kCameraReturnSeconds = 1.5f;
    static constexpr float kHeldMaxSpeed = 10.0f;
    static constexpr const char* kPortalEffect = "data/vfx/portals/portal1.vfx";

    // The camera's place and orientation (Euler angles in radians) while it
    // watches, and the portal's position.
    StartFromPortalCinematic(grelt::World& world, const glm::vec3& cameraPosition, const glm::vec3& cameraEulerRadians,
                             const glm::vec3& portalPosition);
    ~StartFromPortalCinematic() override;

    void update(float dt) override;
    bool isCompleted() const override { return m_state == COMPLETED; }

    grelt::Entity getPortalEffect() const { return m_portalEffect; }
    const utils::CinematicBars& getBars() const { return *m_bars; }

private:
    enum State : int { WATCHING = 0, CAMERA_RETURNING = 1, COMPLETED = 2 };

    void returnCamera(float dt);
    void setShipVisible(bool visible);
    void giveBack();

    grelt::World& m_world;
    int m_state = WATCHING;
    std::shared_ptr<grelt::Camera> m_previousCamera;
    std::unique_ptr<utils::CinematicBars> m_bars;
    grelt::Entity m_portalEffect;
    float m_savedMaxSpeed = 0.0f;
    TimedStepList m_steps;
    grelt::Entity m_ship;
    glm::vec3 m_cameraStart{0.0f};
    std::unique_ptr<utils::ScreenFade> m_fade;
    float m_returnElapsed = 0.0f;
    bool m_givenBack = false;
};

} // namespace zorva
