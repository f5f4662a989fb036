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

    // What reading a key found. A record that is there but cannot be read
    // (no permission, over the size cap, a folder in its place) is
    // Unreadable, never Absent: it must not be mistaken for no record.
    struct Record {
        enum class State { Stored, Absent, Unreadable };
        State state = State::Absent;
        std::vector<std::uint8_t> bytes;  // when Stored
        std::string reason;               // why, when Unreadable
    };

    explicit UserDefaults(std::filesystem::path folder);

    // The process's standard defaults: <profile folder>/defaults.
    static UserDefaults standard();

    // Stores the bytes under the key (an empty record is kept as such).
    // False when the record could not be written or is over the size cap,
    // with why in `reason` when given; the old one then stays.
    bool setData(std::string_view key, std::span<const std::uint8_t> bytes, std::string* reason = nullptr);
    Record recordForKey(std::string_view key) const;
    // The record, or nothing for an absent or unreadable key or a record
    // over the size cap.
    std::optional<std::vector<std::uint8_t>> dataForKey(std::string_view key) const;
    bool removeObjectForKey(std::string_view key);
    // Moves the record of one key to another that holds none, whatever the
    // record is (it need not be readable). False, with why in `reason`
    // when given, when it could not, or the other key holds something.
    bool moveObject(std::string_view fromKey, std::string_view toKey, std::string* reason = nullptr);
    // Removes what writers of the key's record killed mid-write left in the
    // folder; a write still in progress in another process is left alone.
    void removeStaleTemporaries(std::string_view key) const;
    // Records are durable as soon as setData returns; kept for callers that
    // expect to flush.
    bool synchronize() const { return true; }

    const std::filesystem::path& folder() const { return m_folder; }
    // The file that holds the key's record.
    std::filesystem::path pathForKey(std::string_view key) const { return m_folder / fileNameForKey(key); }
    // Keys are hex-encoded so that any text (slashes, dots, NUL) is a safe
    // file name that cannot leave the folder.
    static std::string fileNameForKey(std::string_view key);

private:
    std::filesystem::path m_folder;
};

} // namespace os
