#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace os {

// The local player's Game Center record: the best score per leaderboard and
// the completion of each achievement, kept as JSON in one file of the profile
// ({"scores": {id: score}, "achievements": {id: percent}}) and rewritten
// atomically on every report. The desktop's local player is always signed in.
// A record that cannot be read counts as empty. Main thread only.
class GameCenter {
public:
    explicit GameCenter(std::filesystem::path recordFile);
    // <profile folder>/gamecenter.json
    static std::filesystem::path defaultRecordFile();

    bool isAuthenticated() const { return true; }

    // Keeps the higher of the stored and the reported score. False, with the
    // reason in `error`, when the record could not be written.
    bool reportScore(const std::string& leaderboard, std::int64_t score, std::string& error);
    // Keeps the higher completion, in percent (0 to 100).
    bool reportAchievement(const std::string& achievement, double percentComplete, std::string& error);

    std::map<std::string, std::int64_t> scores() const;
    std::map<std::string, double> achievements() const;

    const std::filesystem::path& recordFile() const { return m_file; }

private:
    std::filesystem::path m_file;
};

} // namespace os
