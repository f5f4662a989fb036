/*
 * Makes a new command buffer per call, passing it nothing from the queue.
 */
#include "Metal/MTLCommandQueue.h"

#include "Metal/MTLCommandBuffer.h"

namespace MTL {

CommandBufferPtr CommandQueue::commandBuffer() { return std::make_shared<CommandBuffer>(); }

} // namespace MTL
