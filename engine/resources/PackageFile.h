#pragma once

#include "engine/resources/ResourceFileSystem.h"

#include <string>
#include <string_view>
#include <vector>

namespace grelt {

// What a package file may list besides resource paths.
enum class PackageEntries {
    // Anything but a text refuses the whole file.
    PathsOnly,
    // Texts are paths; other values are passed over (the game's reader).
    SkipOthers,
};

// Reads a ".package" file (a JSON array of resource paths) and appends its
// paths, in order, to `paths`. A file that cannot be opened or parsed, is
// above the size limit of JSON files, or whose top value is not an array
// (or, with PathsOnly, that holds anything but texts) appends nothing and
// gives false; *why (when given) then says which, naming the file, and is
// empty only for a file that cannot be opened.
//
// The common form, an array of plain texts, is read without building a
// JSON document, so that a listing costs about a hash insert per path; any
// other form (comments, escapes) goes through the JSON reader.
bool readPackageFile(ResourceFileSystem& fileSystem, std::string_view path, std::vector<std::string>& paths,
                     std::string* why = nullptr, PackageEntries entries = PackageEntries::PathsOnly);
// The same through the installed resource manager's file system.
bool readPackageFile(std::string_view path, std::vector<std::string>& paths);

} // namespace grelt
