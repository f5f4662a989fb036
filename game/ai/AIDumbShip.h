#pragma once

#include <memory>

#include "game/ai/AIAgent.h"
#include "game/ai/tree/BrainTree.h"
#include "game/app/RObject.h"
#include "game/gameplay/IAIAgentBehaviour.h"

namespace Json {
class Value;
}

namespace zorva {

// The ordinary enemy fighter ("behaviour": "AIDumbShip"). It flies attack
// runs at its target: closing in while it shoots, then breaking away to a
// random point ahead (now and then with a barrel roll), then attacking
// again. Once the player has hurt it below a drawn share of its health it
// may dash up or down, relative to the target, with its HUD marker hidden,
// but only once in its life. Without a live target it does nothing but
// spend that one chance.
class AIDumbShip final : public IAIAgentBehaviour {
public:
    static inline const RObject::TypeInfoOf<AIDumbShip> MyTypeInfo{"AIDumbShip"};

    // The tuning of the "ai" component. A missing key keeps its default; a
    // value of the wrong type keeps it too, with a loader report. Ranges are
    // drawn anew whenever they are used.
    struct Params {
        Params() = default;
        explicit Params(const Json::Value& data);

        float hpWhenStartEvade_min = 0.0f;
        float hpWhenStartEvade_max = 0.0f;
        float breakAwayMagnitude_min = 0.0f;
        float breakAwayMagnitude_max = 0.0f;
        float evadeMagnitude_min = 0.0f;
        float evadeMagnitude_max = 0.0f;
        float distWhenStartShoot_min = 0.0f;
        float distWhenStartShoot_max = 0.0f;
        float shootTime_min = 0.0f;
        float shootTime_max = 0.0f;
        float barrelRollMagn = 1.0f;
        float barrelRollProb = 0.5f;
        float tooNearDistToTarget = 0.0f;
        float tooNearDistToPoint = 0.0f;
        float thrustMultiplierWhenEvade = 0.0f;
        float thrustMultiplierWhenBreakingAway = 0.0f;
        float face_coeff = 0.0f;
        float startWithAttackProbability = 0.0f;
        float evadeChance = 0.0f;
        float maintainTargetUpCoeff = 0.0f;
        bool doesBarrelRoll = false;
        // Read, not used.
        bool maintainTargetUp = false;
    };

    AIDumbShip();
    ~AIDumbShip() override;

    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    // "AI_AGENT_TAKING_FIRE" after init: a player hit leaving the ship below
    // its evasion share asks for evasion at the next tick.
    void onEvent(grelt::Id event) override;
    void init(AIAgentState* state, const Json::Value& data) override;
    void update(float dt) override;

    const Params& getParams() const { return m_params; }

    // One attack run and the break-away after it: the sequence the fighter
    // repeats while it has a live target. Ships that fight like the fighter
    // build theirs from it.
    static BrainTree::NodePtr attackPass(const Params& p, AIAgentState& state);

private:
    BrainTree::NodePtr initBehaviour();
    bool mayAttack() const;

    Params m_params;
    AIAgent m_agent;
    BrainTree::BehaviorTree m_tree;
    float m_evadeHealth = 0.0f;
    bool m_evadeRequested = false;
};

} // namespace zorva
