#pragma once

#include <filesystem>

namespace os {

// The folder where this user's saves and settings live. Defaults to
// $XDG_DATA_HOME/zorva (or ~/.local/share/zorva); the shell's --profile
// option replaces it before anything is stored.
void setProfileFolder(const std::filesystem::path& folder);
std::filesystem::path profileFolder();

} // namespace os
