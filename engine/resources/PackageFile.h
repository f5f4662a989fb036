#pragma once

#include "engine/resources/ResourceFileSystem.h"

#include <string>
#include <string_view>
#include <vector>

namespace grelt {

// Reads a ".package" file (a JSON array of resource paths) and appends its
// paths, in order, to `paths`. A file that cannot be opened or parsed, whose
// top value is not an array, or that holds anything but texts, appends
// nothing and gives false.
bool readPackageFile(ResourceFileSystem& fileSystem, std::string_view path, std::vector<std::string>& paths);
// The same through the installed resource manager's file system.
bool readPackageFile(std::string_view path, std::vector<std::string>& paths);

} // namespace grelt
