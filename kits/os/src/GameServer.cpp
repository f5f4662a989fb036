#include "os/GameServer.h"

#include <mutex>

namespace os {
namespace {

std::mutex g_mutex;
std::string g_url;

} // namespace

void setGameServerUrl(std::string url) {
    std::lock_guard lock(g_mutex);
    g_url = std::move(url);
}

std::string gameServerUrl() {
    std::lock_guard lock(g_mutex);
    return g_url;
}

} // namespace os
