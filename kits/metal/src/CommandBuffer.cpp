#include "Metal/MTLCommandBuffer.h"

#include <new>
#include <system_error>

#include "Executor.h"
#include "PassReuse.h"
#include "Metal/MTLRenderCommandEncoder.h"
#include "ThreadPool.h"

namespace MTL {

namespace detail {

Executor& Executor::instance()
{
    // The pool must outlive the executor thread, which uses it.
    ThreadPool::instance();
    static Executor executor;
    return executor;
}

Executor::Executor() : m_thread([this] { loop(); }) {}

Executor::~Executor()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void Executor::submit(const std::shared_ptr<CommandBuffer>& buffer)
{
    std::unique_lock lock(m_mutex);
    try {
        m_queue.push_back(buffer);
    } catch (const std::bad_alloc&) {
        // No memory to queue it: it runs here, once those before it have,
        // so that the timeline keeps its order and its handlers still run.
        m_idle.wait(lock, [&] { return m_queue.empty() && !m_running; });
        lock.unlock();
        buffer->execute();
        return;
    }
    lock.unlock();
    m_wake.notify_all();
}

void Executor::loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping with nothing left
        auto buffer = std::move(m_queue.front());
        m_queue.pop_front();
        m_running = true;
        lock.unlock();
        buffer->execute();
        buffer.reset();
        lock.lock();
        m_running = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
}

} // namespace detail

CommandBuffer::CommandBuffer() : m_commands(std::make_unique<detail::CommandList>()) {}
CommandBuffer::~CommandBuffer() = default;

RenderCommandEncoderPtr CommandBuffer::renderCommandEncoder(const RenderPassDescriptor& descriptor)
{
    std::lock_guard lock(m_mutex);
    if (m_encoderOpen || m_status != CommandBufferStatus::NotEnqueued) {
        reportValidationError("renderCommandEncoder: another encoder is open or the buffer was committed");
        return nullptr;
    }
    const TexturePtr& colour = descriptor.colorAttachments[0].texture;
    const TexturePtr& depth = descriptor.depthAttachment.texture;
    if (!colour && !depth) {
        reportValidationError("renderCommandEncoder: the pass has no attachment");
        return nullptr;
    }
    if (colour && colour->pixelFormat() != PixelFormat::RGBA8Unorm && colour->pixelFormat() != PixelFormat::BGRA8Unorm) {
        reportValidationError("renderCommandEncoder: colour attachment format is not renderable");
        return nullptr;
    }
    if (depth && depth->pixelFormat() != PixelFormat::Depth32Float) {
        reportValidationError("renderCommandEncoder: depth attachment format is not a depth format");
        return nullptr;
    }
    if ((colour && descriptor.colorAttachments[0].level >= colour->mipmapLevelCount()) ||
        (depth && descriptor.depthAttachment.level >= depth->mipmapLevelCount())) {
        reportValidationError("renderCommandEncoder: attachment level out of range");
        return nullptr;
    }
    detail::RenderPass pass;
    pass.descriptor = descriptor;
    m_commands->passes.emplace_back(std::move(pass));
    m_encoderOpen = true;
    auto* stored = &std::get<detail::RenderPass>(m_commands->passes.back());
    return std::make_shared<RenderCommandEncoder>(shared_from_this(), stored);
}

RenderCommandEncoderPtr CommandBuffer::renderCommandEncoder(const RenderPassDescriptorPtr& descriptor)
{
    if (!descriptor) {
        reportValidationError("renderCommandEncoder: no render pass descriptor");
        return nullptr;
    }
    return renderCommandEncoder(*descriptor);
}

BlitCommandEncoderPtr CommandBuffer::blitCommandEncoder()
{
    std::lock_guard lock(m_mutex);
    if (m_encoderOpen || m_status != CommandBufferStatus::NotEnqueued) {
        reportValidationError("blitCommandEncoder: another encoder is open or the buffer was committed");
        return nullptr;
    }
    m_commands->passes.emplace_back(detail::BlitPass{});
    m_encoderOpen = true;
    return std::make_shared<BlitCommandEncoder>(shared_from_this());
}

void CommandBuffer::presentDrawable(const DrawablePtr& drawable)
{
    if (drawable)
        m_drawables.push_back(drawable);
}

void CommandBuffer::addScheduledHandler(Handler handler)
{
    if (handler)
        m_scheduled.push_back(std::move(handler));
}

void CommandBuffer::addCompletedHandler(Handler handler)
{
    if (handler)
        m_completed.push_back(std::move(handler));
}

void CommandBuffer::commit()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_status != CommandBufferStatus::NotEnqueued) {
            reportValidationError("commit: command buffer already committed");
            return;
        }
        if (m_encoderOpen) {
            // An encoder left open is closed here rather than losing the frame.
            reportValidationError("commit: an encoder was not ended");
            m_encoderOpen = false;
        }
        m_status = CommandBufferStatus::Committed;
    }
    // The timeline's thread that cannot start (no memory, no thread left)
    // leaves the work to this thread.
    detail::Executor* timeline = nullptr;
    try {
        timeline = &detail::Executor::instance();
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    if (timeline != nullptr)
        timeline->submit(shared_from_this());
    else
        execute();
}

void CommandBuffer::execute()
{
    {
        std::lock_guard lock(m_mutex);
        m_status = CommandBufferStatus::Scheduled;
    }
    // Work that runs out of memory ends the buffer with the Error status:
    // nothing is presented, and the completed handlers run all the same, as
    // those who wait on the buffer (a frame's slot) must hear of its end.
    bool failed = false;
    Statistics stats;
    std::shared_ptr<const std::vector<std::shared_ptr<const void>>> retained;
    try {
        for (auto& h : m_scheduled)
            h(*this);
        // Kept alive past this buffer where a pass remembers draws that use them.
        retained = std::make_shared<const std::vector<std::shared_ptr<const void>>>(std::move(m_commands->retained));
        m_commands->retained.clear();
        unsigned renderPasses = 0;
        for (const auto& pass : m_commands->passes) {
            if (const auto* render = std::get_if<detail::RenderPass>(&pass)) {
                detail::executeRenderPassReusingOpening(*render, renderPasses++, retained, stats);
            } else {
                for (const Texture* t : std::get<detail::BlitPass>(pass).mipmapTargets)
                    detail::generateMipmaps(*t);
            }
        }
        for (auto& d : m_drawables)
            d->present();
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    {
        std::lock_guard lock(m_mutex);
        m_statistics = stats;
        if (failed)
            m_status = CommandBufferStatus::Error;
    }
    for (auto& h : m_completed) {
        try {
            h(*this);
        } catch (const std::bad_alloc&) {
        }
    }
    // Resources are released now rather than when the last reference to the
    // buffer goes, as a GPU would release them.
    m_scheduled.clear();
    m_completed.clear();
    m_drawables.clear();
    m_commands->retained.clear();
    retained.reset();
    {
        std::lock_guard lock(m_mutex);
        if (!failed)
            m_status = CommandBufferStatus::Completed;
        m_finished = true;
    }
    m_done.notify_all();
}

void CommandBuffer::waitUntilCompleted()
{
    std::unique_lock lock(m_mutex);
    if (m_status == CommandBufferStatus::NotEnqueued)
        return; // never committed: nothing will complete
    m_done.wait(lock, [&] { return m_finished; });
}

CommandBufferStatus CommandBuffer::status() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

Statistics CommandBuffer::statistics() const
{
    std::lock_guard lock(m_mutex);
    return m_statistics;
}

} // namespace MTL
