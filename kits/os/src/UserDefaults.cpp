#include "os/UserDefaults.h"

#include "os/Profile.h"

#include "AtomicFile.h"

#include <cerrno>
#include <unistd.h>

namespace os {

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
    return detail::writeFileAtomically(m_folder / fileNameForKey(key), bytes);
}

std::optional<std::vector<std::uint8_t>> UserDefaults::dataForKey(std::string_view key) const {
    if (key.size() > kMaxKeyBytes) {
        return std::nullopt;
    }
    return detail::readWholeFile(m_folder / fileNameForKey(key), kMaxRecordBytes);
}

bool UserDefaults::removeObjectForKey(std::string_view key) {
    if (key.size() > kMaxKeyBytes) {
        return false;
    }
    const std::filesystem::path path = m_folder / fileNameForKey(key);
    if (::unlink(path.c_str()) != 0) {
        return errno == ENOENT;
    }
    detail::syncFolder(m_folder);
    return true;
}

} // namespace os
