/*
 * Plays the ship's arrival through a portal before a fixed camera, then moves the view back to the
 * camera that was active before. The constructor holds and hides the ship, places a paused portal
 * effect and queues steps for the sound, the effect, the launch and the switch to
 * CAMERA_RETURNING. update runs these steps, then returnCamera until that creates a fade, and the
 * end of the fade completes the intro. giveBack undoes the hold on the ship, from update or from
 * the destructor, and takes effect only once.
 */
#include "game/level/StartFromPortalCinematic.h"

#include <algorithm>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GameSounds.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/level/CinematicSupport.h"

namespace zorva {

namespace {

constexpr float kFadeSeconds = 0.2f;
// The camera's return turns four times as fast as the flyby cameras.
constexpr float kReturnTurnRate = 22.0f;
constexpr float kLaunchImpulse = 80.0f;

} // namespace

StartFromPortalCinematic::StartFromPortalCinematic(grelt::World& world, const glm::vec3& cameraPosition,
                                                   const glm::vec3& cameraEulerRadians, const glm::vec3& portalPosition)
    : m_world(world) {
    m_ship = cinematic::findPlayerShip(world);
    m_cameraStart = cameraPosition;
    m_previousCamera = world.getCamera();

    auto camera = std::make_shared<grelt::Camera>(glm::vec3(0.0f), 60.0f, 1.0f, 6500.0f);
    world.setCamera(camera);
    camera->setPosition(cameraPosition);
    camera->setOrientation(glm::quat(cameraEulerRadians));

    cinematic::holdShip(world);
    auto* movement = world.findProcessor<ShipMovementComponentProcessor>();
    if (movement != nullptr && movement->has(m_ship)) {
        // Has to be read before the next line overwrites it, since giveBack restores the speed
        // from here.
        m_savedMaxSpeed = movement->getMaxSpeed(m_ship);
        movement->setMaxSpeed(m_ship, kHeldMaxSpeed);
    }
    setShipVisible(false);

    auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    auto& vfx = world.vfx<grelt::ParticleSystemComponentProcessor>();
    m_portalEffect = world.spawn();
    vfx.addWithResource(m_portalEffect, grelt::Id(kPortalEffect));
    const glm::vec3 towardCamera = cameraPosition - portalPosition;
    const float distance = glm::length(towardCamera);
    // The effect stands one unit from the portal position towards the camera: with the portal at
    // the origin and the camera at (0, 0, 10) it goes to (0, 0, 1). If both positions coincide,
    // the test avoids a division by zero and the effect stays at the portal position.
    graph.setPosition(m_portalEffect, portalPosition + (distance > 0.0f ? towardCamera / distance : glm::vec3(0.0f)));
    graph.scale(m_portalEffect, glm::vec3(5.0f));
    // Created now but held still, so that it starts playing only with the step that resumes it.
    vfx.pause(m_portalEffect, true);

    m_steps.add(0.2f, [this] {
        GameSounds::playSound3D("event:/Gameplay/player_portal",
                                m_world.sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(m_portalEffect));
    });
    m_steps.add(0.3f, [this] { m_world.vfx<grelt::ParticleSystemComponentProcessor>().pause(m_portalEffect, false); });
    m_steps.add(0.4f, [this] {
        grelt::World& w = m_world;
        setShipVisible(true);
        auto* ships = w.findProcessor<ShipMovementComponentProcessor>();
        // The ship may have gone since the constructor ran; there is nothing to launch then.
        if (ships == nullptr || !ships->has(m_ship)) return;
        ships->setThrust(m_ship, 1.0f);
        ships->applyImpulse(m_ship,
                            kLaunchImpulse * w.sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldDirection(m_ship));
    });
    m_steps.add(1.2f, [this] {
        if (m_state == CAMERA_RETURNING) return;
        m_bars->hide();
        m_state = CAMERA_RETURNING;
    });

    // Has to be set before the constructor ends, because update and the last step use m_bars
    // without a null check.
    m_bars = std::make_unique<utils::CinematicBars>(m_world);
    m_bars->setTapToContinue(false);
    m_bars->show();
}

StartFromPortalCinematic::~StartFromPortalCinematic() {
    // Cut short, the intro must not leave the player without a ship, a
    // speed or the follow camera.
    if (m_givenBack) return;
    grelt::World& world = m_world;
    // Once the fade exists, returnCamera has already handed the camera back, so this is needed
    // only for an earlier end.
    if (m_fade == nullptr) cinematic::handCameraBack(world, m_previousCamera);
    setShipVisible(true);
    giveBack();
}

void StartFromPortalCinematic::update(float dt) {
    m_steps.update(dt);
    m_bars->update(dt);
    // The fade doubles as the sign that the camera's return is over. When returnCamera creates it,
    // the block below already advances it in the same frame.
    if (m_state == CAMERA_RETURNING && m_fade == nullptr) returnCamera(dt);
    if (m_fade != nullptr) {
        m_fade->update(dt);
        if (m_fade->isFinished()) {
            m_state = COMPLETED;
            giveBack();
        }
    }
}

void StartFromPortalCinematic::returnCamera(float dt) {
    grelt::World& world = m_world;
    const std::shared_ptr<grelt::Camera> camera = world.getCamera();
    if (camera != nullptr && world.alive(m_ship)) {
        auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
        const glm::vec3 position = graph.getWorldPosition(m_ship);
        // The camera aims slightly ahead of the ship, 0.2 along its direction, and takes over the
        // ship's up. With dt = 0.02 s the turn argument is 22 x 0.02 = 0.44.
        cinematic::smoothTurn(*camera, position + 0.2f * graph.getWorldDirection(m_ship), graph.getWorldUp(m_ship),
                              kReturnTurnRate * dt);
        const float t = std::clamp(m_returnElapsed / kCameraReturnSeconds, 0.0f, 1.0f);
        const glm::vec3 followed = m_previousCamera != nullptr ? m_previousCamera->getPosition() : m_cameraStart;
        // A straight blend from the start position to the previous camera, whose position is read
        // anew each frame because it may move. A quarter of the way through, t = 0.25 gives 75 %
        // start and 25 % target. The elapsed time grows only afterwards, so the first frame stays
        // exactly at the start. Without a previous camera both ends are the start position.
        camera->setPosition((1.0f - t) * m_cameraStart + t * followed);
    }
    m_returnElapsed += dt;
    if (m_returnElapsed >= kCameraReturnSeconds) {
        // Runs from 1 down to 0, the reverse of the outros' fade to black, so the screen is
        // covered when the next line switches cameras and then clears.
        m_fade = std::make_unique<utils::ScreenFade>(&m_world, &utils::EaseIn<float>, 1.0f, 0.0f, kFadeSeconds);
        cinematic::handCameraBack(world, m_previousCamera);
    }
}

void StartFromPortalCinematic::setShipVisible(bool visible) {
    auto& meshes = m_world.staticMesh<grelt::StaticMeshComponentProcessor>();
    if (m_world.alive(m_ship) && meshes.has(m_ship)) meshes.setVisible(m_ship, visible);
}

void StartFromPortalCinematic::giveBack() {
    // update gets here again on each frame after the fade has finished, and the destructor may
    // have its own call to make, so repeated calls must do nothing.
    if (m_givenBack) return;
    m_givenBack = true;
    grelt::World& world = m_world;
    if (m_portalEffect.isValid() && world.alive(m_portalEffect)) world.destroyWithChildren(m_portalEffect);
    m_portalEffect = grelt::Entity();
    cinematic::releaseShip(world);
    auto* movement = world.findProcessor<ShipMovementComponentProcessor>();
    // The saved speed was taken under the same condition in the constructor.
    if (movement != nullptr && movement->has(m_ship)) movement->setMaxSpeed(m_ship, m_savedMaxSpeed);
}

} // namespace zorva
