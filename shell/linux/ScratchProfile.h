#pragma once

#include <filesystem>
#include <string>

namespace shell {

// A copy of a profile folder for a run of the test options that show the
// player's game (--show-window, a pass of the layout check): the run reads
// the player's saved game and settings from it and writes whatever it does
// (a showcase's sample items, the saves at its end) to it, never to the
// profile itself. The copy goes with the object; one a run killed outright
// left behind goes at the next start (removeAbandoned).
class ScratchProfile {
public:
    ScratchProfile() = default;
    ~ScratchProfile();
    ScratchProfile(const ScratchProfile&) = delete;
    ScratchProfile& operator=(const ScratchProfile&) = delete;

    // Copies `profile` (none there: an empty copy) into a new folder under
    // the system's temporary folder, named after this process; false, with
    // why, when it could not.
    bool copy(const std::filesystem::path& profile, std::string& error);
    // The copy; empty before copy() or after it failed.
    const std::filesystem::path& folder() const { return m_folder; }

    // Removes the copies in the temporary folder whose run is gone: the
    // process named in the folder's name has ended and no process holds the
    // folder's lock (the game holds its profile's for as long as it runs).
    // Nothing else there is touched. How many went.
    static int removeAbandoned();

private:
    std::filesystem::path m_folder;
};

} // namespace shell
