#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/state/TextArchive.h"

namespace zorva::textpack {

using Files = std::vector<std::pair<std::string, TextArchive::Bytes>>;

// Every regular file under root/folder for each folder, named by its path
// relative to root with '/' separators, sorted by name so that the same
// tree always packs to the same archive. Throws std::runtime_error for a
// folder that does not exist inside root or a file that cannot be read.
Files collectFiles(const std::filesystem::path& root, const std::vector<std::string>& folders);

// Writes the archive through a temporary file renamed over `out`, so a
// reader never sees half an archive. Throws std::runtime_error on failure.
void writeArchive(const std::filesystem::path& out, const TextArchive::Bytes& archive);

} // namespace zorva::textpack
