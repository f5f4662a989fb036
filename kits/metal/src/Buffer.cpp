/*
 * Builds a buffer's storage from the requested length and records its options.
 */
#include "Metal/MTLBuffer.h"

namespace MTL {

Buffer::Buffer(UInteger length, ResourceOptions options) : m_bytes(length), m_options(options) {}

} // namespace MTL
