/*
 * Keeps one log handler for the whole process, guarded by a mutex, and passes messages to it; with
 * no handler set, messages are dropped.
 */
#include "SPK/Log.h"

#include <mutex>

namespace SPK {

namespace {

std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

LogHandler& logHandler() {
    static LogHandler handler;
    return handler;
}

} // namespace

void setLogHandler(LogHandler handler) {
    std::lock_guard<std::mutex> lock(logMutex());
    logHandler() = std::move(handler);
}

void logMessage(LogLevel level, const std::string& message) {
    // The handler is copied under the lock and called after its release, so it can itself log or
    // call setLogHandler() without deadlocking.
    LogHandler handler;
    {
        std::lock_guard<std::mutex> lock(logMutex());
        handler = logHandler();
    }
    if (handler) handler(level, message);
}

} // namespace SPK
