#pragma once

#include <functional>

#include "game/ai/tree/BrainTree.h"

namespace zorva {

// A leaf that runs a piece of its behaviour's own code and succeeds in one
// tick. An empty callback is refused when the leaf is made, with one report:
// the leaf then fails on every tick.
class AIState_Callback final : public BrainTree::Leaf {
public:
    explicit AIState_Callback(std::function<void()> callback);

    Status update() override;

private:
    std::function<void()> m_callback;
};

} // namespace zorva
