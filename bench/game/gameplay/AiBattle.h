#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/world/World.h"
#include "game/app/Events.h"
#include "game/app/RObject.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/EntityControllerComponentProcessor.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/ColonialTurret.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/gameplay/TurretController.h"
#include "tests/support/GameplayHarness.h"

// The battle the AI benchmarks fly: 100 AI fighters in two teams of 50, 80
// units apart, each team hunting the other (targets picked at random among
// the valid carriers of the other team's tag), with the player's ship among
// them, and 20 enemy turrets in a line behind the enemy's fighters, each
// aimed at one of the player team's fighters. The fighters carry what the
// benchmark gives them (their "ai" component and, for real behaviours, their
// "data"); each gets the top speed of its "max_speed" data value, 30
// without one. A behaviour class of the benchmark's own is registered
// before the first fighter is made.
namespace zorva::bench {

inline constexpr const char* kBattleTurret = "data/entities/colonial_turret.entity";

inline test::GameplayHarness::Options battleOptions() {
    test::GameplayHarness::Options options;
    options.resources = {"data/meshes/fighter.mesh", "data/entities/player_ship.entity", kBattleTurret,
                         "data/meshes/turret_rack.mesh", "data/meshes/turret_gun.mesh"};
    return options;
}

// A fighter of one side, hunting the other side's tag; `components` are
// appended to its component list (JSON objects joined by commas).
inline std::string battleFighter(const char* group, const char* bulletFilter, const char* team,
                                 const std::string& components) {
    return std::string(R"({"components": [
        {"type": "mesh", "data": {"path": "data/meshes/fighter.mesh"}},
        {"type": "physics", "data": {"mesh": "data/meshes/fighter.mesh", "shape": "convex_hull", "mass": 1,
                                     "collisionGroup": ")") +
           group + R"(", "disableDeactivation": true}},
        {"type": "tags", "data": {"tags": [")" +
           team + R"("]}},
        {"type": "health", "data": {"hp": 1000000, "destroyWhenNoHealth": false}},
        {"type": "movement", "data": {}},
        {"type": "weapon", "data": {"slots": [
            {"position": [0, -0.1, -2.4], "gun": "pixel_gun", "collision_filter": ")" +
           bulletFilter + R"("}]}},
        )" +
           components + "]}";
}

struct AiBattle {
    explicit AiBattle(const std::string& fighterComponents, const RObject::TypeInfo* behaviour = nullptr)
        : harness(battleOptions()) {
        if (behaviour != nullptr) {
            harness.nativeTypes().registerType(*behaviour);
        }
        player = harness.spawnFile("data/entities/player_ship.entity", {0, 0, 40});
        harness.processor<HealthComponentProcessor>().setGodMode(player, true);
        AIComponentProcessor& ai = harness.addAiProcessor(player);
        hits = &harness.record<events::BulletCollision>();
        shots = &harness.record<events::WeaponShot>();

        constexpr int kPerTeam = 50;
        std::vector<grelt::Entity> ourFighters;
        for (int i = 0; i < kPerTeam; ++i) {
            const float x = 6.0f * static_cast<float>(i - kPerTeam / 2);
            const grelt::Entity ours = spawnFighter(
                battleFighter("player", "player_bullet", "NPC_TEAM_PLAYER", fighterComponents), {x, 0, 0}, {0, 0, 0});
            const grelt::Entity theirs = spawnFighter(
                battleFighter("enemy", "enemy_bullet", "NPC_TEAM_ENEMY", fighterComponents), {x, 0, -80}, {0, 180, 0});
            ai.setTargetsTag(ours, NPC_TEAM_ENEMY);
            ourFighters.push_back(ours);
            ai.setTargetsTag(theirs, NPC_TEAM_PLAYER);
        }
        addTurrets(ourFighters, 20);
    }

    grelt::Entity spawnFighter(const std::string& description, const glm::vec3& position, const glm::vec3& rotation) {
        const grelt::Entity fighter = harness.spawn(description, position, rotation);
        const float maxSpeed = harness.processor<DataComponentProcessor>().getFloat(fighter, "max_speed", 30.0f);
        harness.processor<ShipMovementComponentProcessor>().setMaxSpeed(fighter, maxSpeed);
        return fighter;
    }

    void addTurrets(const std::vector<grelt::Entity>& targets, int count) {
        std::vector<grelt::Entity> turrets;
        for (int i = 0; i < count; ++i) {
            turrets.push_back(harness.spawnFile(kBattleTurret, {12.0f * static_cast<float>(i - count / 2), -5, -95}));
        }
        // Controllers build their turrets in their first update.
        harness.step(1);
        auto& controllers = harness.processor<EntityControllerComponentProcessor>();
        for (int i = 0; i < count; ++i) {
            const auto* record = controllers.find(turrets[i]);
            auto* controller = record ? dynamic_cast<TurretController*>(record->controller.get()) : nullptr;
            if (controller == nullptr || controller->getTurret() == nullptr) {
                throw std::runtime_error("the sample turret did not build");
            }
            controller->getTurret()->setTarget(targets[static_cast<std::size_t>(i) % targets.size()]);
        }
    }

    test::GameplayHarness harness;
    grelt::Entity player;
    const std::vector<events::BulletCollision>* hits = nullptr;
    const std::vector<events::WeaponShot>* shots = nullptr;
};

} // namespace zorva::bench
