#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Id.h"
#include "game/app/GameServices.h"
#include "game/state/ProgressServices.h"

namespace zorva::testing {

// A server clock the test sets, with local days either of a fixed offset
// from UTC or (without an offset) of the process's time zone, and a record
// of the achievement reports. Put into the given services table for its
// lifetime (the one before it comes back after).
class TestProgressServices : public ProgressServices {
public:
    explicit TestProgressServices(GameServices& table, std::optional<std::int64_t> utcOffsetSeconds = 0)
        : m_table(table), m_previous(table.progress), m_offset(utcOffsetSeconds) {
        m_table.progress = this;
    }
    ~TestProgressServices() override { m_table.progress = m_previous; }

    std::optional<std::int64_t> serverNow() const override { return now; }
    std::optional<std::int64_t> localDayStart(std::optional<std::int64_t> time, int hour, int minute,
                                              int second) const override {
        if (!m_offset) return ProgressServices::localDayStart(time, hour, minute, second);
        if (!time) return std::nullopt;
        const std::int64_t local = *time + *m_offset;
        const std::int64_t midnight = local - ((local % 86400) + 86400) % 86400;
        return midnight + hour * 3600 + minute * 60 + second - *m_offset;
    }
    void incrementAchievement(grelt::Id achievement, std::int32_t steps) const override {
        increments.emplace_back(achievement, steps);
    }
    void unlockAchievement(grelt::Id achievement) const override { unlocks.push_back(achievement); }

    std::optional<std::int64_t> now;
    // Reports are records of the test, not state of the services.
    mutable std::vector<std::pair<grelt::Id, std::int32_t>> increments;
    mutable std::vector<grelt::Id> unlocks;

private:
    GameServices& m_table;
    const ProgressServices* m_previous;
    std::optional<std::int64_t> m_offset;
};

// 2026-03-10 00:00:00 UTC.
inline constexpr std::int64_t kSomeUtcMidnight = 1773100800;

// Zones as POSIX rules, which need no zone database: zones the game is
// played in, right for 2027-03 (before America's summer time).
inline constexpr const char* kUtc = "UTC0";
inline constexpr const char* kTokyo = "JST-9";
inline constexpr const char* kAdak = "HST10HDT,M3.2.0,M11.1.0";
inline constexpr const char* kKiritimati = "<+14>-14";
inline constexpr const char* kKathmandu = "<+0545>-5:45";

// 2027-03-DD HH:MM:SS UTC.
inline std::int64_t march(int day, int hour, int minute = 0, int second = 0) {
    std::tm fields{};
    fields.tm_year = 2027 - 1900;
    fields.tm_mon = 2;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return static_cast<std::int64_t>(timegm(&fields));
}

// 2099-12-30 12:00 UTC: a server time that is wrong, yet of the years the
// game trusts.
inline constexpr std::int64_t k2099 = 4102315200;

// The process's time zone for a test's lifetime (the one before comes back
// after); setZone changes it on the way.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        const char* before = std::getenv("TZ");
        m_had = before != nullptr;
        if (m_had) m_before = before;
        setZone(zone);
    }
    ~ScopedZone() {
        if (m_had) {
            setenv("TZ", m_before.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

    static void setZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    std::string m_before;
    bool m_had = false;
};

} // namespace zorva::testing
