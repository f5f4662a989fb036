#include "AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace os::detail {
namespace {

std::atomic<std::uint64_t> g_tempCounter{0};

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
// token: readers looking for the target's name never mistake a
// half-written one for it. The id alone does not make a name unique: in a
// container the ids start again from 1 at every run, so a run killed
// mid-write leaves a file whose name the next run, holding the same id,
// would pick again. The token is random, with a counter folded in.
std::string temporaryPrefix(const std::filesystem::path& target) {
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += ".tmp.";
    return prefix;
}

std::string temporaryToken() {
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        random = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    }
    random ^= g_tempCounter.fetch_add(1) * 0x9E3779B97F4A7C15ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random));
    return text;
}

// Creates a new temporary file for `target` and takes its lock, which the
// writer holds until the file is renamed over the target or removed, so
// that clean-up never takes a file being written. Retries with a new name
// when one is taken, or when a clean-up removed the file between its
// creation and the lock. -1 with errno set when it cannot.
int createLockedTemporary(const std::filesystem::path& target, std::filesystem::path& temp) {
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temp = target.parent_path() /
               (temporaryPrefix(target) + std::to_string(::getpid()) + '.' + temporaryToken());
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        struct stat info {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &info) == 0 && info.st_nlink > 0) return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Syncs the folder that holds `file` without asking for memory: it runs
// once the file is in place, where running out would tell a write or a
// move that was made as one that failed.
void syncFolderOf(const std::filesystem::path& file) {
    const std::string& name = file.native();
    const std::size_t slash = name.rfind('/');
    char folder[PATH_MAX] = ".";
    if (slash == 0) {
        std::strcpy(folder, "/");
    } else if (slash != std::string::npos) {
        if (slash >= sizeof folder) return;
        std::memcpy(folder, name.data(), slash);
        folder[slash] = '\0';
    }
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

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
    std::filesystem::path temp;
    const int fd = createLockedTemporary(target, temp);
    if (fd < 0) {
        return fail(reason, "cannot create a file in " + (folder.empty() ? std::string(".") : folder.string()) +
                                ": " + errorText(errno));
    }
    // The lock is held until the file has its final name: an unlocked
    // temporary file is one whose writer is gone, whatever its process id.
    bool ok = writeAll(fd, bytes.data(), bytes.size());
    ok = ::fsync(fd) == 0 && ok;
    if (!ok) {
        const int writeError = errno;
        ::unlink(temp.c_str());
        ::close(fd);
        return fail(reason, "cannot write it: " + errorText(writeError));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temp.c_str());
        ::close(fd);
        return fail(reason, "cannot replace it: " + errorText(renameError));
    }
    // The content is on disk and in place; closing cannot lose it.
    ::close(fd);
    syncFolderOf(target);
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
// (npos: not a temporary file of interest) and whose lock is free. The lock
// decides, not the process id: ids are reused (a container starts them
// again at 1, so a killed run's id is often the next run's own), and a
// process of another container sharing the folder may hold any id.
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
        if (error != std::errc() || end == first || *end != '.') {
            continue;
        }
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        // Locked, the name must still be the file opened: the name may
        // have been renamed away and its place taken meanwhile.
        struct stat info {};
        struct stat named {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(entry.path().c_str(), &named) == 0 && named.st_dev == info.st_dev && named.st_ino == info.st_ino) {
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
    // "." + the target's name + ".tmp." + the writer's id + "." + a token.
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
    syncFolderOf(to);
    return true;
}

} // namespace os::detail
