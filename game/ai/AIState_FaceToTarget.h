#pragma once

#include "game/ai/tree/BrainTree.h"

namespace zorva {

// Keeps turning towards the target with "FaceToTarget_coeff"; never ends.
class AIState_FaceToTarget final : public BrainTree::Leaf {
public:
    Status update() override;
    void initialize() override;

private:
    float m_coeff = 0.0f;
};

} // namespace zorva
