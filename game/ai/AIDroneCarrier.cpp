/*
 * Runs a carrier that passes through shield stages as its health falls. When update finds health
 * at or under the next threshold, it switches god mode on, stops the carrier and creates a Shield,
 * whose constructor spawns the shield entity and its drones. While a shield is up, update drops
 * dead drones from its list; once that is empty, endStage removes the shield, restores thrust and
 * vulnerability and, after the last stage, lets the carrier die at zero health. m_nextThreshold
 * carries the progress between the two.
 */
#include "game/ai/AIDataKeys.h"
#include "game/ai/AIDroneCarrier.h"

#include <algorithm>
#include <functional>
#include <string>

#include <glm/geometric.hpp>
#include <json/value.h>

#include "engine/controller/EngineController.h"
#include "engine/core/Random.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/ai/DroneDefender.h"
#include "game/ai/DroneLaunch.h"
#include "game/ai/ShieldBeam.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/EntityControllerComponentProcessor.h"
#include "game/app/GameServices.h"
#include "game/app/Geometry.h"
#include "game/app/LenientJson.h"
#include "game/gameplay/AIAgentState.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/LoaderReports.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"

namespace zorva {

namespace {

constexpr grelt::Id kDroneDefender{"DroneDefender"};

HealthComponentProcessor* healthOf(grelt::World* world) {
    return world != nullptr ? world->findProcessor<HealthComponentProcessor>() : nullptr;
}

} // namespace

AIDroneCarrier::ShieldData::ShieldData(const Json::Value& data, const grelt::World* world) {
    // With no object the defaults stay and enableShieldAtHp stays empty, which init and update
    // both take as a carrier without stages.
    if (!data.isObject()) {
        return;
    }
    scale = lenient::readNumbers<3>(data, "scale", scale);
    const Json::Value& drone = data["drone_id"];
    droneId = checkedEntityFile(world, drone.isString() ? drone.asString() : std::string(), "ai", "\"drone_id\"");
    shieldMesh = lenient::readId(data, "shield_mesh");
    droneImpulse = lenient::readRange(data, "drone_impulse");
    droneTorque = lenient::readRange(data, "drone_torque");
    droneWait = lenient::readRange(data, "drone_wait");
    dronesToSpawn = lenient::readInt(data, "drones_to_spawn", 0);
    // A missing key reads as null and gives no stages; entries that are not numbers are passed
    // over without a report.
    for (const Json::Value& hp : data["enable_shield_at_hp"]) {
        if (hp.isNumeric()) {
            enableShieldAtHp.push_back(hp.asFloat());
        }
    }
    // A lower threshold first would be met while the carrier sits at the
    // higher one's health; the stages go highest first.
    if (!std::is_sorted(enableShieldAtHp.begin(), enableShieldAtHp.end(), std::greater<>())) {
        reportLoaderProblem("ai", "\"enable_shield_at_hp\" is not in descending order; the stages go highest first");
        std::sort(enableShieldAtHp.begin(), enableShieldAtHp.end(), std::greater<>());
    }
}

AIDroneCarrier::Shield::Shield(grelt::World& world, const ShieldData& data, grelt::Entity carrier)
    : m_world(world), m_carrier(carrier), m_data(data) {
    // The shield comes first, as spawnDrones starts the drones at its position and hands it to
    // them as their target.
    m_shieldEntity = spawnShield(world, carrier, data.shieldMesh, data.scale);
    spawnDrones(data.dronesToSpawn);
}

// The stage ends inside the AI's update: its shield and drones are gone at
// once and removed at the world's safe point.
AIDroneCarrier::Shield::~Shield() {
    m_world.destroyWhenSafe(m_shieldEntity, true);
    for (const grelt::Entity drone : m_drones) {
        m_world.destroyWhenSafe(drone, true);
    }
}

void AIDroneCarrier::Shield::removeDeadDrones() {
    std::erase_if(m_drones, [this](grelt::Entity drone) { return !m_world.alive(drone); });
}

// The drone limit is asked before every spawn, so fewer than count may appear, and a failed spawn
// uses up its turn: 5 asked with one failure gives 4. With no drones at all the list is empty, and
// update ends the stage in the same tick it began.
void AIDroneCarrier::Shield::spawnDrones(std::int32_t count) {
    if (m_data.droneId.empty()) {
        return;
    }
    auto& sceneGraph = m_world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    const auto* controllers = m_world.findProcessor<EntityControllerComponentProcessor>();
    const glm::vec3 origin = sceneGraph.getWorldPosition(m_shieldEntity);
    m_used.clear();
    for (std::int32_t i = 0; i < count && mayAddDrone(m_world); ++i) {
        const grelt::Entity drone = m_world.spawnFromFile(m_data.droneId);
        if (!m_world.alive(drone)) {
            continue;
        }
        sceneGraph.setPosition(drone, origin);
        const float magnitude = grelt::utils::randFloatRange(m_data.droneImpulse.x, m_data.droneImpulse.y);
        const glm::vec3 direction = pickDirection();
        const float spin = grelt::utils::randFloatRange(m_data.droneTorque.x, m_data.droneTorque.y);
        const glm::vec3 axis = utils::randomUnitVector();
        kickBody(m_world, drone, magnitude * direction, spin * axis);
        // A drone without this controller still flies off with its kick and counts towards the
        // stage.
        if (DroneDefender* defender =
                controllers != nullptr ? controllers->getDroneDefender(drone, kDroneDefender) : nullptr) {
            defender->setWaitTime(grelt::utils::randFloatRange(m_data.droneWait.x, m_data.droneWait.y));
            defender->setTarget(m_shieldEntity);
        }
        m_drones.push_back(drone);
    }
}

// Draws random directions until one has a dot product of at most kMaxDirectionDot with each used
// before. After kDirectionDraws tries the last draw is taken even if it is too close, so a crowded
// batch cannot hang the loop. The first drone takes its first draw, as m_used is empty.
glm::vec3 AIDroneCarrier::Shield::pickDirection() {
    glm::vec3 candidate(0.0f, 0.0f, -1.0f);
    for (int draw = 0; draw < kDirectionDraws; ++draw) {
        candidate = utils::randomUnitVector();
        const bool apart = std::all_of(m_used.begin(), m_used.end(), [&candidate](const glm::vec3& used) {
            return glm::dot(used, candidate) <= kMaxDirectionDot;
        });
        if (apart) {
            break;
        }
    }
    m_used.push_back(candidate);
    return candidate;
}

AIDroneCarrier::AIDroneCarrier() = default;

AIDroneCarrier::~AIDroneCarrier() = default;

// The shield stages write m_currentThrust as well, and the last writer wins: a stage sets it to 0
// and its end sets it back to the default.
void AIDroneCarrier::onEvent(grelt::Id event) {
    if (event == ai_keys::AI_USE_0_THRUST) {
        m_currentThrust = 0.0f;
    } else if (event == ai_keys::AI_USE_DEFAULT_THRUST) {
        m_currentThrust = m_defaultThrust;
    }
}

void AIDroneCarrier::init(AIAgentState* state, const Json::Value& data) {
    m_state = state;
    m_world = state != nullptr ? state->world : nullptr;
    m_shieldData = ShieldData(data.isObject() ? data["shield_data"] : Json::Value(), m_world);
    if (!data.isObject() || !data["shield_data"].isObject()) {
        reportLoaderProblem("ai", "no \"shield_data\": the carrier raises no shield and dies as any ship");
    }
    if (m_world == nullptr || m_state == nullptr) {
        return;
    }
    m_movement = m_world->findProcessor<ShipMovementComponentProcessor>();
    auto* values = m_world->findProcessor<DataComponentProcessor>();
    m_defaultThrust = values != nullptr ? values->getFloat(m_state->self, ai_keys::default_thrust, 0.0f) : 0.0f;
    m_currentThrust = m_defaultThrust;
    // Only a carrier with stages ahead outlives zero health; one without
    // would otherwise never die.
    HealthComponentProcessor* health = healthOf(m_world);
    if (health != nullptr && health->has(m_state->self) && !m_shieldData.enableShieldAtHp.empty()) {
        health->setDestroyWhenNoHealth(m_state->self, false);
    }
}

void AIDroneCarrier::update(float) {
    if (m_world == nullptr || m_state == nullptr || !m_world->alive(m_state->self)) {
        return;
    }
    const grelt::Entity carrier = m_state->self;
    if (m_movement != nullptr && m_movement->has(carrier)) {
        m_movement->setThrust(carrier, m_currentThrust);
    }
    const auto stages = static_cast<std::int32_t>(m_shieldData.enableShieldAtHp.size());
    // One stage runs at a time, and health is put back to its threshold. With 0.6 and 0.3, a hit
    // from 0.7 down to 0.1 raises the first shield and restores 0.6, so the 0.3 stage is still to
    // come.
    if (!m_shield && m_nextThreshold < stages &&
        m_state->health <= m_shieldData.enableShieldAtHp[static_cast<std::size_t>(m_nextThreshold)]) {
        const float threshold = m_shieldData.enableShieldAtHp[static_cast<std::size_t>(m_nextThreshold)];
        if (HealthComponentProcessor* health = healthOf(m_world); health != nullptr && health->has(carrier)) {
            health->setGodMode(carrier, true);
            health->setHealthPercent(carrier, threshold);
        }
        m_shield = std::make_unique<Shield>(*m_world, m_shieldData, carrier);
        m_currentThrust = 0.0f;
        // The zero thrust reaches setThrust only in the next update, so the movement is also told
        // to stop in this one.
        if (m_movement != nullptr && m_movement->has(carrier)) {
            m_movement->stop(carrier);
        }
        // Counted before the stage ends, so endStage sees how many were raised: of two stages the
        // first ends at 1 and the second at 2, which gives back death at zero health.
        ++m_nextThreshold;
        publish(std::string(events::string_event::DRONE_CARRIER_ENABLE_SHIELD));
        // The mission may have done away with the carrier while it listened.
        if (!m_world->alive(carrier)) {
            return;
        }
    }
    if (m_shield) {
        m_shield->removeDeadDrones();
        if (m_shield->getDrones().empty()) {
            endStage();
        }
    }
}

// Resetting m_shield runs the Shield destructor, which hands the shield and any drones left to
// destroyWhenSafe. The event goes last, when thrust and health are settled, because the mission
// may act on the carrier in answer; neither this method nor update does anything after it.
void AIDroneCarrier::endStage() {
    const grelt::Entity carrier = m_state->self;
    m_shield.reset();
    m_currentThrust = m_defaultThrust;
    if (HealthComponentProcessor* health = healthOf(m_world); health != nullptr && health->has(carrier)) {
        health->setGodMode(carrier, false);
        if (m_nextThreshold >= static_cast<std::int32_t>(m_shieldData.enableShieldAtHp.size())) {
            health->setDestroyWhenNoHealth(carrier, true);
        }
    }
    publish(std::string(events::string_event::DRONE_CARRIER_DISABLE_SHIELD));
}

} // namespace zorva
