/*
 * Flies a ship at a stored thrust and passes the agent's target on to its turrets. init reads the
 * default thrust and finds the turrets; events then change only the stored value, which update
 * sends to the movement processor every tick, so a switch takes effect with the next update.
 */
#include "game/ai/AIDataKeys.h"
#include "game/ai/AICargoShip.h"

#include "engine/controller/EngineController.h"
#include "engine/world/World.h"
#include "game/app/DataComponentProcessor.h"
#include "game/gameplay/AIAgentState.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"

namespace zorva {

namespace {
} // namespace

AICargoShip::AICargoShip() = default;

AICargoShip::~AICargoShip() = default;

void AICargoShip::onEvent(grelt::Id event) {
    if (event == ai_keys::AI_USE_0_THRUST) {
        m_currentThrust = 0.0f;
    } else if (event == ai_keys::AI_USE_DEFAULT_THRUST) {
        m_currentThrust = m_defaultThrust;
    }
}

void AICargoShip::init(AIAgentState* state, const Json::Value&) {
    m_state = state;
    grelt::World* world = grelt::svc().world();
    // Without a state, update does nothing; without a world, m_movement stays null and the thrust
    // is not sent.
    if (m_state == nullptr || world == nullptr) {
        return;
    }
    m_movement = world->findProcessor<ShipMovementComponentProcessor>();
    if (auto* values = world->findProcessor<DataComponentProcessor>()) {
        m_defaultThrust = values->getFloat(m_state->self, ai_keys::default_thrust, 0.0f);
    }
    m_currentThrust = m_defaultThrust;
    m_turrets.find(*world, m_state->self);
}

void AICargoShip::update(float) {
    if (m_state == nullptr) {
        return;
    }
    if (m_movement != nullptr && m_movement->has(m_state->self)) {
        m_movement->setThrust(m_state->self, m_currentThrust);
    }
    m_turrets.setTarget(m_state->target);
}

void AICargoShip::setActive(bool active) {
    if (!active) {
        m_turrets.setTarget(grelt::Entity());
    }
}

} // namespace zorva
