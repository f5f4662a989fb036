#include "game/mission/GameMode.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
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

float GameMode::fullTurnRate(float sensitivity) {
    return (1.54f * (sensitivity + 1.0f) - 0.65f) / 0.35000002f;
}

GameMode::Bank GameMode::bankOf(const glm::quat& orientation) {
    const glm::vec3 forward = orientation * glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 up = orientation * glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 worldUp(0.0f, 1.0f, 0.0f);
    glm::vec3 level = worldUp - glm::dot(worldUp, forward) * forward;
    const float across = glm::length(level);
    Bank bank;
    if (across > 1e-4f) {
        level /= across;
        bank.angle = std::atan2(glm::dot(glm::cross(level, up), -forward), glm::dot(level, up));
    }
    const auto smooth = [](float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return t * t * (3.0f - 2.0f * t);
    };
    // Near a vertical nose, and for a ship rolled far over (a loop over the
    // top leaves it upside down), no bank is level: the ship is left as it
    // is rather than rolled round.
    bank.weight = smooth((across - 0.2f) / 0.3f) * smooth((kLevelLimit + 0.4f - std::fabs(bank.angle)) / 0.4f);
    return bank;
}

float GameMode::bankTorque(float turn, const glm::quat& orientation, float rollRate) {
    // How fast the bank follows the turn, at most how fast the ship rolls,
    // and how hard the roll torque holds the ship to that rate (well above
    // what the ship's own damping takes away).
    constexpr float kBankResponse = 4.0f;  // per second
    constexpr float kMaxRollRate = 2.5f;   // radians a second
    constexpr float kRollGrip = 8.0f;      // torque per radian a second
    const Bank bank = bankOf(orientation);
    // Right wing down into a right turn: a negative roll about the back axis.
    const float wanted = -kMaxBank * std::clamp(turn, -1.0f, 1.0f);
    const float rate = std::clamp(kBankResponse * (wanted - bank.angle) * bank.weight, -kMaxRollRate, kMaxRollRate);
    return kRollGrip * (rate - rollRate);
}

void GameMode::applyControls(float steerX, float steerY, bool throttleChanged, std::int32_t throttle, bool boost,
                             PlayerShipControlsState::Steering steering) {
    if (m_movement == nullptr || !m_movement->has(m_player)) {
        return;
    }
    const GameState* state = services().gameState;
    const float sensitivity = state != nullptr ? state->getSensitivity() : 0.5f;
    const bool invert = state != nullptr && state->getInvertVertical();
    const float k = (sensitivity + 1.0f) * 0.88f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    if (steering == PlayerShipControlsState::Steering::POINTER) {
        // The turn itself, a fraction of the full rate, never past it.
        const float length = std::sqrt(steerX * steerX + steerY * steerY);
        const float cap = length > 1.0f ? 1.0f / length : 1.0f;
        yaw = fullTurnRate(sensitivity) * steerX * cap;
        pitch = fullTurnRate(sensitivity) * steerY * cap;
        const glm::quat orientation = m_movement->getOrientation(m_player);
        // The turn is the level ship's: a right turn swings the nose along
        // the horizon whatever the bank it makes, rather than down with the
        // banked wing. The turn rates the torques would give the unbanked
        // ship are turned back by the bank (within the banks the turns
        // make), and the torques found again for the banked ship's axes.
        const Bank bank = bankOf(orientation);
        const float unbank = -std::clamp(bank.angle, -kMaxBank, kMaxBank) * bank.weight;
        const glm::vec3 inertia = m_movement->getLocalInertia(m_player);
        const float rx = (invert ? -pitch : pitch) * k / inertia.x;
        const float ry = -yaw * k / inertia.y;
        const float c = std::cos(unbank);
        const float s = std::sin(unbank);
        m_movement->applyLocalTorque(m_player,
                                     glm::vec3((c * rx - s * ry) * inertia.x, (s * rx + c * ry) * inertia.y, 0.0f));
        const float roll = bankTorque(steerX * cap, orientation, m_movement->getLocalAngularVelocity(m_player).z);
        m_movement->applyLocalTorque(m_player, glm::vec3(0.0f, 0.0f, roll));
    } else {
        const float x = shapeSteering(steerX) * 1.54f * (sensitivity + 1.0f);
        const float y = shapeSteering(steerY) * 1.54f * (sensitivity + 1.0f);
        const float m = std::sqrt(x * x + y * y);
        if (m >= 0.65f) {
            // Not clamped: a deflection past full turns faster still.
            const float r = (m - 0.65f) / 0.35000002f;
            yaw = r * x / m;
            pitch = r * y / m;
        }
        m_movement->applyLocalTorque(m_player, glm::vec3(invert ? -pitch * k : pitch * k, -yaw * k, 0.0f));
        // The ship rolls into its turns.
        m_movement->applyLocalTorque(m_player, glm::vec3(0.0f, 0.0f, 0.375f * (-yaw * k)));
    }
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
