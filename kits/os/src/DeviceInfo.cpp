#include "os/DeviceInfo.h"

#include <mutex>
#include <sys/utsname.h>
#include <thread>

namespace os {
namespace {

std::mutex g_mutex;
std::optional<std::string> g_model;

} // namespace

std::string DeviceInfo::modelIdentifier() {
    {
        std::lock_guard lock(g_mutex);
        if (g_model) {
            return *g_model;
        }
    }
    utsname name{};
    if (uname(&name) != 0) {
        return "unknown";
    }
    return name.machine;
}

void DeviceInfo::setModelIdentifier(std::optional<std::string> model) {
    std::lock_guard lock(g_mutex);
    g_model = std::move(model);
}

unsigned DeviceInfo::hardwareThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

} // namespace os
