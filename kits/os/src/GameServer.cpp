/*
 * Keeps one process-wide URL behind a mutex; readers get their own copy, empty until one is set.
 */
#include "os/GameServer.h"

#include <mutex>

namespace os {
namespace {

std::mutex g_serverMutex;
std::string g_url;

} // namespace

void setGameServerUrl(std::string url) {
    std::lock_guard lock(g_serverMutex);
    g_url = std::move(url);
}

std::string gameServerUrl() {
    std::lock_guard lock(g_serverMutex);
    return g_url;
}

} // namespace os
