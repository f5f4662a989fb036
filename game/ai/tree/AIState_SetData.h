#pragma once

#include <cstdint>
#include <functional>

#include <glm/vec3.hpp>

#include "engine/core/Id.h"
#include "game/ai/tree/BrainTree.h"

namespace zorva {

// A leaf that writes one entry of its agent's AI data and succeeds: the
// value it was built with, or, when built with a function, what the function
// gives on this run (a fresh random draw each time the tree passes, say).
// Trees place it just before the leaf that reads the entry. Made for int,
// float, glm::vec3, bool and grelt::Id.
template <class T>
class AIState_SetData final : public BrainTree::Leaf {
public:
    AIState_SetData(grelt::Id key, const T& value) : m_value(value), m_key(key) {}
    AIState_SetData(grelt::Id key, std::function<T()> valueFunction)
        : m_value(), m_valueFunction(std::move(valueFunction)), m_key(key) {}

    Status update() override;

    // The last value written.
    const T& getValue() const { return m_value; }

private:
    T m_value;
    std::function<T()> m_valueFunction;
    grelt::Id m_key;
};

extern template class AIState_SetData<std::int32_t>;
extern template class AIState_SetData<float>;
extern template class AIState_SetData<glm::vec3>;
extern template class AIState_SetData<bool>;
extern template class AIState_SetData<grelt::Id>;

} // namespace zorva
