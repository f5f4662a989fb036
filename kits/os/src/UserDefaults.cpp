/*
 * Stores each record in a file of its own, named after its key, in one folder. Operations on a key
 * check its length before a path is made from it, then leave the reading, writing or moving to the
 * detail functions. Failures come back as a result, with a reason where the caller can take one.
 */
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
    // Key "a/B" becomes "k612f42.rec": hex keeps separators out of the name and holds "a" and "A"
    // apart even where the file system ignores case. An empty key gives "k.rec".
    std::string name = "k";
    // Unsigned, because a negative char would index outside kHex.
    for (unsigned char c : key) {
        name += kHex[c >> 4];
        name += kHex[c & 0xF];
    }
    name += ".rec";
    return name;
}

namespace {

bool refuse(std::string* reason, const char* why) {
    if (reason != nullptr) {
        *reason = why;
    }
    return false;
}

constexpr const char* kKeyTooLong = "the key is too long";

} // namespace

bool UserDefaults::setData(std::string_view key, std::span<const std::uint8_t> bytes, std::string* reason) {
    if (key.size() > kMaxKeyBytes) {
        return refuse(reason, kKeyTooLong);
    }
    if (bytes.size() > kMaxRecordBytes) {
        return refuse(reason, "the record is larger than 16 MiB");
    }
    return detail::writeFileAtomically(pathForKey(key), bytes, reason);
}

UserDefaults::Record UserDefaults::recordForKey(std::string_view key) const {
    Record record;
    if (key.size() > kMaxKeyBytes) {
        return record;  // no such key can have been stored
    }
    detail::FileRead read = detail::readWholeFile(pathForKey(key), kMaxRecordBytes);
    switch (read.outcome) {
    case detail::FileRead::Outcome::Read:
        record.state = Record::State::Stored;
        record.bytes = std::move(read.bytes);
        break;
    case detail::FileRead::Outcome::Absent:
        // Not an error: the record keeps its initial state and gets no reason.
        break;
    case detail::FileRead::Outcome::Unreadable:
        record.state = Record::State::Unreadable;
        record.reason = std::move(read.reason);
        break;
    }
    return record;
}

std::optional<std::vector<std::uint8_t>> UserDefaults::dataForKey(std::string_view key) const {
    Record record = recordForKey(key);
    // Absent and unreadable look the same here; a caller that must tell them apart needs
    // recordForKey().
    if (record.state != Record::State::Stored) {
        return std::nullopt;
    }
    return std::move(record.bytes);
}

bool UserDefaults::moveObject(std::string_view fromKey, std::string_view toKey, std::string* reason) {
    if (fromKey.size() > kMaxKeyBytes || toKey.size() > kMaxKeyBytes) {
        return refuse(reason, kKeyTooLong);
    }
    return detail::moveWithoutReplacing(pathForKey(fromKey), pathForKey(toKey), reason);
}

void UserDefaults::removeStaleTemporaries(std::string_view key) const {
    if (key.size() <= kMaxKeyBytes) {
        detail::removeStaleTemporaries(pathForKey(key));
    }
}

bool UserDefaults::removeObjectForKey(std::string_view key) {
    if (key.size() > kMaxKeyBytes) {
        return false;
    }
    const std::filesystem::path path = pathForKey(key);
    if (::unlink(path.c_str()) != 0) {
        // A record that was not there counts as removed; other failures give false.
        return errno == ENOENT;
    }
    detail::syncFolder(m_folder);
    return true;
}

} // namespace os
