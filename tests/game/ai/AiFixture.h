#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <json/value.h>

#include "engine/core/Entity.h"
#include "engine/core/JsonUtils.h"
#include "game/ai/AIAgent.h"
#include "game/ai/tree/Blackboard.h"
#include "game/gameplay/AIAgentState.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/EntityControllerComponentProcessor.h"
#include "game/gameplay/ColonialTurret.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/TurretController.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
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

inline constexpr const char* kCapitalShipFile = "data/entities/capital_ship.entity";
inline constexpr const char* kRevadaFile = "data/entities/boss_revada.entity";
inline constexpr const char* kCargoShipFile = "data/entities/cargo_ship.entity";
inline constexpr const char* kCatsEyeFile = "data/entities/boss_catseye.entity";
inline constexpr const char* kTurretDefenderFile = "data/entities/turret_defender.entity";

// The AI options with the turrets' meshes and the sample ships that carry
// them.
inline test::GameplayHarness::Options turretShipOptions() {
    test::GameplayHarness::Options o = options();
    for (const char* path : {"data/meshes/turret_rack.mesh", "data/meshes/turret_gun.mesh", kCapitalShipFile,
                             kRevadaFile, kCargoShipFile, kCatsEyeFile, kTurretDefenderFile}) {
        o.resources.push_back(path);
    }
    return o;
}

// The ship's children that carry a turret controller, in child order.
inline std::vector<grelt::Entity> turretChildren(test::GameplayHarness& harness, grelt::Entity ship) {
    std::vector<grelt::Entity> turrets;
    const auto& controllers = harness.processor<EntityControllerComponentProcessor>();
    for (const grelt::Entity child : harness.world().sceneGraph().getChildren(ship)) {
        if (controllers.getTurretController(child, "TurretController") != nullptr) {
            turrets.push_back(child);
        }
    }
    return turrets;
}

// Null once the turret or its entity is gone.
inline ColonialTurret* turretOn(test::GameplayHarness& harness, grelt::Entity turretEntity) {
    if (!harness.world().alive(turretEntity)) {
        return nullptr;
    }
    const TurretController* controller =
        harness.processor<EntityControllerComponentProcessor>().getTurretController(turretEntity, "TurretController");
    return controller != nullptr ? controller->getTurret() : nullptr;
}

// Takes all of the turret's health, as the player's guns would.
inline void killTurret(test::GameplayHarness& harness, grelt::Entity turretEntity) {
    if (ColonialTurret* turret = turretOn(harness, turretEntity)) {
        harness.processor<HealthComponentProcessor>().applyDamage(turret->getHealthProxy(), grelt::Entity(), 1.0e6f);
    }
}

// The entity file's description with keys of its components' data replaced
// or added: {"ai": {...}, "data": {...}} changes the "ai" and "data"
// components; a key whose value is null is removed.
inline Json::Value changedDescription(test::GameplayHarness& harness, const std::string& file,
                                      const std::string& changes) {
    harness.load({file});
    Json::Value description = *harness.world().findDescription(file);
    const Json::Value changed = grelt::JsonUtils::fromString(changes);
    for (Json::Value& component : description["components"]) {
        const std::string type = component["type"].asString();
        if (!changed.isMember(type)) {
            continue;
        }
        for (const std::string& key : changed[type].getMemberNames()) {
            if (changed[type][key].isNull()) {
                component["data"].removeMember(key);
            } else {
                component["data"][key] = changed[type][key];
            }
        }
    }
    return description;
}

// A leaf's surroundings without a behaviour: a state the test fills by hand
// (no driver refreshes it), the agent over it and a blackboard, on a world
// or on none (then the agent's actions do nothing).
struct LeafRig {
    explicit LeafRig(grelt::World* world = nullptr) : agent(world) {
        state.world = world;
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

// A behaviour driven by hand on a harness world: the test fills the state
// (no AI driver refreshes it) and calls update with a fixed frame time;
// the world itself steps only when the test says so. The ship is a body
// of the target ship's kind, optionally with its own missile launcher.
template <class Behaviour>
struct HandDrivenBoss {
    HandDrivenBoss(test::GameplayHarness& harness, const std::string& aiJson, bool withLauncher = true,
                   bool withBody = true)
        : harness(harness) {
        std::string ship = R"({"components": [{"type": "movement", "data": {}})";
        if (withBody) {
            ship += R"(, {"type": "physics", "data": {"mesh": "data/meshes/ship.mesh", "shape": "convex_hull",
                        "mass": 1, "collisionGroup": "enemy_ship", "disableDeactivation": true}})";
        }
        if (withLauncher) {
            ship += R"(, {"type": "missile_launcher", "data": {"id": "missile_launcher_swarm_1",
                        "collisionGroup": "enemy_bullet"}})";
        }
        ship += "]}";
        self = harness.spawn(ship, {0, 0, 0});
        target = harness.spawn(combat_fixture::targetShip(1000), {0, 0, -100});
        state.world = &harness.world();
        state.self = self;
        state.target = target;
        state.targetPosition = {0, 0, -100};
        state.toTarget = {0, 0, -1};
        state.direction = {0, 0, -1};
        state.up = {0, 1, 0};
        state.distanceToTarget = 100.0f;
        behaviour.init(&state, grelt::JsonUtils::fromString(aiJson));
    }

    void update(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            behaviour.update(kFrame);
        }
    }

    static constexpr float kFrame = 1.0f / 30.0f;
    test::GameplayHarness& harness;
    grelt::Entity self;
    grelt::Entity target;
    AIAgentState state;
    Behaviour behaviour;
};

} // namespace zorva::ai_fixture
