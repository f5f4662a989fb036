#include "os/UserDefaults.h"

#include "os/Profile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {

std::atomic<unsigned> g_tempCounter{0};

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

void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

UserDefaults::UserDefaults(std::filesystem::path folder) : m_folder(std::move(folder)) {}

UserDefaults UserDefaults::standard() {
    return UserDefaults(profileFolder() / "defaults");
}

std::string UserDefaults::fileNameForKey(std::string_view key) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = "k";
    for (unsigned char c : key) {
        name += kHex[c >> 4];
        name += kHex[c & 0xF];
    }
    name += ".rec";
    return name;
}

bool UserDefaults::setData(std::string_view key, std::span<const std::uint8_t> bytes) {
    if (key.size() > kMaxKeyBytes || bytes.size() > kMaxRecordBytes) {
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
    const std::filesystem::path target = m_folder / fileNameForKey(key);
    // Temporary names start with '.' and never end in ".rec": readers never
    // mistake a half-written one for a record.
    const std::filesystem::path temp =
        m_folder / ("." + fileNameForKey(key) + ".tmp." + std::to_string(::getpid()) + "." +
                    std::to_string(g_tempCounter.fetch_add(1)));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    bool ok = writeAll(fd, bytes.data(), bytes.size());
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(m_folder);
    return true;
}

std::optional<std::vector<std::uint8_t>> UserDefaults::dataForKey(std::string_view key) const {
    if (key.size() > kMaxKeyBytes) {
        return std::nullopt;
    }
    const std::filesystem::path path = m_folder / fileNameForKey(key);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> data;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<std::uint64_t>(info.st_size) > kMaxRecordBytes) {
        ::close(fd);
        return std::nullopt;
    }
    data.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        // The file may grow while it is read.
        if (data.size() + static_cast<std::size_t>(n) > kMaxRecordBytes) {
            ::close(fd);
            return std::nullopt;
        }
        data.insert(data.end(), buffer, buffer + n);
    }
    ::close(fd);
    return data;
}

bool UserDefaults::removeObjectForKey(std::string_view key) {
    if (key.size() > kMaxKeyBytes) {
        return false;
    }
    const std::filesystem::path path = m_folder / fileNameForKey(key);
    if (::unlink(path.c_str()) != 0) {
        return errno == ENOENT;
    }
    syncFolder(m_folder);
    return true;
}

} // namespace os
