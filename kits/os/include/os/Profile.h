#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace os {

// The folder where this user's saves and settings live. Defaults to
// $XDG_DATA_HOME/zorva (or ~/.local/share/zorva); the shell's --profile
// option replaces it before anything is stored.
void setProfileFolder(const std::filesystem::path& folder);
std::filesystem::path profileFolder();

// One copy of the game to a profile: the copy that runs on a profile folder
// holds an advisory lock on the folder itself for as long as it lives, and
// a second copy started on the same folder is told it is in use. The lock
// goes with the process (the kernel lets it go however the process ends, a
// crash or a kill included), so a copy that died leaves nothing behind to
// clear up. Programs the lock's holder starts do not inherit it.
class ProfileLock {
public:
    enum class Result {
        Locked,  // this process holds the folder now
        InUse,   // another process holds it
        Failed,  // the folder could not be made or opened; `error` says why
    };

    // Makes the folder when it is missing, then takes the lock without
    // waiting. `lock` holds it on Locked and is left empty otherwise.
    static Result acquire(const std::filesystem::path& folder, std::unique_ptr<ProfileLock>& lock, std::string& error);

    ~ProfileLock();
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

private:
    explicit ProfileLock(int fd) : m_fd(fd) {}
    int m_fd;
};

} // namespace os
