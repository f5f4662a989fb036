/*
 * Keeps records as files in one folder and tells which of them changed behind this object's back.
 * m_known holds the last content seen for a key, or that it had none; setData and dataForKey
 * update it, so a poll leaves out what was written or read here. The inotify events only name the
 * keys to look at, and comparing with m_known decides. Without a watch, or when its queue
 * overflowed, a poll looks at all stored and known keys instead.
 */
#include "os/CloudStore.h"

#include "os/Profile.h"

#include "AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <sys/inotify.h>
#include <unistd.h>

namespace os {
namespace {

// Takes small letters only, so a file name with capital hex digits is no record and two names
// cannot give one key.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The key of a record file name ("k" + hex of the key + ".rec"); nothing for
// any other file (temporary files, strays).
std::optional<std::string> keyOfFileName(std::string_view name) {
    constexpr std::string_view suffix = ".rec";
    // The shortest name let through, "k.rec", gives the empty key; "k6162.rec" gives "ab".
    if (name.size() < 1 + suffix.size() || name.front() != 'k' || !name.ends_with(suffix)) return std::nullopt;
    const std::string_view hex = name.substr(1, name.size() - 1 - suffix.size());
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string key;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexValue(hex[i]);
        const int low = hexValue(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        key += static_cast<char>(high << 4 | low);
    }
    return key;
}

} // namespace

CloudStore::CloudStore(std::filesystem::path folder) : m_records(std::move(folder)) {
    std::error_code ec;
    std::filesystem::create_directories(m_records.folder(), ec);
    // Writes that a killed process (this device or another) left half done,
    // as the local record's are at start.
    detail::removeStaleTemporariesIn(m_records.folder());
    // The watch starts before the records are read below: a change made in between is then queued
    // for the next poll, where the other order would miss it.
    m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch >= 0 &&
        ::inotify_add_watch(m_watch, m_records.folder().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE) < 0) {
        ::close(m_watch);
        m_watch = -1;
    }
    // Whatever is stored now is the starting point, not a change.
    for (const std::string& key : allKeys()) m_known[key] = m_records.dataForKey(key);
}

CloudStore::~CloudStore() {
    if (m_watch >= 0) ::close(m_watch);
}

std::filesystem::path CloudStore::standardFolder() {
    return profileFolder() / "cloud";
}

bool CloudStore::setData(std::string_view key, std::span<const std::uint8_t> bytes) {
    if (!m_records.setData(key, bytes)) return false;
    m_known[std::string(key)] = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    return true;
}

std::optional<std::vector<std::uint8_t>> CloudStore::dataForKey(std::string_view key) {
    auto record = m_records.dataForKey(key);
    // What is handed out counts as seen: a change first met by this read is not reported by a
    // later poll.
    m_known[std::string(key)] = record;
    return record;
}

std::vector<std::string> CloudStore::allKeys() const {
    std::vector<std::string> keys;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_records.folder(), ec)) {
        if (auto key = keyOfFileName(entry.path().filename().string())) keys.push_back(std::move(*key));
    }
    return keys;
}

void CloudStore::compare(const std::string& key, std::vector<std::string>& changed) {
    auto record = m_records.dataForKey(key);
    const auto known = m_known.find(key);
    // The event raised by this object's own setData ends here, its content being the known one.
    if (known != m_known.end() && known->second == record) return;
    m_known[key] = std::move(record);
    changed.push_back(key);
}

std::vector<std::string> CloudStore::pollChanges() {
    std::set<std::string> touched;
    bool rescan = m_watch < 0;
    if (m_watch >= 0) {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(m_watch, buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Events were dropped, so the names gathered are no longer the full list.
                if (event->mask & IN_Q_OVERFLOW) rescan = true;
                if (event->len > 0) {
                    if (auto key = keyOfFileName(event->name)) touched.insert(std::move(*key));
                }
                // The name's length includes its padding, so this lands on the next event.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }
    if (rescan) {
        // Every stored key, and every known one that may have been removed.
        for (std::string& key : allKeys()) touched.insert(std::move(key));
        for (const auto& [key, record] : m_known) touched.insert(key);
    }
    std::vector<std::string> changed;
    for (const std::string& key : touched) compare(key, changed);
    return changed;
}

} // namespace os
