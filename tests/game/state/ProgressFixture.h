#pragma once

#include <cstdint>
#include <optional>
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

} // namespace zorva::testing
