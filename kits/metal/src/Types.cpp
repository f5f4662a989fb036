/*
 * Answers basic questions about pixel formats, routes validation messages to a replaceable handler
 * or else to stderr, and forwards the worker count to the thread pool.
 */
#include "Metal/MTLTypes.h"

#include "ThreadPool.h"

#include <cstdio>
#include <mutex>

namespace MTL {

UInteger bytesPerPixel(PixelFormat format)
{
    switch (format) {
    case PixelFormat::RGBA8Unorm:
    case PixelFormat::BGRA8Unorm:
    case PixelFormat::Depth32Float:
        return 4;
    // PVRTC formats land here too, as they have no whole number of bytes per pixel; Texture
    // substitutes 4 for its decoded texels.
    default:
        return 0;
    }
}

bool isPvrtc(PixelFormat format)
{
    return format == PixelFormat::PVRTC_RGB_2BPP || format == PixelFormat::PVRTC_RGB_4BPP ||
           format == PixelFormat::PVRTC_RGBA_2BPP || format == PixelFormat::PVRTC_RGBA_4BPP;
}

namespace {
std::mutex g_validationMutex;
ValidationHandler& validationHandler()
{
    static ValidationHandler handler;
    return handler;
}
} // namespace

void setValidationHandler(ValidationHandler handler)
{
    std::lock_guard lock(g_validationMutex);
    validationHandler() = std::move(handler);
}

void reportValidationError(const std::string& message)
{
    // The lock is held while the handler runs, so a handler must not report an error or set a
    // handler itself: the mutex is not recursive.
    std::lock_guard lock(g_validationMutex);
    if (validationHandler())
        validationHandler()(message);
    else
        std::fprintf(stderr, "Metal validation: %s\n", message.c_str());
}

void setWorkerThreadCount(unsigned count) { detail::ThreadPool::instance().setThreadCount(count); }
unsigned workerThreadCount() { return detail::ThreadPool::instance().threadCount(); }

} // namespace MTL
