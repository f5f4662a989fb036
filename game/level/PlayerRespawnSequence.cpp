/*
 * Runs the return of a lost ship through the phases WRECK, COUNTDOWN and DONE. The constructor
 * saves the world's camera, puts a look-at camera in its place, switches the interface off and
 * attaches a flame to the wreck. update burns the flame down, then blows the ship up, hides it and
 * counts the respawn time. finish gives everything back and is reached when the time runs out or,
 * early, through finishNow. Destroying the sequence before that gives back nothing but the flame's
 * entity.
 */
#include "game/level/PlayerRespawnSequence.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Geometry.h"
#include "game/gameplay/ExplosionBuilder.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/level/FreehuntRespawnWidget.h"
#include "game/level/LookAtCamera.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/level/LevelUi.h"
#include "game/visuals/PlayerShipCamera.h"

namespace zorva {

namespace {

// The follow camera settles behind the returned ship in this many steps.
constexpr int kCameraSettleSteps = 30;

// Null in a world without a player processor, so callers test the result.
PlayerAccelerationController* boostOf(grelt::World& world) {
    auto* player = world.findProcessor<PlayerComponentProcessor>();
    return player != nullptr ? player->getAccelerationController() : nullptr;
}

// Euler angles in degrees as the level's start turns them into a rotation.
glm::quat turnOf(const glm::vec3& degrees) { return glm::quat(glm::radians(degrees)); }

} // namespace

PlayerRespawnSequence::Flame::~Flame() {
    // The flame is a child of the ship and may already have gone with it.
    if (world.alive(entity)) world.destroyWithChildren(entity);
}

PlayerRespawnSequence::PlayerRespawnSequence(grelt::World& world, grelt::Entity player, LevelUi* ui,
                                             const FreehuntRespawnParams& params)
    : m_player(player), m_params(params), m_ui(ui), m_world(world) {
    // Must be read before setCamera below replaces it; finish puts this camera back, and the
    // shared pointer keeps it alive meanwhile.
    m_savedCamera = world.getCamera();
    const glm::vec3 position = m_savedCamera != nullptr ? m_savedCamera->getPosition() : glm::vec3(0.0f);
    const glm::quat orientation = m_savedCamera != nullptr ? m_savedCamera->getOrientation() : glm::quat();
    auto lookAt = std::make_shared<LookAtCamera>(world, player, position, 60.0f, 0.1f, 5000.0f);
    lookAt->setOrientation(orientation);
    world.setCamera(lookAt);

    if (PlayerAccelerationController* boost = boostOf(world)) boost->reset();
    if (m_ui != nullptr) {
        m_ui->controlsEnabled = false;
        m_ui->setUiVisible(false);
    }

    m_phase = WRECK;
    const grelt::Entity flame = world.spawn();
    world.vfx<grelt::ParticleSystemComponentProcessor>().addWithResource(flame, grelt::Id(kFlameEffect));
    world.sceneGraph<grelt::SceneGraphComponentProcessor>().attachChild(player, flame);
    m_flame = std::make_unique<Flame>(world, flame);
    if (auto* movement = world.findProcessor<ShipMovementComponentProcessor>()) {
        // The wreck spins about its own axis and drifts.
        movement->applyLocalTorqueImpulse(player, glm::vec3(0.0f, 0.0f, 5.0f));
        movement->applyImpulse(player, 2.0f * utils::randomUnitVector());
    }
    // Stays at the full value while the wreck burns. With a respawn time of 5 s the ship is back
    // about 6 s after the sequence starts: 1 s of flame, then the countdown.
    m_secondsLeft = params.respawnTime;
}

PlayerRespawnSequence::~PlayerRespawnSequence() = default;

void PlayerRespawnSequence::update(float dt) {
    if (m_phase == DONE) {
        return;
    }
    grelt::World& world = m_world;
    if (m_flame != nullptr) {
        m_flame->secondsLeft -= dt;
        if (m_flame->secondsLeft <= 0.0f) m_flame->done = true;
        if (m_flame->done) {
            m_flame.reset();
            m_phase = COUNTDOWN;
            // Only the explosion and the hiding need the ship; the countdown starts even if its
            // entity is gone.
            if (world.alive(m_player)) {
                ExplosionBuilder explosion;
                explosion.setPosition(world.sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(m_player))
                    .setScale(2.0f);
                ExplMgr(world).makeExplosion(explosion);
                world.staticMesh<grelt::StaticMeshComponentProcessor>().setVisible(m_player, false);
            }
            m_widget.Set(new FreehuntRespawnWidget(m_secondsLeft));
        }
    }
    // The frame that ends the flame passes this check, so its dt also comes off the countdown.
    if (m_phase != COUNTDOWN) {
        return;
    }
    m_secondsLeft -= dt;
    // The safe pointer turns null when the widget is deleted, and the countdown then runs on
    // without a display.
    if (auto* widget = tb::TBSafeCast<FreehuntRespawnWidget>(m_widget.Get())) widget->setSecondsLeft(m_secondsLeft);
    if (m_secondsLeft <= 0.0f) {
        finish();
    }
}

// Skips whatever is left of the flame and the countdown. finish only starts a fade of the widget,
// so Die is called on it afterwards.
void PlayerRespawnSequence::finishNow() {
    if (m_phase == DONE) return;
    m_flame.reset();
    finish();
    if (tb::TBWidget* widget = m_widget.Get()) widget->Die();
}

// Puts the ship back before the follow camera settles, because the camera has to settle at the new
// place. A ship that no longer exists is skipped, while the camera, interface and boost are still
// given back.
void PlayerRespawnSequence::finish() {
    grelt::World& world = m_world;
    // The mission may end while the wreck still burns, before any countdown.
    if (tb::TBWidget* widget = m_widget.Get()) utils::fadeOutWidget(widget, true, 400.0);
    if (auto* health = world.findProcessor<HealthComponentProcessor>()) health->restoreHealth(m_player);
    world.setCamera(m_savedCamera);
    if (m_ui != nullptr) m_ui->controlsEnabled = true;
    if (world.alive(m_player)) {
        world.staticMesh<grelt::StaticMeshComponentProcessor>().setVisible(m_player, true);
        auto& physics = world.physics<grelt::PhysicsComponentProcessor>();
        // The new pose goes to both the physics body and the scene graph. Physics is given a
        // quaternion made from the degrees, while setOrientation2 is handed the Euler angles as
        // they are.
        physics.teleportPosition(m_player, m_params.respawnPosition);
        physics.teleportOrientation(m_player, turnOf(m_params.respawnOrientation));
        auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
        graph.setPosition(m_player, m_params.respawnPosition);
        graph.setOrientation2(m_player, m_params.respawnOrientation);
    }
    if (m_ui != nullptr) m_ui->setUiVisible(true);
    if (PlayerAccelerationController* boost = boostOf(world)) boost->setDisabled(false);
    // The ship has just jumped, so the camera is stepped many times within this one frame rather
    // than being seen to catch up. A saved camera of another type, or none, fails the cast and is
    // left alone.
    if (auto* follow = dynamic_cast<PlayerShipCamera*>(m_savedCamera.get())) {
        for (int i = 0; i < kCameraSettleSteps; ++i) follow->updatePositionAndOrientation();
    }
    // From here on isDone answers true, and update and finishNow return at their first check.
    m_phase = DONE;
}

} // namespace zorva
