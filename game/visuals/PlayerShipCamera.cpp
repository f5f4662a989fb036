#include "game/visuals/PlayerShipCamera.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/controller/EngineController.h"
#include "engine/core/TimeManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GameServices.h"
#include "game/app/Geometry.h"
#include "game/database/GameDatabase.h"
#include "game/database/PlayerShipDescription.h"
#include "game/state/GameState.h"

namespace zorva {

namespace {

constexpr float kFovDegrees = 60.0f;
constexpr float kNear = 0.1f;
constexpr float kFar = 5000.0f;

glm::vec3 currentShipOffset() {
    const GameState* state = services().gameState;
    const GameDatabase* database = services().database;
    const PlayerShipDescription* ship =
        state != nullptr && database != nullptr ? database->getPlayerShip(state->getPlayerShip()) : nullptr;
    return ship != nullptr ? glm::vec3(ship->m_camPositionOffset) : glm::vec3(0.0f, 2.5f, 9.0f);
}

} // namespace

PlayerShipCamera::PlayerShipCamera(grelt::Entity player) : PlayerShipCamera(player, currentShipOffset()) {}

PlayerShipCamera::PlayerShipCamera(grelt::Entity player, const glm::vec3& offset)
    : grelt::Camera(glm::vec3(0.0f), kFovDegrees, kNear, kFar),
      m_world(grelt::svc().isInitialized() ? grelt::svc().world() : nullptr),
      m_player(player),
      m_offset(offset) {
    if (m_world != nullptr) m_world->timeManager().registerTimeListener(this);
}

PlayerShipCamera::~PlayerShipCamera() {
    if (m_world != nullptr && grelt::svc().isInitialized() && grelt::svc().world() == m_world) {
        m_world->timeManager().unregisterTimeListener(this);
    }
}

void PlayerShipCamera::onUpdate() {
    if (m_enabled) follow(grelt::svc().timer().getFrameDelta(grelt::Timer::Channel::Game));
}

void PlayerShipCamera::updatePositionAndOrientation() {
    follow(grelt::svc().timer().getFrameDelta(grelt::Timer::Channel::Game));
}

void PlayerShipCamera::follow(float dt) {
    if (m_world == nullptr || !m_world->alive(m_player)) return;
    const auto& graph = m_world->sceneGraph<grelt::SceneGraphComponentProcessor>();
    const glm::vec3 ship = graph.getWorldPosition(m_player);
    const glm::quat turn = graph.getWorldOrientation(m_player);
    setPosition(ship + turn * m_offset);
    if (m_flyby) {
        const glm::quat wanted = utils::createLookAt(getPosition(), ship, getUp());
        setOrientation(glm::slerp(getOrientation(), wanted, kFlybyTurnRate * dt));
    } else {
        setOrientation(turn);
    }
}

} // namespace zorva
