#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Id.h"
#include "game/state/ProgressServices.h"

namespace zorva::testing {

// A server clock the test sets, with local days either of a fixed offset
// from UTC or (without an offset) of the process's time zone, and a record
// of the achievement reports. Installed for its lifetime.
class TestProgressServices : public ProgressServices {
public:
    explicit TestProgressServices(std::optional<std::int64_t> utcOffsetSeconds = 0) : m_offset(utcOffsetSeconds) {
        installProgressServices(this);
    }
    ~TestProgressServices() override { installProgressServices(nullptr); }

    std::optional<std::int64_t> serverNow() const override { return now; }
    std::optional<std::int64_t> localDayStart(std::optional<std::int64_t> time, int hour, int minute,
                                              int second) const override {
        if (!m_offset) return ProgressServices::localDayStart(time, hour, minute, second);
        if (!time) return std::nullopt;
        const std::int64_t local = *time + *m_offset;
        const std::int64_t midnight = local - ((local % 86400) + 86400) % 86400;
        return midnight + hour * 3600 + minute * 60 + second - *m_offset;
    }
    void incrementAchievement(grelt::Id achievement, std::int32_t steps) override {
        increments.emplace_back(achievement, steps);
    }
    void unlockAchievement(grelt::Id achievement) override { unlocks.push_back(achievement); }

    std::optional<std::int64_t> now;
    std::vector<std::pair<grelt::Id, std::int32_t>> increments;
    std::vector<grelt::Id> unlocks;

private:
    std::optional<std::int64_t> m_offset;
};

// 2026-03-10 00:00:00 UTC.
inline constexpr std::int64_t kSomeUtcMidnight = 1773100800;

} // namespace zorva::testing
