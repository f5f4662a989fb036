#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Entity.h"
#include "game/ai/AIAgent.h"
#include "game/ai/tree/BrainTree.h"
#include "game/app/RObject.h"
#include "game/gameplay/IAIAgentBehaviour.h"

namespace zorva {

// A defence craft guarding a base point ("behaviour": "AITurretDefender").
// It drifts between random points within "radius_moving" of the AI data
// "base_pos" (a script sets it; the world origin without), resting
// "moving_timeout" before each move; whenever its target is strictly
// nearer than "aware_rad" (10 without) it faces the target, keeps its up
// with the target's and flies attack passes, each followed by a wait
// ("attack_wait") and, with "missile_launcher_data"'s "probability", a
// volley from each missile launcher mounted on it. The launchers are its
// children with a launcher component at init, each given a number of
// volleys drawn from "max_shots"; one gone since is skipped.
//
// One tree whose root ticks all three branches every tick and never ends.
class AITurretDefender final : public IAIAgentBehaviour {
public:
    static inline const RObject::TypeInfoOf<AITurretDefender> MyTypeInfo{"AITurretDefender"};

    AITurretDefender();
    ~AITurretDefender() override;

    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    void onEvent(grelt::Id) override {}
    void init(AIAgentState* state, const Json::Value& data) override;
    void update(float dt) override;

    // With a live target and the missile chance: a volley from every
    // launcher that still has its component.
    void fireMissiles();

    const std::vector<grelt::Entity>& getMissileLaunchers() const { return m_missileLaunchers; }
    float getAwareRadius() const { return m_awareRadius; }

private:
    BrainTree::NodePtr initBehaviour();
    bool targetInReach() const;

    glm::vec2 m_movingTimeout{0.0f};
    glm::vec2 m_distStartShoot{0.0f};
    glm::vec2 m_attackShootTime{0.0f};
    glm::vec2 m_attackWait{0.0f};
    float m_maintainUp = 0.0f;
    float m_facing = 0.0f;
    float m_movingForce = 0.0f;
    float m_movingRadius = 0.0f;
    float m_awareRadius = 10.0f;
    float m_missileProbability = 0.0f;
    std::int32_t m_missileShotsMin = 0;
    std::int32_t m_missileShotsMax = 0;
    AIAgent m_agent;
    BrainTree::BehaviorTree m_tree;
    std::vector<grelt::Entity> m_missileLaunchers;
};

} // namespace zorva
