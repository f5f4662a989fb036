#include "shell/linux/ScratchProfile.h"

#include <stdlib.h>

#include <system_error>

namespace shell {

ScratchProfile::~ScratchProfile() {
    if (m_folder.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
}

bool ScratchProfile::copy(const std::filesystem::path& profile, std::string& error) {
    std::error_code ec;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
    if (ec) temporary = "/tmp";
    std::string pattern = (temporary / "zorva-profile-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a folder for a copy of the profile in " + temporary.string();
        return false;
    }
    m_folder = pattern;
    if (std::filesystem::exists(profile, ec)) {
        std::filesystem::copy(profile, m_folder,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                              ec);
        if (ec) {
            error = "cannot copy the profile " + profile.string() + ": " + ec.message();
            std::filesystem::remove_all(m_folder, ec);
            m_folder.clear();
            return false;
        }
    }
    return true;
}

} // namespace shell
