#include "game/state/ClaimedDates.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <json/value.h>

#include "game/state/ProgressServices.h"
#include "game/state/SerializationUtils.h"

namespace zorva {

namespace {

constexpr std::int64_t kDaySeconds = 86400;

// A calendar date of the zone in force: its first instant, and the first
// instant of the date after it.
struct Date {
    std::int64_t start = 0;
    std::int64_t end = 0;

    bool holds(std::int64_t time) const { return time >= start && time < end; }
};

std::optional<Date> dateOf(std::int64_t time) {
    const ProgressServices& clock = progressServices();
    const std::optional<std::int64_t> start = clock.localDayStart(time, 0, 0, 0);
    if (!start) return std::nullopt;
    // A date lasts 23 to 25 hours: a day and a half after its start lies on
    // the next date (or on the one after, where a zone skipped a date).
    const std::optional<std::int64_t> next = clock.localDayStart(*start + kDaySeconds + kDaySeconds / 2, 0, 0, 0);
    if (!next) return std::nullopt;
    // Time-zone rules can put a date's midnight where it does not exist;
    // the date always holds the time it was asked for.
    return Date{std::min(*start, time), std::max(*next, time + 1)};
}

std::string fieldName(const ClaimedDates::Record& keys, const char* key) {
    return std::string(keys.field) + "." + key;
}

bool claimedWithin(const ClaimedDates& claims, const Date& date) {
    if (claims.through && *claims.through >= date.start) return true;
    if (claims.last && date.holds(*claims.last)) return true;
    const auto after = std::lower_bound(claims.earlier.begin(), claims.earlier.end(), date.start);
    return after != claims.earlier.end() && *after < date.end;
}

} // namespace

bool ClaimedDates::isClaimed(std::int64_t now) const {
    const std::optional<Date> today = dateOf(now);
    // A time no date can be found for gives nothing that was ever given.
    if (!today) return !empty();
    return claimedWithin(*this, *today);
}

std::int64_t ClaimedDates::secondsUntilOpen(std::int64_t now) const {
    std::optional<Date> date = dateOf(now);
    if (!date || !claimedWithin(*this, *date)) return 0;
    // Each step passes a date a claim falls on, or every date up to the
    // floor's: the list, the last claim and the floor bound the steps.
    for (std::size_t step = 0; date && step < earlier.size() + 3; ++step) {
        if (through && *through >= date->end) {
            // Every date up to the floor's is claimed: on from the floor's.
            date = dateOf(*through);
            continue;
        }
        date = dateOf(date->end);
        if (date && !claimedWithin(*this, *date)) return date->start - now;
    }
    return kDaySeconds;
}

std::optional<std::int64_t> ClaimedDates::settle(std::int64_t now) {
    std::optional<std::int64_t> ahead;
    if (last && *last > now) {
        // Today's own claim, when one is remembered, becomes the last: a
        // clock wound back day by day over dates claimed then keeps the
        // list as long as it was.
        const std::optional<Date> today = dateOf(now);
        auto own = earlier.end();
        for (auto at = earlier.begin(); today && at != earlier.end() && *at <= now; ++at) {
            if (today->holds(*at)) own = at;
        }
        if (own != earlier.end()) {
            ahead = std::exchange(last, *own);
            earlier.erase(own);
        } else {
            ahead = std::exchange(last, now);
        }
        remember(*ahead, now);
    }
    if (through && *through > now) {
        if (!ahead) ahead = through;
        through = now;
        std::erase_if(earlier, [now](std::int64_t time) { return time <= now; });
    }
    return ahead;
}

void ClaimedDates::claim(std::int64_t now) {
    if (const std::optional<std::int64_t> before = std::exchange(last, now)) remember(*before, now);
}

void ClaimedDates::remember(std::int64_t time, std::optional<std::int64_t> now) {
    if (!isPlausibleServerTime(time) || (through && time <= *through) || (last && time == *last)) return;
    const auto at = std::lower_bound(earlier.begin(), earlier.end(), time);
    if (at != earlier.end() && *at == time) return;
    earlier.insert(at, time);
    forgetBeyondRemembered(now);
}

void ClaimedDates::forgetBeyondRemembered(std::optional<std::int64_t> now) {
    if (earlier.size() <= kRemembered) return;
    if (!now) {
        const auto kept = earlier.end() - static_cast<std::ptrdiff_t>(kRemembered);
        through = std::max(through.value_or(kept[-1]), kept[-1]);
        earlier.erase(earlier.begin(), kept);
        return;
    }
    // The oldest claim goes into the floor, which never stands past the
    // server's now: when every claim remembered is ahead of it (a clock
    // wound back far), the one furthest ahead is let go instead.
    while (earlier.size() > kRemembered) {
        if (earlier.front() <= *now) {
            through = std::max(through.value_or(earlier.front()), earlier.front());
            earlier.erase(earlier.begin());
        } else {
            earlier.pop_back();
        }
    }
}

void ClaimedDates::loseTime() {
    if (const std::optional<std::int64_t> before = std::exchange(last, kUnknownClaim)) remember(*before);
}

void ClaimedDates::write(Json::Value& object, const Record& keys) const {
    if (last) object[keys.last] = static_cast<Json::Int64>(*last);
    if (!earlier.empty()) {
        Json::Value list(Json::arrayValue);
        for (const std::int64_t time : earlier) list.append(static_cast<Json::Int64>(time));
        object[keys.earlier] = std::move(list);
    }
    if (through) object[keys.through] = static_cast<Json::Int64>(*through);
}

std::optional<std::int64_t> ClaimedDates::savedTime(const Json::Value& value) {
    if (!value.isNumeric() || std::isnan(value.asDouble())) return std::nullopt;
    return utils::readTimePoint(value);
}

void ClaimedDates::read(const Json::Value& object, const Record& keys) {
    // A value that cannot be read says nothing of when the last claim was,
    // which may have been today: today counts as claimed, never open again
    // (a claim time written as text would otherwise pay twice).
    const auto lost = [&](const char* key, const std::string& what) {
        utils::reportSavedLoss(fieldName(keys, key) + " " + utils::savedValueText(object[key]) + " is not " + what +
                               "; today counts as " + keys.claimed);
        loseTime();
    };
    earlier.clear();
    if (object.isMember(keys.last)) {
        if (const std::optional<std::int64_t> time = savedTime(object[keys.last])) {
            last = time;
        } else {
            lost(keys.last, "a time");
        }
    }
    utils::readSavedList(object, keys.earlier, fieldName(keys, keys.earlier), "that are no times of a claim",
                         [this](const Json::Value& value) {
                             const std::optional<std::int64_t> time = savedTime(value);
                             if (!time || !isPlausibleServerTime(*time)) return false;
                             earlier.push_back(*time);
                             return true;
                         });
    if (object.isMember(keys.through)) {
        const std::optional<std::int64_t> floor = savedTime(object[keys.through]);
        if (floor && *floor < kLatestServerTime) {
            through = floor;
        } else {
            // Which dates it held is lost: today may have been one of them.
            lost(keys.through, "a time of the years a claim is made in");
        }
    }
    std::sort(earlier.begin(), earlier.end());
    earlier.erase(std::unique(earlier.begin(), earlier.end()), earlier.end());
    std::erase_if(earlier, [this](std::int64_t time) { return (through && time <= *through) || time == last; });
    forgetBeyondRemembered(std::nullopt);
}

} // namespace zorva
