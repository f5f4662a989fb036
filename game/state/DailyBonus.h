#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Id.h"
#include "game/database/GameCurrency.h"
#include "game/database/ISerializable.h"

namespace zorva {

// The answer of a daily-bonus claim.
struct DailyBonusResult {
    enum Status : std::int32_t { NO_SERVER_TIME = 0, NOT_YET = 1, GRANTED = 2 };

    // "loot_box_1" when granted.
    grelt::Id item;
    std::int32_t itemCount = 0;
    // The receiver grants the amount as soft currency; the kind stays unset.
    GameCurrency currency;
    std::int32_t status = NO_SERVER_TIME;
    // With NOT_YET, the seconds until the claim opens.
    std::int64_t secondsLeft = 0;
};

// The daily gift of loot boxes and soft currency, claimable once per local
// calendar day by the server clock (never the device clock), also on the
// 25-hour day when the clocks go back. The claim only answers what to
// grant; the hangar grants it.
//
// A day once claimed is never claimed again, whatever the server's clock
// does: the days claimed are remembered (the last claim's, m_timepoint, and
// the others, m_claimedDays), and once more than kRememberedDays are, the
// oldest are forgotten into a day up to which every day counts as claimed
// (m_claimedThrough). A clock wound back to a claimed day, and forward again
// over the days it had passed, finds each of them claimed.
//
// A server time outside the years the game trusts (isPlausibleServerTime)
// counts as none. A last claim ahead of the server's time (a server that
// once answered 2099-12-31, an older version that took a time past 2100, a
// record that could not be read) locks the gift no longer than today: the
// first look at the gift (isAvailable; the hangar looks before it offers
// the claim) with an earlier server time counts today as claimed, and the
// gift opens with the next local day that was not claimed. The day of the
// claim ahead stays claimed. Each
// day's gift is drawn from the day itself, not from the engine's generator
// (which runs and scripts reseed): different from one day to the next.
class DailyBonus : public ISerializable {
public:
    static constexpr std::int64_t kDaySeconds = 86400;
    // Claimed days remembered one by one besides the last claim's: two
    // months of daily claims, and a record of some seven hundred bytes.
    static constexpr std::size_t kRememberedDays = 64;

    Json::Value toJson() const override;
    void fromJson(const Json::Value& value) override;

    // Granted: the day stamped and the gift drawn. Refused (no server
    // time, not yet): nothing changes.
    DailyBonusResult claim();
    // Whether a claim now would be granted; a last claim ahead of the
    // server's time is settled first, as a claim would.
    bool isAvailable();

    // A reference time no honest server time reaches: the gift counts as
    // claimed on the day the next server time falls on.
    static constexpr std::int64_t kClaimedToday = 4102444800;

    // 00:00:01 local time of the day of the last claim; absent when never
    // claimed.
    std::optional<std::int64_t> m_timepoint;
    // The other days claimed (each its 00:00:01), in ascending order, at
    // most kRememberedDays. Saved only when there is one.
    std::vector<std::int64_t> m_claimedDays;
    // Every day up to this one (its 00:00:01) counts as claimed: the newest
    // of the days the list forgot. Saved only when present.
    std::optional<std::int64_t> m_claimedThrough;

private:
    DailyBonusResult claimOnce();
    // A last claim ahead of `now` becomes today's claim.
    void settle(std::int64_t now);
    // The claim of the day that `dayStart` (its 00:00:01) opened becomes the
    // last; the one before is remembered.
    void stamp(std::int64_t dayStart);
    // Remembers the day `time` falls on as claimed, forgetting the oldest
    // day into m_claimedThrough past kRememberedDays.
    void remember(std::int64_t time);
    void keepRememberedDaysBounded();
    bool isClaimed(std::int64_t dayStart) const;
    // The seconds until a claim at server time `now` is granted, or nothing
    // when it would be.
    std::optional<std::int64_t> secondsUntilOpen(std::int64_t now) const;
};

// How the hangar shows a paid location bonus: the popup text, the amount,
// and the popup widget's id (empty for kinds without one).
using LocationBonusPresenter =
    std::function<void(const std::string& text, const GameCurrency& amount, const std::string& popupId)>;

// Pays the next pending location bonus of the installed game state, if any:
// one per call. True when a bonus was paid.
bool showPendingLocationBonus(const LocationBonusPresenter& present);

} // namespace zorva
