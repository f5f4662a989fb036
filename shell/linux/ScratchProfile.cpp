#include "shell/linux/ScratchProfile.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <charconv>
#include <memory>
#include <system_error>
#include <vector>

#include "os/Profile.h"

namespace shell {
namespace {

constexpr std::string_view kPrefix = "zorva-profile-";

std::filesystem::path temporaryFolder() {
    std::error_code ec;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : temporary;
}

// Whether the process that made a copy named `name` may still run: a name
// without a process number (made before copies were named after their
// process) is answered by its lock alone.
bool makerMayRun(std::string_view name) {
    const std::string_view rest = name.substr(kPrefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return false;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    if (error != std::errc() || end != rest.data() + dash || pid <= 0) return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

ScratchProfile::~ScratchProfile() {
    if (m_folder.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
}

bool ScratchProfile::copy(const std::filesystem::path& profile, std::string& error) {
    const std::filesystem::path temporary = temporaryFolder();
    // Named after this process, so that a start meanwhile can tell it from
    // one whose run is gone before this run has locked it.
    std::string pattern = (temporary / (std::string(kPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a folder for a copy of the profile in " + temporary.string();
        return false;
    }
    m_folder = pattern;
    std::error_code ec;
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

int ScratchProfile::removeAbandoned() {
    std::error_code ec;
    std::vector<std::filesystem::path> copies;
    for (std::filesystem::directory_iterator it(temporaryFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (name.rfind(kPrefix, 0) != 0 || !it->is_directory(kind) || it->is_symlink(kind)) continue;
        copies.push_back(it->path());
    }
    int removed = 0;
    for (const std::filesystem::path& copy : copies) {
        if (makerMayRun(copy.filename().string())) continue;
        std::unique_ptr<os::ProfileLock> lock;
        std::string why;
        if (os::ProfileLock::acquire(copy, lock, why) != os::ProfileLock::Result::Locked) continue;
        std::filesystem::remove_all(copy, ec);
        removed += ec ? 0 : 1;
    }
    return removed;
}

} // namespace shell
