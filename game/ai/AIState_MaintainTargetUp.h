#pragma once

#include "game/ai/tree/BrainTree.h"

namespace zorva {

// Keeps rolling the ship so that its up matches the target's, with
// "MaintainTargetUp_coeff" (0 switches it off); never ends.
class AIState_MaintainTargetUp final : public BrainTree::Leaf {
public:
    Status update() override;
    void initialize() override;

private:
    float m_coeff = 0.0f;
};

} // namespace zorva
