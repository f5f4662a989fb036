#pragma once
// The timeline all committed command buffers run on, in commit order, and
// the entry points that replay recorded passes.
#include "Commands.h"
#include "Metal/MTLCommandBuffer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace MTL::detail {

class Executor {
public:
    static Executor& instance();
    ~Executor();
    // Queues the buffer; runs it on the calling thread, in its turn, when
    // there is no memory to queue it.
    void submit(const std::shared_ptr<CommandBuffer>& buffer);

private:
    Executor();
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Signalled when the queue has emptied and nothing runs.
    std::condition_variable m_idle;
    std::deque<std::shared_ptr<CommandBuffer>> m_queue;
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;
};

// Runs one render pass on the worker threads; adds its counters to stats.
void executeRenderPass(const RenderPass& pass, Statistics& stats);
// Fills levels 1.. of the texture from level 0.
void generateMipmaps(const Texture& texture);

} // namespace MTL::detail
