#pragma once

#include "game/ai/tree/BrainTree.h"

namespace zorva {

// Closes in on the target, turning towards it with
// "ApproachToTarget_facingCoeff", at a thrust of the cruising thrust times
// the distance times "ApproachToTarget_thrustCoeff" (so it slows as it
// closes), until nearer than "ApproachToTarget_tooNearThreshold". Finishing
// stops the engine; being aborted does not.
class AIState_ApproachToTarget final : public BrainTree::Leaf {
public:
    Status update() override;
    void initialize() override;
    void terminate(Status status) override;

private:
    float m_tooNearThreshold = 0.0f;
    float m_thrustCoeff = 0.0f;
    float m_facingCoeff = 0.0f;
};

} // namespace zorva
