#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

#include "game/ai/AIAgent.h"
#include "game/ai/tree/BrainTree.h"
#include "game/app/Pacing.h"
#include "game/app/RObject.h"
#include "game/gameplay/IAIAgentBehaviour.h"

namespace Json {
class Value;
}

namespace zorva {

class AIAgentState;

// The Kongelar boss ("behaviour": "AIBoss_Kongelar"). While its target
// lives it attacks with its guns, now and then with a missile volley from
// its own launcher, then breaks away to a random point. It escapes by
// teleporting: a hit during a break-away with the target more than 20
// away asks for a teleport, and the 1st, 4th, 7th ... request is granted;
// below half health a hit resets that count, so the next update teleports
// (once four teleports are done this happens one last time). The requests
// are taken at a tuned frame's pace of game time, so hits that come every
// frame ask alike at any frame rate. Seven
// teleports at most. A teleport leaves a glow and a portal flash behind,
// sets the boss down 120 units from the world origin and ends the
// break-away.
class AIBoss_Kongelar final : public IAIAgentBehaviour {
public:
    static inline const RObject::TypeInfoOf<AIBoss_Kongelar> MyTypeInfo{"AIBoss_Kongelar"};

    struct Params {
        glm::vec2 shootTime{0.0f};
        glm::vec2 breakaway{0.0f};
        float tooNearShoot = 0.0f;
        float tooNearBreakaway = 0.0f;
        float breakawayThrust = 0.0f;
        float faceCoeff = 0.0f;
    };

    static constexpr float kShootingDistance = 5000.0f;
    static constexpr float kTeleportRadius = 120.0f;
    static constexpr float kNearestTeleportDistance = 20.0f;
    static constexpr float kLowHealth = 0.5f;
    static constexpr std::int32_t kMostTeleports = 7;

    // Whether the rocket leaf may fire on the activation that follows this
    // many: the 3rd, 5th and 7th, then every one from the 10th.
    static bool mayFireAfter(std::int32_t activationsBefore);

    AIBoss_Kongelar();
    ~AIBoss_Kongelar() override;

    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    // "AI_AGENT_TAKING_FIRE": the teleport request rules; a hit before init
    // is ignored.
    void onEvent(grelt::Id event) override;
    void init(AIAgentState* state, const Json::Value& data) override;
    // The granted teleport first, then one tick of the tree.
    void update(float dt) override;

    const Params& getParams() const { return m_params; }
    std::int32_t getTeleportCount() const { return m_teleportCount; }
    bool isTeleportRequested() const { return m_teleportRequested; }

private:
    BrainTree::NodePtr initBehaviour();
    void animateTeleportation();

    Params m_params;
    AIAgent m_agent;
    BrainTree::BehaviorTree m_tree;
    bool m_teleportRequested = false;
    bool m_lowHealthTeleportArmed = true;
    std::int32_t m_teleportRequests = 0;
    std::int32_t m_teleportCount = 0;
    utils::Cadence m_requestCadence;
};

} // namespace zorva
