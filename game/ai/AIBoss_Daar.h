#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "game/ai/DaarFightParams.h"
#include "game/ai/AIAgent.h"
#include "game/ai/DroneLaunch.h"
#include "game/ai/tree/BrainTree.h"
#include "game/app/RObject.h"
#include "game/gameplay/IAIAgentBehaviour.h"

namespace grelt {
class World;
}

namespace zorva {

// The Daar boss ("behaviour": "AIBoss_Daar"): three stages and two
// chargings, switched by its health.
//  - Stage 1: attack runs with its own weapons, breakaways dropping bombs.
//  - Below half health: the first charging. It flies to 80 in front of the
//    root entity "charger_1", sits in a shield fed by the charger's beam for
//    at least 3 s and until its support drones ("daar_boss_support") are
//    gone; the health is then set to 80 %.
//  - Stage 2: "npc_daar_boss_laser" in weapon slots 0 and 1, breakaways
//    without bombs, and a support drone every 8 s while at most two of them
//    ("daar_boss_support2") live.
//  - Below 30 %: the second charging, at "charger_2"; the drone stream ends
//    and the health is set to 50 %.
//  - Stage 3: lasers, one missile volley per attack pass while volleys are
//    left ("max_missile_shots", default 1) and bombs again.
// Damage cannot kill the boss before stage 3. The mission hears
// "daar_boss_enters_charging" when a charging starts and
// "daar_boss_done_charging" once the next stage is set up.
//
// A level without a charger skips that charging: both events go out, the
// health is set as after it and the next stage begins (one report). A boss
// without a missile launcher skips its volleys.
class AIBoss_Daar final : public IAIAgentBehaviour {
public:
    static inline const RObject::TypeInfoOf<AIBoss_Daar> MyTypeInfo{"AIBoss_Daar"};

    static constexpr const char* kLaser = "npc_daar_boss_laser";
    static constexpr const char* kChargingDroneTag = "daar_boss_support";
    static constexpr const char* kSupportDroneTag = "daar_boss_support2";

    enum Stage : std::int32_t { STAGE_1 = 0, STAGE_2 = 1, STAGE_3 = 2, CHARGING = 3 };

    using SpawnDronesSettings = DroneWaveSettings;

    // "bomb_data".
    struct DropBombsSettings {
        std::string bombEntity;
        std::int32_t bombCountMin = 0;
        std::int32_t bombCountMax = 0;
        glm::vec2 autoDestruct{0.0f};
        std::int32_t maxTimesCanDrop = 0;
    };

    using FightParams = DaarFightParams;

    // "charging_data".
    struct ChargingParams {
        float tooNearCharger = 0.0f;
        glm::vec3 shieldScale{0.0f};
        grelt::Id shieldMesh;
        grelt::Id rayMtlLib;
        grelt::Id rayMtlId;
        grelt::Id impactMesh;
    };

    // The shield the boss sits in while charging; it goes with the record.
    class ChargingShield {
    public:
        ChargingShield(grelt::World& world, grelt::Entity boss, const ChargingParams& params);
        ~ChargingShield();
        ChargingShield(const ChargingShield&) = delete;
        ChargingShield& operator=(const ChargingShield&) = delete;

        // Placed and turned as the boss is now.
        void follow();
        grelt::Entity getShieldEntity() const { return m_shield; }

    private:
        grelt::World& m_world;
        grelt::Entity m_boss;
        grelt::Entity m_shield;
    };

    AIBoss_Daar();
    ~AIBoss_Daar() override;

    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    void onEvent(grelt::Id) override {}
    void init(AIAgentState* state, const Json::Value& data) override;
    void update(float dt) override;

    void enterCharging(grelt::Id chargerName);

    BrainTree::NodePtr initBehaviourStage1();
    BrainTree::NodePtr initBehaviourStage2();
    BrainTree::NodePtr initBehaviourStage3();
    BrainTree::NodePtr initBehaviourStageCharging(grelt::Id chargerName);

    // The boss's own leaves, as its trees make them: bombs during a
    // breakaway ("bombs_count"), one missile volley per attack pass, the
    // charge at a station, the charging drones, and the stage-2 support
    // stream (ticked by the boss beside its tree).
    static BrainTree::NodePtr makeDropBombs(const DropBombsSettings& settings);
    static BrainTree::NodePtr makeFireRockets();
    static BrainTree::NodePtr makeCharge(grelt::Entity charger, const AIBoss_Daar& boss);
    static BrainTree::NodePtr makeSpawnDrones(const SpawnDronesSettings& settings);
    static std::unique_ptr<BrainTree::Node> makeSupportSpawner(const SpawnDronesSettings& settings, grelt::Id tag);

    // The bomb count the stage trees write for the pass under way.
    std::int32_t bombCount() const;

    std::int32_t getStage() const { return m_stage; }
    std::int32_t getChargingIndex() const { return m_chargingIndex; }
    std::int32_t getPassCounter() const { return m_passCounter; }
    void setPassCounter(std::int32_t passes) { m_passCounter = passes; }
    const ChargingShield* getChargingShield() const { return m_chargingShield.get(); }
    const ChargingParams& getChargingParams() const { return m_charging; }
    const DropBombsSettings& getBombSettings() const { return m_bombs; }
    const SpawnDronesSettings& getDroneSettings() const { return m_drones; }
    bool hasSupportSpawner() const { return m_supportSpawner != nullptr; }
    BrainTree::Node::Status getTreeStatus() const { return m_treeStatus; }

private:
    // The stage tree with its attack leaves and whether it drops bombs.
    BrainTree::NodePtr buildStageTree(std::initializer_list<BrainTree::NodePtr> attackLeaves, bool withBombs);
    void endCharging();
    void setRoot(BrainTree::NodePtr root);

    SpawnDronesSettings m_drones;
    DropBombsSettings m_bombs;
    FightParams m_fight;
    ChargingParams m_charging;
    AIAgent m_agent;
    grelt::Entity m_boss;
    grelt::World* m_world = nullptr;
    BrainTree::BehaviorTree m_tree;
    BrainTree::Node::Status m_treeStatus = BrainTree::Node::Status::Invalid;
    std::unique_ptr<BrainTree::Node> m_supportSpawner;
    std::int32_t m_passCounter = 0;
    std::int32_t m_stage = STAGE_1;
    std::int32_t m_chargingIndex = 4;
    std::unique_ptr<ChargingShield> m_chargingShield;
};

} // namespace zorva
