/*
 * Chooses the folder for the program's data and lets one holder at a time lock it. The choice is
 * settled on first use and shared behind a mutex. acquire() makes the folder it is given if needed
 * and takes a flock on it, held for as long as the ProfileLock lives.
 */
#include "os/Profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>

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
    // Empty means not chosen: the default is worked out once and then kept, whatever happens to
    // the environment later.
    if (g_folder.empty()) {
        g_folder = defaultFolder();
    }
    return g_folder;
}

ProfileLock::Result ProfileLock::acquire(const std::filesystem::path& folder, std::unique_ptr<ProfileLock>& lock,
                                        std::string& error) {
    lock.reset();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot make " + folder.string() + ": " + ec.message();
        return Result::Failed;
    }
    // The lock is on the folder itself, so no lock file is left behind. O_CLOEXEC keeps a started
    // program from inheriting the descriptor and with it the lock.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + folder.string() + ": " + std::generic_category().message(errno);
        return Result::Failed;
    }
    int taken = 0;
    do {
        taken = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (taken != 0 && errno == EINTR);
    if (taken != 0) {
        // Saved because close() may change errno.
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK) {
            return Result::InUse;
        }
        error = "cannot lock " + folder.string() + ": " + std::generic_category().message(why);
        return Result::Failed;
    }
    lock.reset(new ProfileLock(fd));
    return Result::Locked;
}

ProfileLock::~ProfileLock() { ::close(m_fd); }

} // namespace os
