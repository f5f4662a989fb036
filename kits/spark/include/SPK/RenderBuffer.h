#pragma once

namespace SPK {

// Drawing data a renderer keeps per group (vertex arrays, GPU buffers). The
// renderer makes it with attachRenderBuffer; the group owns it, keeps it
// while the renderer stays, and destroys it with itself or when the
// renderer is replaced. Deep copies start without one.
class RenderBuffer {
public:
    virtual ~RenderBuffer() = default;

protected:
    RenderBuffer() = default;
    RenderBuffer(const RenderBuffer&) = delete;
    RenderBuffer& operator=(const RenderBuffer&) = delete;
};

} // namespace SPK
