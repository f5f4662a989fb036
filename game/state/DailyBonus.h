#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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
// A server time outside the years the game trusts (isPlausibleServerTime)
// counts as none. A reference time ahead of the server's (a server that
// once answered 2099-12-31, an older version that took a time past 2100, a
// record that could not be read) locks the gift no longer than today: the
// first look at the gift (isAvailable; the hangar looks before it offers
// the claim) with an earlier server time counts today as claimed, and the
// gift opens with the next local day. The day of such a claim stays
// claimed, so a server that alternates between two days gives each day's
// gift once. Each day's gift is drawn from the day itself,
// not from the engine's generator (which runs and scripts reseed):
// different from one day to the next.
class DailyBonus : public ISerializable {
public:
    static constexpr std::int64_t kDaySeconds = 86400;

    Json::Value toJson() const override;
    void fromJson(const Json::Value& value) override;

    // Granted: the day stamped and the gift drawn. Refused (no server
    // time, not yet): nothing changes.
    DailyBonusResult claim();
    // Whether a claim now would be granted; a reference time ahead of the
    // server's is settled first, as a claim would.
    bool isAvailable();

    // A reference time no honest server time reaches: the gift counts as
    // claimed on the day the next server time falls on.
    static constexpr std::int64_t kClaimedToday = 4102444800;

    // 00:00:01 local time of the day of the last claim; absent when never
    // claimed.
    std::optional<std::int64_t> m_timepoint;
    // The day (its 00:00:01) of the last claim found ahead of the server's
    // time; absent when there is none. Saved only when present.
    std::optional<std::int64_t> m_claimedAhead;

private:
    DailyBonusResult claimOnce();
    // A reference time ahead of `now` becomes today's claim.
    void settle(std::int64_t now);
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
