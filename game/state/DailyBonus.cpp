#include "game/state/DailyBonus.h"

#include <algorithm>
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

} // namespace

std::optional<std::int64_t> DailyBonus::secondsUntilOpen(std::int64_t now) const {
    if (!m_timepoint || *m_timepoint >= kLatestServerTime) return std::nullopt;
    // A reference time ahead of now (a server once a day ahead) counts from
    // itself all the same: its day and every day before it are claimed.
    const std::int64_t elapsed = now - *m_timepoint;
    if (elapsed <= kDaySeconds) return kDaySeconds - elapsed;
    if (!isOnLocalDay(*m_timepoint, now)) return std::nullopt;
    // The last hour of the day the clocks go back: the gift opens when the
    // next local day begins, which a day and a half after the reference time
    // is sure to have.
    const std::optional<std::int64_t> nextDay =
        progressServices().localDayStart(*m_timepoint + kDaySeconds + kDaySeconds / 2, 0, 0, 1);
    return nextDay && *nextDay - 1 > now ? *nextDay - 1 - now : 1;
}

DailyBonusResult DailyBonus::claim() {
    DailyBonusResult result;
    const std::optional<std::int64_t> now = progressServices().serverNow();
    if (!now) return result;
    if (!isPlausibleServerTime(*now)) {
        std::fprintf(stderr,
                     "zorva: daily gift: the server's time %lld is before 2020 or past 2100; no gift is given\n",
                     static_cast<long long>(*now));
        return result;
    }

    // A reference time past any an honest server can give was stored by an
    // older version that took such a time, or by an edited save. It is set
    // aside once, as a claim of today (the gift may have been given today
    // on its account), so that the player is not kept waiting for ever.
    if (m_timepoint && *m_timepoint >= kLatestServerTime) {
        std::fprintf(stderr, "zorva: daily gift: the last claim's time %lld is past 2100; today counts as claimed\n",
                     static_cast<long long>(*m_timepoint));
        m_timepoint = progressServices().localDayStart(now, 0, 0, 1);
    }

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

bool DailyBonus::isAvailable() const {
    const std::optional<std::int64_t> now = progressServices().serverNow();
    return now && isPlausibleServerTime(*now) && !secondsUntilOpen(*now);
}

Json::Value DailyBonus::toJson() const {
    Json::Value value(Json::objectValue);
    if (m_timepoint) value["m_timepoint"] = static_cast<Json::Int64>(*m_timepoint);
    return value;
}

void DailyBonus::fromJson(const Json::Value& value) {
    utils::expectObject(value, "m_dailyBonus");
    if (value.isMember("m_timepoint")) m_timepoint = utils::readTimePoint(value["m_timepoint"]);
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
