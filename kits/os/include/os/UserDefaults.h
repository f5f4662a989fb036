#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// Byte records by key, one file per key in a folder. A write goes to a
// temporary file that is flushed to disk and then renamed over the record,
// so a reader (in this or another process) sees either the old record or the
// new one, never a torn one, even when the writer dies mid-write.
class UserDefaults {
public:
    // Keys longer than this are refused: their file names would not fit.
    static constexpr std::size_t kMaxKeyBytes = 100;
    // Records larger than this are neither written nor read: a record is a
    // saved game or a setting, far below it, and a file put in the folder
    // by anything else must not make a reader take all the memory there is.
    static constexpr std::size_t kMaxRecordBytes = std::size_t{16} << 20;

    explicit UserDefaults(std::filesystem::path folder);

    // The process's standard defaults: <profile folder>/defaults.
    static UserDefaults standard();

    // Stores the bytes under the key (an empty record is kept as such).
    // False when the record could not be written or is over the size cap;
    // the old one then stays.
    bool setData(std::string_view key, std::span<const std::uint8_t> bytes);
    // The record, or nothing for an absent or unreadable key or a record
    // over the size cap.
    std::optional<std::vector<std::uint8_t>> dataForKey(std::string_view key) const;
    bool removeObjectForKey(std::string_view key);
    // Records are durable as soon as setData returns; kept for callers that
    // expect to flush.
    bool synchronize() const { return true; }

    const std::filesystem::path& folder() const { return m_folder; }
    // Keys are hex-encoded so that any text (slashes, dots, NUL) is a safe
    // file name that cannot leave the folder.
    static std::string fileNameForKey(std::string_view key);

private:
    std::filesystem::path m_folder;
};

} // namespace os
