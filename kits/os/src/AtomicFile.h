#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// Whole-file reads and crash-safe whole-file writes, shared by the kit's
// stores (user defaults, the Game Center record, the vendor id).
namespace os::detail {

// What reading a whole file found. "Absent" is only a file that is not
// there; one that is there but cannot be read (no permission, too large,
// a folder in its place, an I/O error) is "Unreadable", so that callers
// never take a file they could not read for no file at all.
struct FileRead {
    enum class Outcome { Read, Absent, Unreadable };
    Outcome outcome = Outcome::Absent;
    std::vector<std::uint8_t> bytes;  // the content when Read
    std::string reason;               // why not, for people, when Unreadable
};

// Writes to a temporary file beside the target, flushes it to disk and
// renames it over the target, so a reader sees the old or the new content,
// never a torn one. Creates the folder. False when anything failed, with why
// in `reason` when given; the old file then stays.
bool writeFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         std::string* reason = nullptr);

// The file's bytes, unless it is absent, not a regular file, unreadable or
// longer than maxBytes (also when it grows past that while it is read).
FileRead readWholeFile(const std::filesystem::path& path, std::size_t maxBytes = SIZE_MAX);

// Removes the temporary files that writers of `target` killed mid-write left
// beside it. A temporary file still held by a live writer stays.
void removeStaleTemporaries(const std::filesystem::path& target);
// The same for every target in the folder: a store of many records (the
// cloud's), whose keys a later start does not know in advance.
void removeStaleTemporariesIn(const std::filesystem::path& folder);

// Renames `from` to `to` unless something is already at `to`. False, with
// why in `reason` when given, when it could not.
bool moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                          std::string* reason = nullptr);

// Flushes the folder's entries (a rename or an unlink) to disk.
void syncFolder(const std::filesystem::path& folder);

} // namespace os::detail
