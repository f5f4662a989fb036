#include "game/mission/GameMode.h"

#include <cmath>

#include <glm/vec3.hpp>

#include "engine/controller/EngineController.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/database/MissionDescription.h"
#include "game/gameplay/GoodsComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/mission/GameMode_Battle.h"
#include "game/mission/GameMode_Mining.h"
#include "game/mission/MissionHost.h"
#include "game/state/GameState.h"

namespace zorva {

GameMode::GameMode(std::shared_ptr<const MissionDescription> mission, MissionHost* host, grelt::Entity player)
    : m_mission(std::move(mission)), m_host(host), m_world(host->getWorld()), m_player(player) {
    m_movement = processor<ShipMovementComponentProcessor>();
    m_playerProcessor = processor<PlayerComponentProcessor>();
}

GameMode::~GameMode() { *m_alive = false; }

std::unique_ptr<GameMode> GameMode::create(std::shared_ptr<const MissionDescription> mission, MissionHost* host,
                                           grelt::Entity player) {
    if (mission != nullptr && mission->m_type == MissionType::BATTLE) {
        return std::make_unique<GameMode_Battle>(std::move(mission), host, player);
    }
    if (mission != nullptr && mission->m_type == MissionType::MINING) {
        return std::make_unique<GameMode_Mining>(std::move(mission), host, player);
    }
    return nullptr;
}

std::function<void()> GameMode::whileAlive(std::function<void()> work) const {
    return [alive = std::weak_ptr<bool>(m_alive), work = std::move(work)] {
        const std::shared_ptr<bool> living = alive.lock();
        if (living != nullptr && *living && work) work();
    };
}

float GameMode::shapeSteering(float value) {
    if (value > 0.98f) return std::sqrt(value);
    if (value < -0.98f) return -std::sqrt(-value);
    return value;
}

void GameMode::applyControls(float steerX, float steerY, bool throttleChanged, std::int32_t throttle, bool boost) {
    if (m_movement == nullptr || !m_movement->has(m_player)) {
        return;
    }
    const GameState* state = services().gameState;
    const float sensitivity = state != nullptr ? state->getSensitivity() : 0.5f;
    const bool invert = state != nullptr && state->getInvertVertical();
    const float x = shapeSteering(steerX) * 1.54f * (sensitivity + 1.0f);
    const float y = shapeSteering(steerY) * 1.54f * (sensitivity + 1.0f);
    const float m = std::sqrt(x * x + y * y);
    float yaw = 0.0f;
    float pitch = 0.0f;
    if (m >= 0.65f) {
        // Not clamped: a deflection past full turns faster still.
        const float r = (m - 0.65f) / 0.35000002f;
        yaw = r * x / m;
        pitch = r * y / m;
    }
    const float k = (sensitivity + 1.0f) * 0.88f;
    m_movement->applyLocalTorque(m_player, glm::vec3(invert ? -pitch * k : pitch * k, -yaw * k, 0.0f));
    // The ship rolls into its turns.
    m_movement->applyLocalTorque(m_player, glm::vec3(0.0f, 0.0f, 0.375f * (-yaw * k)));
    PlayerAccelerationController* boostControl =
        m_playerProcessor != nullptr ? m_playerProcessor->getAccelerationController() : nullptr;
    if (boostControl == nullptr) {
        return;
    }
    if (throttleChanged) {
        boostControl->setThrustMultiplier(static_cast<float>(throttle) / 100.0f);
    }
    if (boost) {
        boostControl->startAcceleration();
    } else {
        boostControl->stopAcceleration();
    }
}

void GameMode::playerDestroy() {
    if (auto* health = processor<HealthComponentProcessor>()) health->remove(m_player);
    if (auto* goods = processor<GoodsComponentProcessor>()) goods->remove(m_player);
    if (m_playerProcessor != nullptr && m_playerProcessor->getAccelerationController() != nullptr) {
        m_playerProcessor->getAccelerationController()->reset();
    }
    if (m_host != nullptr) m_host->enableControls(false);
    if (auto* visuals = processor<VisualComponentProcessor>()) {
        visuals->sendEvent(m_player, VisualsEvent::START_DYING, whileAlive([this] { onDeathAnimationDone(); }));
    }
    publish(events::SimpleEvent{events::simple_event::PLAYER_SHIP_DESTROYED});
}

void GameMode::onDeathAnimationDone() {
    if (auto* visuals = processor<VisualComponentProcessor>()) {
        visuals->sendEvent(m_player, VisualsEvent::EXPLODE, whileAlive([this] { onExplosionDone(); }));
    }
}

void GameMode::onExplosionDone() {
    if (!m_world.alive(m_player)) {
        return;
    }
    m_world.staticMesh<grelt::StaticMeshComponentProcessor>().setVisible(m_player, false);
    if (auto* visuals = processor<VisualComponentProcessor>(); visuals != nullptr && visuals->has(m_player)) {
        visuals->setEnginesEnabled(m_player, false);
    }
    if (m_playerProcessor != nullptr) {
        if (PlayerAccelerationController* boostControl = m_playerProcessor->getAccelerationController()) {
            boostControl->stopShip();
            boostControl->setDisabled(true);
        }
    }
    if (m_movement != nullptr) m_movement->remove(m_player);
    if (m_playerProcessor != nullptr) m_playerProcessor->remove(m_player);
    m_world.physics<grelt::PhysicsComponentProcessor>().remove(m_player);
}

} // namespace zorva
