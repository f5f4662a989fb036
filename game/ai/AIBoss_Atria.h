#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

#include "game/ai/AIAgent.h"
#include "game/ai/tree/BrainTree.h"
#include "game/app/RObject.h"
#include "game/gameplay/IAIAgentBehaviour.h"

namespace Json {
class Value;
}

namespace zorva {

class AIAgentState;

// The Atria boss ("behaviour": "AIBoss_Atria"). While its target lives it
// alternates an attack pass (approach, shoot, keep its up to the target's;
// at half health or less a missile volley from its own launcher on the
// passes the schedule arms, once it faces the target closely but not
// exactly) and a break-away to a random point nearby. Half of the
// break-aways teleport it, 2 to 3 s in, at most twice in the fight: a glow
// and a portal flash mark the place it leaves, and it reappears 150 units
// from the world origin.
class AIBoss_Atria final : public IAIAgentBehaviour {
public:
    static inline const RObject::TypeInfoOf<AIBoss_Atria> MyTypeInfo{"AIBoss_Atria"};

    // The "ai" keys; missing ones are 0 ("max_missile_shots" 1), wrong
    // kinds keep that with a report.
    struct Settings {
        glm::vec2 shootTime{0.0f};
        glm::vec2 breakaway{0.0f};
        float shootTooNear = 0.0f;
        float breakawayTooNear = 0.0f;
        float breakawayThrustMult = 0.0f;
        float faceCoeff = 0.0f;
        float maintainUp = 0.0f;
    };

    static constexpr float kShootingDistance = 5000.0f;
    static constexpr float kTeleportRadius = 150.0f;
    static constexpr std::int32_t kMostTeleports = 2;

    // Whether the attack pass begun at half health or less with this many
    // such passes before it arms a volley: the 1st, 3rd, 5th and 7th, then
    // every one from the 10th.
    static bool armsVolley(std::int32_t passesBefore);

    AIBoss_Atria();
    ~AIBoss_Atria() override;

    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    void onEvent(grelt::Id) override {}
    void init(AIAgentState* state, const Json::Value& data) override;
    void update(float dt) override;

    const Settings& getSettings() const { return m_settings; }
    std::int32_t getTeleportCount() const;

private:
    BrainTree::NodePtr initBehaviour();

    Settings m_settings;
    AIAgent m_agent;
    BrainTree::BehaviorTree m_tree;
    // Owned by the tree.
    const BrainTree::Node* m_breakaway = nullptr;
};

} // namespace zorva
