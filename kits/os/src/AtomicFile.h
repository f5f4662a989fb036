#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

// Whole-file reads and crash-safe whole-file writes, shared by the kit's
// stores (user defaults, the Game Center record, the vendor id).
namespace os::detail {

// Writes to a temporary file beside the target, flushes it to disk and
// renames it over the target, so a reader sees the old or the new content,
// never a torn one. Creates the folder. False when anything failed; the old
// file then stays.
bool writeFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// The file's bytes, or nothing when it is absent, not a regular file,
// unreadable or longer than maxBytes (also when it grows past that while it
// is read).
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path,
                                                       std::size_t maxBytes = SIZE_MAX);

// Flushes the folder's entries (a rename or an unlink) to disk.
void syncFolder(const std::filesystem::path& folder);

} // namespace os::detail
