#include "game/state/DailyBonus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "game/app/GameServices.h"
#include "game/state/GameState.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/ProgressServices.h"
#include "game/state/ScriptData.h"
#include "game/state/SerializationUtils.h"

namespace zorva {

namespace {

constexpr grelt::Id kRewardItem{"loot_box_1"};
constexpr float kRichChance = 0.1f;

struct LocationBonus {
    const char* scriptArgument;
    const char* textKey;
    const char* popupId;
};

// By kind: the solar systems "ss_flamy" to "ss_daar" in story order. The
// last two share their argument and text.
constexpr LocationBonus kLocationBonuses[] = {
    {"flamy", "bonus_text_first_ss_complete", "_bonus_flamy"},
    {"big_planet", "bonus_text_second_ss_complete", "_bonus_bigplanet"},
    {"foggy", "bonus_text_third_ss_complete", ""},
    {"cold", "bonus_text_4_ss_complete", ""},
    {"daar", "bonus_text_5_ss_complete", ""},
    {"daar", "bonus_text_5_ss_complete", ""},
};
constexpr std::int32_t kLocationBonusKinds = 6;

static_assert(DailyBonus::kClaimedToday >= kLatestServerTime, "a closed record must lie past every honest time");

} // namespace

namespace {

// The seconds from `now` until a gift claimed on the day `reference` opens
// (its 00:00:01), or nothing when it is open.
std::optional<std::int64_t> waitAfter(std::int64_t reference, std::int64_t now) {
    const std::int64_t elapsed = now - reference;
    if (elapsed <= DailyBonus::kDaySeconds) return DailyBonus::kDaySeconds - elapsed;
    if (!isOnLocalDay(reference, now)) return std::nullopt;
    // The last hour of the day the clocks go back: the gift opens when the
    // next local day begins, which a day and a half after the reference time
    // is sure to have.
    const std::optional<std::int64_t> nextDay =
        progressServices().localDayStart(reference + DailyBonus::kDaySeconds + DailyBonus::kDaySeconds / 2, 0, 0, 1);
    return nextDay && *nextDay - 1 > now ? *nextDay - 1 - now : 1;
}

} // namespace

std::optional<std::int64_t> DailyBonus::secondsUntilOpen(std::int64_t now) const {
    // The first moment a claim is granted: once the last claim's day is
    // over, then past every day claimed already that it falls on.
    std::int64_t opens = now;
    if (m_timepoint) {
        if (const std::optional<std::int64_t> left = waitAfter(*m_timepoint, now)) opens = now + *left + 1;
    }
    // Each step leaves a remembered day, or every day up to
    // m_claimedThrough, behind.
    for (std::size_t step = 0; step <= m_claimedDays.size() + 1; ++step) {
        const std::optional<std::int64_t> day = progressServices().localDayStart(opens, 0, 0, 1);
        if (!day || !isClaimed(*day)) break;
        const std::int64_t claimed = m_claimedThrough && *day <= *m_claimedThrough ? *m_claimedThrough : *day;
        const std::int64_t from = std::max(opens, claimed);
        opens = from + waitAfter(claimed, from).value_or(0) + 1;
    }
    if (opens == now) return std::nullopt;
    return opens - 1 - now;
}

bool DailyBonus::isClaimed(std::int64_t dayStart) const {
    return (m_claimedThrough && dayStart <= *m_claimedThrough) || (m_timepoint && dayStart == *m_timepoint) ||
           std::binary_search(m_claimedDays.begin(), m_claimedDays.end(), dayStart);
}

void DailyBonus::remember(std::int64_t time) {
    const std::optional<std::int64_t> day = progressServices().localDayStart(time, 0, 0, 1);
    if (!day || (m_claimedThrough && *day <= *m_claimedThrough)) return;
    const auto at = std::lower_bound(m_claimedDays.begin(), m_claimedDays.end(), *day);
    if (at != m_claimedDays.end() && *at == *day) return;
    m_claimedDays.insert(at, *day);
    keepRememberedDaysBounded();
}

void DailyBonus::keepRememberedDaysBounded() {
    if (m_claimedDays.size() <= kRememberedDays) return;
    const auto forgotten = m_claimedDays.end() - static_cast<std::ptrdiff_t>(kRememberedDays);
    m_claimedThrough = std::max(m_claimedThrough.value_or(forgotten[-1]), forgotten[-1]);
    m_claimedDays.erase(m_claimedDays.begin(), forgotten);
}

void DailyBonus::stamp(std::int64_t dayStart) {
    if (m_timepoint && *m_timepoint != dayStart && isPlausibleServerTime(*m_timepoint)) remember(*m_timepoint);
    std::erase(m_claimedDays, dayStart);
    m_timepoint = dayStart;
}

void DailyBonus::settle(std::int64_t now) {
    if (!m_timepoint || *m_timepoint <= now) return;
    // The last claim lies ahead of this server time: a server that once
    // answered a later day (2099-12-31, say), an older version that took a
    // time past 2100, or a record that could not be read. The claim was
    // made on a day no later than today, so today counts as claimed; the
    // gift opens with the next day that was not claimed instead of waiting
    // for the claim's, which stays claimed. (Days counted as claimed are
    // never let go: a clock wound back past them finds them claimed when
    // it comes forward again.)
    std::fprintf(stderr, "zorva: daily gift: the last claim's time %lld is ahead of the server's %lld; today counts as claimed\n",
                 static_cast<long long>(*m_timepoint), static_cast<long long>(now));
    if (const std::optional<std::int64_t> today = progressServices().localDayStart(now, 0, 0, 1)) stamp(*today);
}

DailyBonusResult DailyBonus::claim() {
    // Tried on a copy: a claim refused changes nothing (a look at the gift,
    // isAvailable, settles a claim ahead of the server's time), and only
    // one granted stamps its day.
    DailyBonus trial = *this;
    const DailyBonusResult result = trial.claimOnce();
    if (result.status == DailyBonusResult::GRANTED) *this = std::move(trial);
    return result;
}

DailyBonusResult DailyBonus::claimOnce() {
    DailyBonusResult result;
    const std::optional<std::int64_t> now = progressServices().serverNow();
    if (!now) return result;
    if (!isPlausibleServerTime(*now)) {
        std::fprintf(stderr,
                     "zorva: daily gift: the server's time %lld is before 2020 or past 2100; no gift is given\n",
                     static_cast<long long>(*now));
        return result;
    }
    settle(*now);

    if (const std::optional<std::int64_t> left = secondsUntilOpen(*now)) {
        result.status = DailyBonusResult::NOT_YET;
        result.secondsLeft = *left;
        return result;
    }

    const std::optional<std::int64_t> today = progressServices().localDayStart(now, 0, 0, 1);
    if (!today) return result;
    stamp(*today);
    // Drawn from the day rather than from the engine's generator, which a
    // recorded run or a script resets to a fixed seed: every gift would be
    // the same. The day's own draw differs from day to day, is the same
    // however often the game is restarted on it, and leaves the generator's
    // sequence to what the levels draw.
    std::seed_seq seed{static_cast<std::uint32_t>(*today), static_cast<std::uint32_t>(*today >> 32)};
    std::mt19937 draws(seed);
    const bool rich = std::uniform_real_distribution<float>(0.0f, 1.0f)(draws) < kRichChance;
    const auto inRange = [&draws](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(draws);
    };
    result.currency.amount = rich ? inRange(4000, 5000) : inRange(2000, 3000);
    result.itemCount = rich ? inRange(20, 30) : inRange(10, 20);
    result.item = kRewardItem;
    result.status = DailyBonusResult::GRANTED;
    return result;
}

bool DailyBonus::isAvailable() {
    const std::optional<std::int64_t> now = progressServices().serverNow();
    if (!now || !isPlausibleServerTime(*now)) return false;
    settle(*now);
    return !secondsUntilOpen(*now);
}

Json::Value DailyBonus::toJson() const {
    Json::Value value(Json::objectValue);
    if (m_timepoint) value["m_timepoint"] = static_cast<Json::Int64>(*m_timepoint);
    if (!m_claimedDays.empty()) {
        Json::Value days(Json::arrayValue);
        for (const std::int64_t day : m_claimedDays) days.append(static_cast<Json::Int64>(day));
        value["m_claimedDays"] = std::move(days);
    }
    if (m_claimedThrough) value["m_claimedThrough"] = static_cast<Json::Int64>(*m_claimedThrough);
    return value;
}

namespace {

bool isSavedTime(const Json::Value& value) { return value.isNumeric() && !std::isnan(value.asDouble()); }

} // namespace

void DailyBonus::fromJson(const Json::Value& value) {
    // A record that cannot be read says nothing of when the gift was last
    // given, which may have been today: it is closed for today, never
    // opened again (a claim time written as text would otherwise pay twice).
    if (!value.isObject()) {
        utils::reportSavedLoss("m_dailyBonus " + utils::savedValueText(value) +
                               " is not a record; today counts as claimed");
        m_timepoint = kClaimedToday;
        m_claimedDays.clear();
        m_claimedThrough.reset();
        return;
    }
    if (value.isMember("m_timepoint")) {
        const Json::Value& time = value["m_timepoint"];
        if (isSavedTime(time)) {
            m_timepoint = utils::readTimePoint(time);
        } else {
            utils::reportSavedLoss("m_dailyBonus.m_timepoint " + utils::savedValueText(time) +
                                   " is not a time; today counts as claimed");
            m_timepoint = kClaimedToday;
        }
    }
    if (value.isMember("m_claimedThrough")) {
        const Json::Value& time = value["m_claimedThrough"];
        const std::optional<std::int64_t> through =
            isSavedTime(time) ? std::optional(utils::readTimePoint(time)) : std::nullopt;
        if (through && *through < kLatestServerTime) {
            m_claimedThrough = through;
        } else {
            // Which days it held is lost: today may have been one of them.
            utils::reportSavedLoss("m_dailyBonus.m_claimedThrough " + utils::savedValueText(time) +
                                   " is not a day of the years a claim is made in; today counts as claimed");
            m_timepoint = kClaimedToday;
        }
    }
    // The days claimed besides the last: the list, and the one day an older
    // version remembered as claimed ahead of the server's time. A day that
    // is no time, or none of the years a claim is made in, names no claim.
    m_claimedDays.clear();
    const auto take = [this](const Json::Value& day) {
        if (!isSavedTime(day)) return false;
        const std::int64_t time = utils::readTimePoint(day);
        if (!isPlausibleServerTime(time)) return false;
        m_claimedDays.push_back(time);
        return true;
    };
    utils::readSavedList(value, "m_claimedDays", "m_dailyBonus.m_claimedDays", "that are no days of a claim", take);
    if (value.isMember("m_claimedAhead") && !take(value["m_claimedAhead"])) {
        utils::reportSavedLoss("m_dailyBonus.m_claimedAhead " + utils::savedValueText(value["m_claimedAhead"]) +
                               " is no day of a claim; it is left out");
    }
    std::sort(m_claimedDays.begin(), m_claimedDays.end());
    m_claimedDays.erase(std::unique(m_claimedDays.begin(), m_claimedDays.end()), m_claimedDays.end());
    std::erase_if(m_claimedDays, [this](std::int64_t day) {
        return (m_claimedThrough && day <= *m_claimedThrough) || (m_timepoint && day == *m_timepoint);
    });
    keepRememberedDaysBounded();
}

bool showPendingLocationBonus(const LocationBonusPresenter& present) {
    GameState* state = services().gameState;
    if (state == nullptr) return false;
    PlayerProgressState& progress = *state->m_playerProgressState;
    while (!progress.bonusQueue.empty()) {
        const std::int32_t kind = progress.bonusQueue.front();
        progress.bonusQueue.erase(progress.bonusQueue.begin());
        if (kind < 0 || kind >= kLocationBonusKinds || progress.bonusesGiven.count(kind) != 0) continue;

        const LocationBonus& bonus = kLocationBonuses[kind];
        // Without an answer the bonus is still given, at amount 0.
        GameCurrency amount;
        const ScriptValue answer = callScriptFunction("GetBonusLocationValue", bonus.scriptArgument);
        if (const GameCurrency* currency = answer.instanceOf<GameCurrency>()) amount = *currency;
        const std::string text = guiText(grelt::Id::hash(bonus.textKey));
        state->addCurrency(amount);
        if (present) present(text, amount, bonus.popupId);
        progress.bonusesGiven.insert(kind);
        return true;
    }
    return false;
}

} // namespace zorva
