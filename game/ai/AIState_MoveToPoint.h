#pragma once

#include <glm/vec3.hpp>

#include "game/ai/tree/BrainTree.h"

namespace zorva {

// Flies to the point "MoveToPoint_toPos" at "MoveToPoint_thrustMult" times
// the cruising thrust, turning with "MoveToPoint_facingCoeff", until it is
// nearer than "MoveToPoint_tooNearThreshold". Finishing stops the engine;
// being aborted does not.
class AIState_MoveToPoint final : public BrainTree::Leaf {
public:
    Status update() override;
    void initialize() override;
    void terminate(Status status) override;

private:
    glm::vec3 m_toPos{0.0f};
    float m_tooNearThreshold = 0.0f;
    float m_thrustMult = 0.0f;
    float m_facingCoeff = 0.0f;
};

} // namespace zorva
