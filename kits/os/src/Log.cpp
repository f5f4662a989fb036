/*
 * Writes each line to the installed sink, or with a local time stamp to stderr when there is none,
 * one caller at a time.
 */
#include "os/Log.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace os {
namespace {

std::mutex g_mutex;
std::function<void(std::string_view)> g_sink;

} // namespace

void log(std::string_view line) {
    std::lock_guard lock(g_mutex);
    if (g_sink) {
        // Called with the mutex held, so a sink must not call log() or setLogSink().
        g_sink(line);
        return;
    }
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local)) {
        std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
    }
    std::fprintf(stderr, "%s zorva: %.*s\n", stamp, static_cast<int>(line.size()), line.data());
}

void setLogSink(std::function<void(std::string_view line)> sink) {
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

} // namespace os
