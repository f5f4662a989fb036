#pragma once

#include "engine/core/Id.h"
#include "game/ai/tree/BrainTree.h"

namespace zorva {

// Succeeds once its time has passed: the AI float under its time key, or
// under "Wait_waitTime" when the key is empty, read when it starts.
class AIState_Wait final : public BrainTree::Leaf {
public:
    explicit AIState_Wait(grelt::Id timeKey = grelt::Id()) : m_timeKey(timeKey) {}

    Status update() override;
    void initialize() override;

private:
    float m_timeLeft = 0.0f;
    grelt::Id m_timeKey;
};

} // namespace zorva
