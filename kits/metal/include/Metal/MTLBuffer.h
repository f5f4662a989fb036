#pragma once
#include "Metal/MTLTypes.h"

#include <vector>

namespace MTL {

// A block of CPU memory shared with the rasteriser. Draws read it when the
// command buffer executes, not when they are encoded, as on a GPU.
class Buffer {
public:
    Buffer(UInteger length, ResourceOptions options);
    void* contents() { return m_bytes.data(); }
    const void* contents() const { return m_bytes.data(); }
    UInteger length() const { return m_bytes.size(); }
    ResourceOptions resourceOptions() const { return m_options; }
    // Nothing to flush in shared CPU memory; kept so callers can be written
    // as for managed storage.
    void didModifyRange(UInteger /*location*/, UInteger /*length*/) {}

private:
    std::vector<std::uint8_t> m_bytes;
    ResourceOptions m_options;
};

using BufferPtr = std::shared_ptr<Buffer>;

} // namespace MTL
