/*
 * Describes how draws test and write depth; by default every fragment passes and no depth is
 * written.
 */
#pragma once
#include "Metal/MTLTypes.h"

namespace MTL {

struct DepthStencilDescriptor {
    CompareFunction depthCompareFunction = CompareFunction::Always;
    bool depthWriteEnabled = false;
};

class DepthStencilState {
public:
    // Copies the descriptor, so later changes to it do not affect this state.
    explicit DepthStencilState(const DepthStencilDescriptor& d) : m_descriptor(d) {}
    const DepthStencilDescriptor& descriptor() const { return m_descriptor; }

private:
    DepthStencilDescriptor m_descriptor;
};

using DepthStencilStatePtr = std::shared_ptr<DepthStencilState>;

} // namespace MTL
