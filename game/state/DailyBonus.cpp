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
    if (!m_timepoint) return std::nullopt;
    // The day of a claim that turned out to lie ahead stays claimed when the
    // honest days reach it.
    const bool aheadToday = m_claimedAhead && *m_claimedAhead <= now && isOnLocalDay(*m_claimedAhead, now);
    const std::optional<std::int64_t> left = waitAfter(aheadToday ? *m_claimedAhead : *m_timepoint, now);
    if (!left || !m_claimedAhead || *m_claimedAhead <= now) return left;
    // Opening on that day, the gift waits through it.
    const std::int64_t opens = now + *left;
    if (opens < *m_claimedAhead || !isOnLocalDay(*m_claimedAhead, opens)) return left;
    return *m_claimedAhead - now + waitAfter(*m_claimedAhead, *m_claimedAhead).value_or(0);
}

void DailyBonus::settle(std::int64_t now) {
    if (!m_timepoint || *m_timepoint <= now) return;
    // The last claim lies ahead of this server time: a server that once
    // answered a later day (2099-12-31, say), an older version that took a
    // time past 2100, or a record that could not be read. The claim was
    // made on a day no later than today, so today counts as claimed; the
    // gift opens with the next day instead of waiting for the claim's.
    // That day itself stays claimed (m_claimedAhead), so a server that
    // alternates between the two days gives each day's gift once.
    std::fprintf(stderr, "zorva: daily gift: the last claim's time %lld is ahead of the server's %lld; today counts as claimed\n",
                 static_cast<long long>(*m_timepoint), static_cast<long long>(now));
    if (isPlausibleServerTime(*m_timepoint)) m_claimedAhead = *m_timepoint;
    m_timepoint = progressServices().localDayStart(now, 0, 0, 1);
}

DailyBonusResult DailyBonus::claim() {
    // Tried on a copy: a claim refused changes nothing (a look at the gift,
    // isAvailable, settles a reference time ahead of the server's), and only
    // one granted stamps its day.
    DailyBonus trial = *this;
    const DailyBonusResult result = trial.claimOnce();
    if (result.status == DailyBonusResult::GRANTED) *this = trial;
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

    m_timepoint = progressServices().localDayStart(now, 0, 0, 1);
    // Drawn from the day rather than from the engine's generator, which a
    // recorded run or a script resets to a fixed seed: every gift would be
    // the same. The day's own draw differs from day to day, is the same
    // however often the game is restarted on it, and leaves the generator's
    // sequence to what the levels draw.
    std::seed_seq seed{static_cast<std::uint32_t>(*m_timepoint), static_cast<std::uint32_t>(*m_timepoint >> 32)};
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
    if (m_claimedAhead) value["m_claimedAhead"] = static_cast<Json::Int64>(*m_claimedAhead);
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
        m_claimedAhead.reset();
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
    if (value.isMember("m_claimedAhead")) {
        const Json::Value& time = value["m_claimedAhead"];
        if (isSavedTime(time)) {
            m_claimedAhead = utils::readTimePoint(time);
        } else {
            utils::reportSavedLoss("m_dailyBonus.m_claimedAhead " + utils::savedValueText(time) +
                                   " is not a time; it is left out");
        }
    }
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
