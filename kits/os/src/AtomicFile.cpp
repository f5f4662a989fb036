#include "AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace os::detail {
namespace {

std::atomic<unsigned> g_tempCounter{0};

std::string errorText(int error) { return std::generic_category().message(error); }

bool fail(std::string* reason, std::string text) {
    if (reason != nullptr) {
        *reason = std::move(text);
    }
    return false;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Temporary names start with '.' and end in the writer's process id and a
// counter: readers looking for the target's name never mistake a
// half-written one for it, and a later start can tell whose it was.
std::string temporaryPrefix(const std::filesystem::path& target) {
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += ".tmp.";
    return prefix;
}

bool processIsGone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

} // namespace

void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool writeFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         std::string* reason) {
    const std::filesystem::path folder = target.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec && !std::filesystem::is_directory(folder)) {
            return fail(reason, "cannot create its folder " + folder.string() + ": " + ec.message());
        }
    }
    std::string name = temporaryPrefix(target);
    name += std::to_string(::getpid());
    name += '.';
    name += std::to_string(g_tempCounter.fetch_add(1));
    const std::filesystem::path temp = folder / name;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fail(reason, "cannot create a file in " + (folder.empty() ? std::string(".") : folder.string()) +
                                ": " + errorText(errno));
    }
    // Held until the file is closed: a later start removing what killed
    // writers left behind never takes a file that is still being written.
    ::flock(fd, LOCK_EX);
    bool ok = writeAll(fd, bytes.data(), bytes.size());
    ok = ::fsync(fd) == 0 && ok;
    const int writeError = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(reason, "cannot write it: " + errorText(writeError));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temp.c_str());
        return fail(reason, "cannot replace it: " + errorText(renameError));
    }
    syncFolder(folder.empty() ? std::filesystem::path(".") : folder);
    return true;
}

FileRead readWholeFile(const std::filesystem::path& path, std::size_t maxBytes) {
    FileRead result;
    const auto unreadable = [&result](std::string why) {
        result.outcome = FileRead::Outcome::Unreadable;
        result.bytes.clear();
        result.reason = std::move(why);
        return std::move(result);
    };
    // Not waiting on a pipe that was put where the file should be.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing folder on the way (or a file where one should be) means
        // there is no such file either.
        if (errno == ENOENT || errno == ENOTDIR) {
            return result;
        }
        return unreadable(errorText(errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return unreadable(errorText(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return unreadable(S_ISDIR(info.st_mode) ? "a folder is there" : "not a regular file");
    }
    const auto tooLarge = [&] { return "larger than " + std::to_string(maxBytes) + " bytes"; };
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return unreadable(tooLarge());
    }
    result.bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            return unreadable(errorText(error));
        }
        if (n == 0) {
            break;
        }
        if (static_cast<std::size_t>(n) > maxBytes - result.bytes.size()) {
            ::close(fd);
            return unreadable(tooLarge());
        }
        result.bytes.insert(result.bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    result.outcome = FileRead::Outcome::Read;
    return result;
}

namespace {

// Removes, in `folder`, the temporary files whose writers are gone: those
// for whose name `writerAt` tells where the writer's process id starts
// (npos: not a temporary file of interest).
template <class Match>
void removeStaleIn(const std::filesystem::path& folder, Match writerAt) {
    std::error_code ec;
    std::filesystem::directory_iterator entries(folder, ec);
    if (ec) {
        return;
    }
    bool removed = false;
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        const std::size_t at = writerAt(name);
        if (at == std::string::npos) {
            continue;
        }
        pid_t writer = 0;
        const char* first = name.data() + at;
        const auto [end, error] = std::from_chars(first, name.data() + name.size(), writer);
        if (error != std::errc() || end == first || *end != '.' || writer == ::getpid() || !processIsGone(writer)) {
            continue;
        }
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            removed = ::unlink(entry.path().c_str()) == 0 || removed;
        }
        ::close(fd);
    }
    if (removed) {
        syncFolder(folder);
    }
}

} // namespace

void removeStaleTemporaries(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    const std::string prefix = temporaryPrefix(target);
    removeStaleIn(folder, [&prefix](const std::string& name) {
        return name.compare(0, prefix.size(), prefix) == 0 ? prefix.size() : std::string::npos;
    });
}

void removeStaleTemporariesIn(const std::filesystem::path& folder) {
    // "." + the target's name + ".tmp." + the writer's id + "." + a counter.
    constexpr std::string_view marker = ".tmp.";
    removeStaleIn(folder, [marker](const std::string& name) {
        const std::size_t found = name.size() > 1 && name[0] == '.' ? name.find(marker, 1) : std::string::npos;
        return found == std::string::npos ? found : found + marker.size();
    });
}

bool moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to, std::string* reason) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) {
            return fail(reason, errorText(errno));
        }
        // A file system without the no-replace flag: look first.
        struct stat info {};
        if (::lstat(to.c_str(), &info) == 0) {
            return fail(reason, errorText(EEXIST));
        }
        if (::rename(from.c_str(), to.c_str()) != 0) {
            return fail(reason, errorText(errno));
        }
    }
    syncFolder(to.parent_path().empty() ? std::filesystem::path(".") : to.parent_path());
    return true;
}

} // namespace os::detail
