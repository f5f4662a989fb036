#pragma once

#include <memory>
#include <string>
#include <utility>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "game/ai/AIAgent.h"
#include "game/ai/tree/Blackboard.h"
#include "game/gameplay/AIAgentState.h"
#include "game/app/DataComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "tests/game/gameplay/CombatFixture.h"
#include "tests/support/GameplayHarness.h"

// What the AI tests share: the combat tests' guns plus one that never needs
// to reload, and the sample enemy fighter placed as a level places its
// enemies.
namespace zorva::ai_fixture {

inline constexpr const char* kFighterFile = "data/entities/enemy_fighter.entity";
// "test_gun" without a pause between shots: every call fires.
inline constexpr const char* kEndlessGun = "test_endless_gun";

inline test::GameplayHarness::Options options(float frameSeconds = 1.0f / 30.0f, std::uint32_t seed = 1) {
    test::GameplayHarness::Options options = combat_fixture::options();
    options.script += "g_weaponData.test_endless_gun <- TestGun({ shotInterval = 0.0 });\n";
    options.resources.push_back(kFighterFile);
    options.frameSeconds = frameSeconds;
    options.seed = seed;
    return options;
}

// The fighter at the position, turned by the Euler angles (degrees), with
// its top speed from its "max_speed" data value.
inline grelt::Entity spawnFighter(test::GameplayHarness& harness, const glm::vec3& position,
                                  const glm::vec3& rotationDegrees = glm::vec3(0.0f)) {
    const grelt::Entity fighter = harness.spawnFile(kFighterFile, position, rotationDegrees);
    const float maxSpeed = harness.processor<DataComponentProcessor>().getFloat(fighter, "max_speed", 0.0f);
    harness.processor<ShipMovementComponentProcessor>().setMaxSpeed(fighter, maxSpeed);
    return fighter;
}

// A leaf's surroundings without a behaviour: a state the test fills by hand
// (no driver refreshes it), the agent over it and a blackboard, on a world
// or on none (then the agent's actions do nothing).
struct LeafRig {
    explicit LeafRig(grelt::World* world = nullptr) : agent(world) {
        agent.setState(&state);
        agent.setFrameTime(1.0f / 30.0f);
        board.setAgent(&agent);
    }
    LeafRig(const LeafRig&) = delete;
    LeafRig& operator=(const LeafRig&) = delete;

    template <class Leaf, class... Args>
    std::shared_ptr<Leaf> make(Args&&... args) {
        auto leaf = std::make_shared<Leaf>(std::forward<Args>(args)...);
        leaf->setBlackboard(&board);
        return leaf;
    }

    AIAgentState state;
    AIAgent agent;
    BrainTree::Blackboard board;
};

} // namespace zorva::ai_fixture
