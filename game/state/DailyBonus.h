#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Id.h"
#include "game/database/GameCurrency.h"
#include "game/database/ISerializable.h"
#include "game/state/ClaimedDates.h"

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

// The daily gift of loot boxes and soft currency, claimable once per
// calendar date by the server clock (never the device clock), the date
// judged in the time zone in force when the game asks: the claims are kept
// as instants (ClaimedDates), so winding the clock, changing the zone, or
// both, never gives two gifts on one date, and a date with no claim is
// never refused. A claim ahead of the server's time (a server that once
// answered 2099-12-31, a clock wound back over days claimed) makes today
// claimed once; the gift opens with the next date that was not claimed.
// The claim only answers what to grant; the hangar grants it.
//
// A server time outside the years the game trusts (isPlausibleServerTime)
// counts as none. Each day's gift is drawn from the day itself, not from the
// engine's generator (which runs and scripts reseed): different from one day
// to the next.
class DailyBonus : public ISerializable {
public:
    Json::Value toJson() const override;
    void fromJson(const Json::Value& value) override;

    // Granted: the claim's instant kept and the gift drawn. Refused (no
    // server time, not yet): nothing changes but a claim ahead of the
    // server's time settled, as isAvailable does.
    DailyBonusResult claim();
    // Whether a claim now would be granted; a claim ahead of the server's
    // time is settled first, as a claim would.
    bool isAvailable();

    // The claims: "m_timepoint" is the last one's instant (an older version
    // kept 00:00:01 local time of its day, which names the same date),
    // "m_claimedDays" the others', "m_claimedThrough" the floor.
    ClaimedDates m_claims;

private:
    // The server time a claim goes by, or nothing (told once when the
    // server's time is one the game does not trust); a claim ahead of it
    // settled.
    std::optional<std::int64_t> settledNow();
};

// How the hangar shows a paid location bonus: the popup text, the amount,
// and the popup widget's id (empty for kinds without one).
using LocationBonusPresenter =
    std::function<void(const std::string& text, const GameCurrency& amount, const std::string& popupId)>;

// Pays the next pending location bonus of the installed game state, if any:
// one per call. True when a bonus was paid.
bool showPendingLocationBonus(const LocationBonusPresenter& present);

} // namespace zorva
