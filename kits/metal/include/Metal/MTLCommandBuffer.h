#pragma once
#include "Metal/MTLRenderPass.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace MTL {

class RenderCommandEncoder;
class BlitCommandEncoder;
using RenderCommandEncoderPtr = std::shared_ptr<RenderCommandEncoder>;
using BlitCommandEncoderPtr = std::shared_ptr<BlitCommandEncoder>;

namespace detail {
struct CommandList;
}

class Drawable {
public:
    virtual ~Drawable() = default;
    virtual TexturePtr texture() const = 0;
    // Called by the command buffer once its work is done.
    virtual void present() = 0;
};
using DrawablePtr = std::shared_ptr<Drawable>;

class CommandBuffer : public std::enable_shared_from_this<CommandBuffer> {
public:
    using Handler = std::function<void(CommandBuffer&)>;

    CommandBuffer();
    ~CommandBuffer();
    CommandBuffer(const CommandBuffer&) = delete;
    CommandBuffer& operator=(const CommandBuffer&) = delete;

    // Null while another encoder of this buffer is still open or after commit.
    RenderCommandEncoderPtr renderCommandEncoder(const RenderPassDescriptor& descriptor);
    RenderCommandEncoderPtr renderCommandEncoder(const RenderPassDescriptorPtr& descriptor);
    BlitCommandEncoderPtr blitCommandEncoder();

    // Presents the drawable after the buffer's work has run.
    void presentDrawable(const DrawablePtr& drawable);
    // Run on the execution thread: scheduled handlers just before the work,
    // completed handlers after it (and before waitUntilCompleted returns),
    // also when the work failed.
    void addScheduledHandler(Handler handler);
    void addCompletedHandler(Handler handler);

    void commit();
    // Until the work has ended: Completed, or Error when it ran out of memory.
    void waitUntilCompleted();
    CommandBufferStatus status() const;
    // Counters of the executed work; complete once the status is Completed.
    Statistics statistics() const;

    // Used by the encoders and the executor.
    detail::CommandList& commands() { return *m_commands; }
    bool encoderOpen() const { return m_encoderOpen; }
    void setEncoderOpen(bool open) { m_encoderOpen = open; }
    void execute();

private:
    std::unique_ptr<detail::CommandList> m_commands;
    std::vector<Handler> m_scheduled;
    std::vector<Handler> m_completed;
    std::vector<DrawablePtr> m_drawables;
    bool m_encoderOpen = false;
    Statistics m_statistics;
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    CommandBufferStatus m_status = CommandBufferStatus::NotEnqueued;
    // The work has ended, completed or not, and its handlers have run.
    bool m_finished = false;
};

} // namespace MTL
