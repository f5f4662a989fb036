#include "os/Profile.h"

#include <cstdlib>
#include <mutex>

namespace os {
namespace {

std::mutex g_profileMutex;
std::filesystem::path g_folder;

std::filesystem::path defaultFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::filesystem::path(xdg) / "zorva";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "zorva";
    }
    return std::filesystem::current_path() / "profile";
}

} // namespace

void setProfileFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(g_profileMutex);
    g_folder = folder;
}

std::filesystem::path profileFolder() {
    std::lock_guard lock(g_profileMutex);
    if (g_folder.empty()) {
        g_folder = defaultFolder();
    }
    return g_folder;
}

} // namespace os
