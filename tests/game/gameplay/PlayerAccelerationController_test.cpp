#include "game/gameplay/PlayerAccelerationController.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/app/DataComponentProcessor.h"
#include "game/app/Events.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

using State = PlayerAccelerationController::State;

// A step every binary fraction can add up exactly: 3 s are 24 steps.
constexpr float kBoostStep = 0.125f;

// The player's ship needs only movement (for the thrust) and data (for the
// AI's flag) here.
class BoostTest : public ::testing::Test {
protected:
    BoostTest()
        : player(harness.spawn(R"({"components": [{"type": "movement", "data": {}}, {"type": "data", "data": {}}]})")),
          movement(harness.processor<ShipMovementComponentProcessor>()),
          boosts(harness.record<events::AccelerationEnabled>()),
          controller(harness.world(), player, 3.0f, 4.0f, 50.0f, 10.0f) {}

    bool targetAccelerating() {
        return harness.processor<DataComponentProcessor>().getBool(player, grelt::Id("target_accelerating"), false);
    }

    test::GameplayHarness harness;
    grelt::Entity player;
    ShipMovementComponentProcessor& movement;
    std::vector<events::AccelerationEnabled>& boosts;
    PlayerAccelerationController controller;
};

// Holding the control from full: 3 s of boost, one end event, 1 s of delay,
// then the whole amount back over the 4 s restore time.
TEST_F(BoostTest, HeldFromFullBoostsThreeSecondsThenWaitsAndRefills) {
    struct Sample {
        State state;
        float amount;
        float thrust;
    };
    std::vector<Sample> timeline;
    for (int i = 1; i <= 70; ++i) {
        if (i <= 24) {
            controller.startAcceleration();
        }
        controller.update(kBoostStep);
        timeline.push_back({controller.getState(), controller.getAmount(), movement.getThrust(player)});
    }
    const auto at = [&](int update) { return timeline[static_cast<std::size_t>(update - 1)]; };

    ASSERT_EQ(boosts.size(), 2u) << "one start, exactly one end";
    EXPECT_TRUE(boosts[0].enabled);
    EXPECT_EQ(boosts[0].amount, 3.0f);
    EXPECT_FALSE(boosts[1].enabled);
    EXPECT_EQ(boosts[1].amount, 0.0f);

    EXPECT_EQ(at(1).state, State::BOOSTING);
    EXPECT_EQ(at(1).thrust, 50.0f);
    EXPECT_EQ(at(23).state, State::BOOSTING);
    EXPECT_EQ(at(23).thrust, 50.0f);
    // The 24th step of 0.125 s uses the tank up.
    EXPECT_EQ(at(24).state, State::DELAY);
    EXPECT_EQ(at(24).amount, 0.0f);
    EXPECT_EQ(at(24).thrust, 10.0f);
    // 1.0 s of delay: eight steps.
    EXPECT_EQ(at(31).state, State::DELAY);
    EXPECT_EQ(at(32).state, State::RESTORING);
    EXPECT_EQ(at(32).amount, 0.0f);
    // 4 s of refilling: 32 steps of 3/32 each.
    EXPECT_EQ(at(48).amount, 1.5f);
    EXPECT_EQ(at(63).state, State::RESTORING);
    EXPECT_EQ(at(64).state, State::FULL);
    EXPECT_EQ(at(64).amount, 3.0f);
    EXPECT_EQ(at(70).amount, 3.0f);
    EXPECT_FALSE(targetAccelerating());
}

TEST_F(BoostTest, ReleasedEarlyWaitsHalfASecondAndRefillsFromWhatIsLeft) {
    controller.startAcceleration();
    EXPECT_TRUE(targetAccelerating());
    for (int i = 0; i < 8; ++i) {
        controller.update(kBoostStep);
    }
    controller.stopAcceleration();
    EXPECT_EQ(controller.getState(), State::DELAY);
    EXPECT_FALSE(targetAccelerating());
    EXPECT_EQ(movement.getThrust(player), 10.0f);
    ASSERT_EQ(boosts.size(), 2u);
    for (int i = 0; i < 3; ++i) {
        controller.update(kBoostStep);
    }
    EXPECT_EQ(controller.getState(), State::DELAY);
    controller.update(kBoostStep);
    EXPECT_EQ(controller.getState(), State::RESTORING);
    EXPECT_EQ(controller.getAmount(), 2.0f);
    EXPECT_FLOAT_EQ(controller.getAmountFraction(), 2.0f / 3.0f);
}

struct StartCase {
    const char* name;
    // Boost time used before the release, then the time waited after it.
    int boostSteps;
    int waitSteps;
    State before;
    bool starts;
};

TEST_F(BoostTest, WhenAStartIsAccepted) {
    const StartCase cases[] = {
        {"full", 0, 0, State::FULL, true},
        {"in the delay", 8, 1, State::DELAY, false},
        {"released early, refilling", 8, 5, State::RESTORING, true},
        // Used up: 1 s of delay (8 steps), then 3/32 s back per step.
        {"refilling, 0.09 s left", 24, 9, State::RESTORING, false},
        {"refilling, 0.19 s left", 24, 10, State::RESTORING, true},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        controller.reset();
        if (c.boostSteps > 0) {
            controller.startAcceleration();
            for (int i = 0; i < c.boostSteps; ++i) {
                controller.update(kBoostStep);
            }
            controller.stopAcceleration();
            // The release delay of 0.5 s is four steps.
            for (int i = 0; i < c.waitSteps; ++i) {
                controller.update(kBoostStep);
            }
        }
        ASSERT_EQ(controller.getState(), c.before);
        boosts.clear();
        // The game mode calls it every frame the control is held.
        controller.startAcceleration();
        controller.startAcceleration();
        EXPECT_EQ(controller.getState() == State::BOOSTING, c.starts);
        EXPECT_EQ(boosts.size(), c.starts ? 1u : 0u);
    }
}

TEST_F(BoostTest, TheMultiplierScalesOnlyTheNormalThrust) {
    controller.setThrustMultiplier(0.5f);
    controller.update(kBoostStep);
    EXPECT_EQ(movement.getThrust(player), 5.0f);
    controller.startAcceleration();
    controller.update(kBoostStep);
    EXPECT_EQ(movement.getThrust(player), 50.0f);
    controller.stopAcceleration();
    EXPECT_EQ(movement.getThrust(player), 10.0f) << "ending a boost sets the plain normal thrust";
    controller.update(kBoostStep);
    EXPECT_EQ(movement.getThrust(player), 5.0f);
}

TEST_F(BoostTest, DisabledItStandsStillButStillResets) {
    controller.startAcceleration();
    controller.update(kBoostStep);
    controller.stopShip();
    controller.setDisabled(true);
    for (int i = 0; i < 40; ++i) {
        controller.update(kBoostStep);
    }
    EXPECT_EQ(movement.getThrust(player), 0.0f);
    EXPECT_EQ(controller.getState(), State::BOOSTING);
    EXPECT_EQ(controller.getAmount(), 2.875f);
    controller.reset();
    EXPECT_EQ(controller.getState(), State::FULL);
    EXPECT_EQ(controller.getAmount(), 3.0f);
    EXPECT_FALSE(boosts.back().enabled);
}

} // namespace
} // namespace zorva
