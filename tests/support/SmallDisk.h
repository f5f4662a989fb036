// A disk that is full for real, for the tests of what the game does when a
// write cannot be made: a memory file system mounted in a child process's
// own mount namespace (as root; elsewhere the child says why it cannot, and
// the test skips), filled until only the room asked for is left. Removing
// the filler frees it.
#pragma once

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace zorva::test {

// In the child: a memory file system of `size` ("64k") at `mountPoint`
// (which must exist), seen by this process alone. Empty when mounted, else
// "skip: " and why not.
inline std::string mountSmallDisk(const std::filesystem::path& mountPoint, const char* size) {
    const std::string options = std::string("size=") + size;
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        return "skip: " + std::string(std::strerror(errno));
    }
    return {};
}

// Fills the disk at `mountPoint` with one more file (`name`) until `room`
// bytes are left; the file's path, or nothing when less than that was left
// already.
inline std::filesystem::path leaveRoom(const std::filesystem::path& mountPoint, std::size_t room,
                                       const char* name = "filler") {
    struct statvfs disk {};
    if (::statvfs(mountPoint.c_str(), &disk) != 0) return {};
    const std::size_t left = disk.f_bavail * disk.f_frsize;
    if (left < room) return {};
    const std::filesystem::path filler = mountPoint / name;
    std::ofstream(filler, std::ios::binary) << std::string(left - room, 'f');
    return filler;
}

// Runs `body` in a child process and hands back what it says (its
// returned text), through a pipe; `status` receives the child's wait
// status.
inline std::string inChildSaying(const std::function<std::string()>& body, int& status) {
    int report[2];
    if (::pipe(report) != 0) return "no pipe: " + std::string(std::strerror(errno));
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        const std::string said = body();
        (void)!::write(report[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    status = -1;
    ::waitpid(child, &status, 0);
    return said;
}

} // namespace zorva::test
