#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Json {
class Value;
}

namespace zorva {

// What is given once per calendar date (the daily gift, the daily quests'
// renewal) remembers when it was given: the instant of each claim, by the
// server's clock. A date is judged in the time zone in force when it is
// asked (the device's, through the installed progress services): it is
// claimed when a claim's instant falls on it there. Instants rather than the
// start of the day a claim fell on, so that a zone changed since (a phone
// that travelled, a zone changed in the settings) still finds the date it
// claimed on, and a date with no claim is never refused: a traveller's new
// date gets its gift.
//
// The server's clock may go back: a claim ahead of it (a server that once
// answered 2099, a clock wound back over days claimed) counts today as
// claimed once (settle), and stays claimed for when the clock reaches it
// again. The claims before the last are remembered one by one, up to
// kRemembered; older ones are forgotten into a floor: every date that starts
// at or before it counts as claimed. The floor never stands past the
// server's now.
class ClaimedDates {
public:
    // Two months of daily claims, and a record of some seven hundred bytes.
    static constexpr std::size_t kRemembered = 64;
    // A claim no honest server time reaches: a record that could not be read
    // stands for a claim whose time is lost, which makes today claimed once.
    static constexpr std::int64_t kUnknownClaim = 4102444800;

    // The saved record's keys and the names its lines go by.
    struct Record {
        const char* last;     // the last claim's instant
        const char* earlier;  // the other claims' instants
        const char* through;  // the floor
        const char* field;    // the record's own key, e.g. "m_dailyBonus"
        const char* claimed;  // what a claimed date is: "claimed", "renewed"
    };

    bool empty() const { return !last && earlier.empty() && !through; }
    // Whether the date `now` falls on is claimed.
    bool isClaimed(std::int64_t now) const;
    // Seconds from `now` until the first later date that is not claimed
    // begins; 0 when the date of `now` is not claimed.
    std::int64_t secondsUntilOpen(std::int64_t now) const;
    // A last claim or a floor ahead of `now` makes the date of `now`
    // claimed; the claim ahead stays remembered. The instant that was ahead,
    // or nothing when none was.
    std::optional<std::int64_t> settle(std::int64_t now);
    // A claim at `now`; the last one before it is remembered.
    void claim(std::int64_t now);
    // A claim at `time` besides the last, remembered when it is of the
    // years a server time can be in (isPlausibleServerTime). Past
    // kRemembered claims, the oldest is forgotten into the floor, which is
    // kept no later than `now` when one is given.
    void remember(std::int64_t time, std::optional<std::int64_t> now = std::nullopt);

    // The keys of the record, each written only when it holds something.
    void write(Json::Value& object, const Record& keys) const;
    // Reads what the keys hold. A value that is no time is told in one line
    // and stands for a claim whose time is lost; entries of the list that
    // are no times of a claim are left out, told in one line. Older records
    // kept the start of the day a claim fell on (00:00:01 local time): read
    // as instants, they name the same dates.
    void read(const Json::Value& object, const Record& keys);
    // A saved time: a number (clamped as utils::readTimePoint does), or
    // nothing for any other value.
    static std::optional<std::int64_t> savedTime(const Json::Value& value);
    // The time of a claim is lost (a record that could not be read): it
    // stands as a claim ahead of every server time, which makes the date
    // the next server time falls on claimed.
    void loseTime();

    std::optional<std::int64_t> last;
    // Ascending, at most kRemembered, none at or before the floor.
    std::vector<std::int64_t> earlier;
    std::optional<std::int64_t> through;

private:
    void forgetBeyondRemembered(std::optional<std::int64_t> now);
};

} // namespace zorva
