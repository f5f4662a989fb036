#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Id.h"

namespace zorva {

// What the progression records (daily bonus, quests, statistics) need of the
// online layer, which is built above them: the server clock and the Game
// Center achievements. The game controller installs the online layer's
// forwarders (services().progress) when the game starts; until then no
// server time is known and achievement reports go nowhere. Tests install
// their own clock. Main thread only.
class ProgressServices {
public:
    virtual ~ProgressServices() = default;

    // The server time now in seconds since 1970, or nothing while none is
    // known.
    virtual std::optional<std::int64_t> serverNow() const { return std::nullopt; }
    // The moment on the same local calendar day as `time` at the given time
    // of day, by the device's time zone; nothing when no time is given.
    virtual std::optional<std::int64_t> localDayStart(std::optional<std::int64_t> time, int hour, int minute,
                                                      int second) const;

    virtual void incrementAchievement(grelt::Id /*achievement*/, std::int32_t /*steps*/) const {}
    virtual void unlockAchievement(grelt::Id /*achievement*/) const {}

    // Writes a line about the clock (a server time the game does not trust,
    // a claim ahead of the server's time) to standard error the first time
    // its topic comes up in the services' life, a run: what is wrong with a
    // clock stays wrong from frame to frame.
    void tellOnce(const char* topic, const std::string& line) const;

private:
    mutable std::vector<std::string> m_toldTopics;
};

// The moment on the same local calendar day as `time` at the given time of
// day, by the device's time zone (daylight saving as the zone has it then);
// nothing when no time is given or the moment cannot be represented.
std::optional<std::int64_t> localCalendarDayStart(std::optional<std::int64_t> time, int hour, int minute, int second);

// The server times the daily gift and the daily quests go by: from
// 2020-01-01 up to 2100-01-01 UTC. A server time outside (1970 from a
// server that lost its clock, the year 3000 from one that misread it) is
// no day the player can be living, and is taken for no server time. A time
// inside that is merely wrong (2099 for a session) is a date like any
// other: what it claims counts today as claimed once, when the honest time
// comes back (ClaimedDates).
inline constexpr std::int64_t kEarliestServerTime = 1577836800;
inline constexpr std::int64_t kLatestServerTime = 4102444800;
inline bool isPlausibleServerTime(std::int64_t time) {
    return time >= kEarliestServerTime && time < kLatestServerTime;
}

// The installed services (services().progress); a default set (no server
// time, silent achievements) when none is installed.
const ProgressServices& progressServices();

} // namespace zorva

namespace zorva {

// The text of a key in the current GUI language; empty while no language is
// loaded. A key given as text hashes like an Id, so an item's, location's or
// ship's name is the text under its Id.
std::string guiText(std::uint32_t key);

} // namespace zorva
