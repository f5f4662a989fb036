#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/UserDefaults.h"

namespace os {

// The cloud key-value store of this desktop: byte records in a folder that
// every process (every "device") of the user shares, written atomically one
// record at a time like UserDefaults. A write replaces only its own key.
//
// pollChanges tells which records another process has written or removed
// since this store last wrote, read or reported them; it never blocks. The
// folder is watched with inotify; without it, every poll compares all
// records. One thread uses a store at a time. Temporary files that writers
// killed mid-write left in the folder are removed when a store is made.
class CloudStore {
public:
    explicit CloudStore(std::filesystem::path folder);
    ~CloudStore();
    CloudStore(const CloudStore&) = delete;
    CloudStore& operator=(const CloudStore&) = delete;

    // The process's standard store: <profile folder>/cloud.
    static std::filesystem::path standardFolder();

    // False when the record could not be written; the old one then stays.
    bool setData(std::string_view key, std::span<const std::uint8_t> bytes);
    // The record, or nothing for an absent or unreadable key.
    std::optional<std::vector<std::uint8_t>> dataForKey(std::string_view key);

    // Keys changed by others since the last call, in key order.
    std::vector<std::string> pollChanges();

    const std::filesystem::path& folder() const { return m_records.folder(); }

private:
    void compare(const std::string& key, std::vector<std::string>& changed);
    std::vector<std::string> allKeys() const;

    UserDefaults m_records;
    int m_watch = -1;
    // What this process last knew of each key (nothing: absent).
    std::map<std::string, std::optional<std::vector<std::uint8_t>>> m_known;
};

} // namespace os
