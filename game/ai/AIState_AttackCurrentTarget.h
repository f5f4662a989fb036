#pragma once

#include "game/ai/tree/BrainTree.h"

namespace zorva {

// Shoots at the target with every gun while it is nearer than
// "AttackCurrentTarget_distWhenStartShoot", no nearer than
// "AttackCurrentTarget_minShootingDist", and inside the ship's
// "dotAccuracy" cone (but not dead ahead to the last bit). A shot goes
// straight at the target with the ship's "accuracy" as chance (a quarter of
// it against a boosting player), else near it. Succeeds once it has shot for
// "AttackCurrentTarget_shootTime" seconds, or at once when
// "AttackCurrentTarget_forceSuccess" was set when it started.
class AIState_AttackCurrentTarget final : public BrainTree::Leaf {
public:
    Status update() override;
    void initialize() override;

private:
    float m_distWhenStartShoot = 0.0f;
    float m_shootTime = 0.0f;
    float m_minShootingDist = 0.0f;
    float m_accuracy = 0.0f;
    float m_dotAccuracy = 0.0f;
    bool m_forceSuccess = false;
    float m_shootingTime = 0.0f;
};

} // namespace zorva
