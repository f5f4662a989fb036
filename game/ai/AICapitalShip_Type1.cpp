/*
 * Keeps a ship on its default thrust while its mounted turrets do the fighting, and ties the
 * ship's own health to them. init caches the world, the movement processor and the data values,
 * and sets the turrets up; from then on turretStep does the work of a tick, here and for derived
 * behaviours. Losses are taken and health is settled before events are published, since listeners
 * may change the world.
 */
#include "game/ai/AIDataKeys.h"
#include "game/ai/AICapitalShip_Type1.h"

#include <string>
#include <vector>

#include <json/value.h>

#include "engine/controller/EngineController.h"
#include "engine/world/World.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/gameplay/AIAgentState.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/LoaderReports.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"

namespace zorva {

AICapitalShip_Type1::AICapitalShip_Type1() = default;

AICapitalShip_Type1::~AICapitalShip_Type1() = default;

void AICapitalShip_Type1::init(AIAgentState* state, const Json::Value& data) {
    m_state = state;
    m_world = state != nullptr ? state->world : nullptr;
    // Leaving here with a null state or world makes shipAlive false, so a later turretStep returns
    // 0 at once.
    if (m_state == nullptr || m_world == nullptr) {
        return;
    }
    const grelt::Entity ship = m_state->self;
    m_movement = m_world->findProcessor<ShipMovementComponentProcessor>();
    if (auto* values = m_world->findProcessor<DataComponentProcessor>()) {
        m_defaultThrust = values->getFloat(ship, ai_keys::default_thrust, 0.0f);
        m_mainHealth = values->getFloat(ship, "main_health", 1.0f);
    }
    m_turrets.find(*m_world, ship);
    m_turrets.configure();
    // A missing key reads as null and passes quietly as no tags; a present value of the wrong type
    // is reported.
    const Json::Value& tags = data.isObject() ? data["turret_tags"] : Json::Value::nullSingleton();
    if (!tags.isNull() && !tags.isArray()) {
        reportLoaderProblem("ai", "\"turret_tags\" is not an array of texts; the turrets get no tags");
    } else if (tags.isArray()) {
        for (const Json::Value& tag : tags) {
            if (tag.isString()) {
                m_turrets.addTag(grelt::Id(tag.asString()));
            } else {
                reportLoaderProblem("ai", "an element of \"turret_tags\" is not a text; it is left out");
            }
        }
    }
    // A ship with nothing to lose would otherwise never be destroyable.
    if (m_turrets.empty()) {
        giveHealth();
    }
}

void AICapitalShip_Type1::update(float) { turretStep(); }

void AICapitalShip_Type1::setActive(bool active) {
    if (!active) {
        m_turrets.setTarget(grelt::Entity());
    }
}

bool AICapitalShip_Type1::shipAlive() const {
    return m_state != nullptr && m_world != nullptr && m_world->alive(m_state->self);
}

// The caller must have checked m_state and m_world. The has test leaves an existing health
// component alone, so a ship that already has one is not refilled.
void AICapitalShip_Type1::giveHealth() const {
    auto* health = m_world->findProcessor<HealthComponentProcessor>();
    const grelt::Entity ship = m_state->self;
    if (health != nullptr && m_world->alive(ship) && !health->has(ship)) {
        health->add(ship, m_mainHealth);
    }
}

std::size_t AICapitalShip_Type1::turretStep() {
    if (!shipAlive()) {
        return 0;
    }
    const grelt::Entity ship = m_state->self;
    if (m_movement != nullptr && m_movement->has(ship)) {
        m_movement->setThrust(ship, m_defaultThrust);
    }
    m_turrets.setTarget(m_state->target);
    const std::vector<grelt::Entity> lost = m_turrets.takeLost();
    if (lost.empty()) {
        return 0;
    }
    // Everything of this tick is settled before anyone hears of it: the
    // listeners may destroy the ship, its turrets or switch the agent off.
    if (m_turrets.empty()) {
        giveHealth();
    }
    // From here on the locals world, ship and lost are used instead of members, whatever a
    // listener does to this behaviour. The events for all lost turrets go out before the first of
    // them is given to destroyWhenSafe.
    grelt::World& world = *m_world;
    for (const grelt::Entity turret : lost) {
        publish(events::Boss_2_TurretDestroyed{turret, ship});
    }
    for (const grelt::Entity turret : lost) {
        world.destroyWhenSafe(turret, true);
    }
    return lost.size();
}

} // namespace zorva
