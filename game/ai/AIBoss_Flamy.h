#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/ai/AIAgent.h"
#include "game/ai/tree/BrainTree.h"
#include "game/app/RObject.h"
#include "game/gameplay/IAIAgentBehaviour.h"

namespace Json {
class Value;
}

namespace zorva {

class AIAgentState;

// The Flamy boss ("behaviour": "AIBoss_Flamy"): attack runs that shoot
// while closing in with its up kept to the target's, then a break-away
// after which its engines flare (SimpleEvent BOSS_ENGINE_BOOST, which the
// "boss_1" visuals answer). Break-aways alternate between a ram, straight
// through the target's place at ram thrust, and an ordinary one roughly
// towards the target; below 40 % health every one is a ram. The first is a
// ram even at full health.
class AIBoss_Flamy final : public IAIAgentBehaviour {
public:
    static inline const RObject::TypeInfoOf<AIBoss_Flamy> MyTypeInfo{"AIBoss_Flamy"};

    // The "ai" keys; missing ones are 0, wrong kinds keep 0 with a report.
    struct Params {
        Params() = default;
        explicit Params(const Json::Value& data);

        glm::vec2 distWhenStartShoot{0.0f};
        glm::vec2 shootTime{0.0f};
        glm::vec2 breakaway{0.0f};
        float tooNear = 0.0f;
        float tooNearApproach = 0.0f;
        float tooNearBreakAway = 0.0f;
        float thrustMoveToPoint = 0.0f;
        float thrustRam = 0.0f;
        float faceToTargetAttack = 0.0f;
        float faceToTargetMove = 0.0f;
        float maintainUp = 0.0f;
    };

    static constexpr float kRamBelowHealth = 0.4f;
    static constexpr float kLongestWait = 10.0f;

    AIBoss_Flamy();
    ~AIBoss_Flamy() override;

    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    void onEvent(grelt::Id) override {}
    void init(AIAgentState* state, const Json::Value& data) override;
    void update(float dt) override;

    const Params& getParams() const { return m_params; }
    bool isRamNext() const { return m_ramNext; }

private:
    BrainTree::NodePtr initBehaviour();
    // Writes the break-away's point, thrust and wait.
    void planBreakaway();

    Params m_params;
    AIAgent m_agent;
    BrainTree::BehaviorTree m_tree;
    bool m_ramNext = true;
};

} // namespace zorva
