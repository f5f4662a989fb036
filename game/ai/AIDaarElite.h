#pragma once

#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

#include "game/ai/DaarFightParams.h"
#include "game/ai/AIAgent.h"
#include "game/ai/tree/BrainTree.h"
#include "game/app/RObject.h"
#include "game/gameplay/IAIAgentBehaviour.h"

namespace Json {
class Value;
}

namespace zorva {

class AIState_AttackLaser;

// The elite fighter ("behaviour": "AIDaarElite"). It flies laser attack
// runs at its target and breaks away to a point ahead of itself, dropping
// bombs on the way: how many depends on how the run went (little firing
// time or a close target make a drop likelier), on its own health (below
// half it always drops, and more), and on a target that tails it for
// 1.5 s. Its first break-away always drops. Without a live target it gives
// no new orders.
class AIDaarElite final : public IAIAgentBehaviour {
public:
    static inline const RObject::TypeInfoOf<AIDaarElite> MyTypeInfo{"AIDaarElite"};

    // The "ai" keys. Missing keys keep these defaults; a value of the wrong
    // kind keeps it too, with one report. Ranges are drawn anew whenever
    // they are used.
    struct Params : DaarFightParams {
        Params() = default;
        explicit Params(const Json::Value& data);

        // A path inside the data tree; anything else is refused (reported,
        // left empty: no bombs).
        std::string bombEntity;
        std::int32_t bombCountMin = 0;
        std::int32_t bombCountMax = 0;
        // Tested before each salvo of one to three bombs, so a fight may
        // drop up to two more than this.
        std::int32_t maxBombs = 0;
        glm::vec2 bombAutoDestruct{0.0f};
        float ultraDropMultiplier = 1.0f;
        float baseDropChance = 0.0f;
    };

    // The odds of a drop after an attack run.
    struct DropOdds {
        float chance = 0.0f;
        float multiplier = 1.0f;
    };
    // From the distance to the target, the seconds the laser spent in
    // firing position, the health fraction and whether this is the first
    // break-away.
    static DropOdds dropOdds(const Params& params, float distanceToTarget, float laserSeconds, float health,
                             bool firstDrop);
    // Draws whether the bombs fall and how many.
    static std::int32_t drawBombCount(const Params& params, const DropOdds& odds);

    AIDaarElite();
    ~AIDaarElite() override;

    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    void onEvent(grelt::Id) override {}
    void init(AIAgentState* state, const Json::Value& data) override;
    void update(float dt) override;

    const Params& getParams() const { return m_params; }

private:
    BrainTree::NodePtr initBehaviour();
    std::int32_t bombsForThisBreakaway();

    AIAgent m_agent;
    BrainTree::BehaviorTree m_tree;
    Params m_params;
    // Owned by the tree.
    AIState_AttackLaser* m_laserLeaf = nullptr;
    bool m_firstDrop = true;
};

} // namespace zorva
