/*
 * Runs the player's boost as a tank measured in seconds. A boost drains it, a delay follows its
 * end, and then the tank refills until it is full. startAcceleration() and stopAcceleration()
 * change the state, while update() moves the amount and writes the thrust each frame. Start and
 * end are published as AccelerationEnabled, which the missile launchers use to break locks on the
 * player.
 */
#include "game/gameplay/PlayerAccelerationController.h"

#include "engine/core/Id.h"
#include "engine/world/World.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/EventBus.h"
#include "game/app/GameServices.h"
#include "game/app/Events.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"

namespace zorva {

namespace {

constexpr grelt::Id kTargetAccelerating{"target_accelerating"};

void publishAcceleration(bool enabled, float amount) {
    publish(events::AccelerationEnabled{enabled, amount});
}

} // namespace

PlayerAccelerationController::PlayerAccelerationController(grelt::World& world, grelt::Entity playerEntity,
                                                           float maxAmount, float restoreTime,
                                                           float accelerationThrust, float defaultThrust)
    : m_world(world),
      m_accelerationThrust(accelerationThrust),
      m_defaultThrust(defaultThrust),
      m_amount(maxAmount),
      m_maxAmount(maxAmount),
      m_restoreTime(restoreTime),
      m_playerEntity(playerEntity),
      m_movement(world.findProcessor<ShipMovementComponentProcessor>()) {}

// Refused while boosting or in the delay; a partly refilled tank must hold more than
// kMinRestartAmount. The thrust itself rises with the next update().
void PlayerAccelerationController::startAcceleration() {
    const bool canStart =
        m_state == State::FULL || (m_state == State::RESTORING && m_amount > kMinRestartAmount);
    if (!canStart) {
        return;
    }
    m_state = State::BOOSTING;
    publishAcceleration(true, m_amount);
    setTargetAccelerating(true);
}

// What is left in the tank is kept, and the refill continues from there after the delay.
void PlayerAccelerationController::stopAcceleration() {
    if (m_state != State::BOOSTING) {
        return;
    }
    m_delayLeft = kReleaseDelay;
    m_state = State::DELAY;
    endBoost();
}

void PlayerAccelerationController::reset() {
    m_state = State::FULL;
    m_amount = m_maxAmount;
    endBoost();
}

// While disabled everything stands still: tank, delay and thrust.
void PlayerAccelerationController::update(float dt) {
    if (m_disabled) {
        return;
    }
    switch (m_state) {
        case State::BOOSTING:
            m_amount -= dt;
            if (m_amount > 0.0f) {
                setThrust(m_accelerationThrust);
                // Returns early so that the normal thrust at the end does not overwrite the
                // boost's.
                return;
            }
            // Used up: the boost ends as a reset does, but the tank is
            // empty and waits the longer delay.
            reset();
            // Has to come after reset(), which fills the tank and sets the state to FULL.
            m_amount = 0.0f;
            m_delayLeft = kEmptyDelay;
            m_state = State::DELAY;
            break;
        case State::DELAY:
            m_delayLeft -= dt;
            if (m_delayLeft <= 0.0f) {
                m_state = State::RESTORING;
            }
            break;
        // The refill is spread evenly: a tank of 6 with a restore time of 3 gains 1 in a step of
        // 0.5 and is full after 3 seconds, whatever the frame rate.
        case State::RESTORING:
            // A restore time of 0 or less refills at once rather than
            // dividing by it.
            m_amount = m_restoreTime > 0.0f ? m_amount + (m_maxAmount / m_restoreTime) * dt : m_maxAmount;
            if (m_amount >= m_maxAmount) {
                m_amount = m_maxAmount;
                m_state = State::FULL;
            }
            break;
        case State::FULL:
            break;
    }
    // The multiplier counts only here; endBoost() sets the plain default, which holds until this
    // line next runs.
    setThrust(m_defaultThrust * m_thrustMultiplier);
}

float PlayerAccelerationController::getAmountFraction() const {
    return m_maxAmount > 0.0f ? m_amount / m_maxAmount : 0.0f;
}

void PlayerAccelerationController::stopShip() {
    if (m_movement != nullptr) {
        m_movement->stop(m_playerEntity);
    }
}

// Shared by a released boost and a reset, so a reset publishes the end even when no boost was
// running.
void PlayerAccelerationController::endBoost() {
    setThrust(m_defaultThrust);
    publishAcceleration(false, 0.0f);
    setTargetAccelerating(false);
}

void PlayerAccelerationController::setThrust(float thrust) {
    if (m_movement != nullptr) {
        m_movement->setThrust(m_playerEntity, thrust);
    }
}

void PlayerAccelerationController::setTargetAccelerating(bool accelerating) {
    if (auto* data = m_world.findProcessor<DataComponentProcessor>()) {
        data->setBool(m_playerEntity, kTargetAccelerating, accelerating);
    }
}

} // namespace zorva
