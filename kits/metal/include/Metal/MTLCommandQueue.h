#pragma once
#include "Metal/MTLTypes.h"

namespace MTL {

class CommandBuffer;
using CommandBufferPtr = std::shared_ptr<CommandBuffer>;

// Command buffers of every queue run one after another, in commit order, on
// the kit's execution thread (one "GPU"); each spreads its work over the
// worker threads.
class CommandQueue {
public:
    CommandBufferPtr commandBuffer();
};

} // namespace MTL
