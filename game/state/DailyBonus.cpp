#include "game/state/DailyBonus.h"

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

constexpr ClaimedDates::Record kRecord{"m_timepoint", "m_claimedDays", "m_claimedThrough", "m_dailyBonus", "claimed"};

} // namespace

std::optional<std::int64_t> DailyBonus::settledNow() {
    const ProgressServices& clock = progressServices();
    const std::optional<std::int64_t> now = clock.serverNow();
    if (!now) return std::nullopt;
    if (!isPlausibleServerTime(*now)) {
        clock.tellOnce("gift-untrusted", "zorva: daily gift: the server's time " + std::to_string(*now) +
                                             " is before 2020 or past 2100; no gift is given");
        return std::nullopt;
    }
    if (const std::optional<std::int64_t> ahead = m_claims.settle(*now)) {
        clock.tellOnce("gift-ahead", "zorva: daily gift: a claim at " + std::to_string(*ahead) +
                                         " is ahead of the server's time " + std::to_string(*now) +
                                         "; today counts as claimed");
    }
    return now;
}

DailyBonusResult DailyBonus::claim() {
    DailyBonusResult result;
    const std::optional<std::int64_t> now = settledNow();
    if (!now) return result;
    if (m_claims.isClaimed(*now)) {
        result.status = DailyBonusResult::NOT_YET;
        result.secondsLeft = m_claims.secondsUntilOpen(*now);
        return result;
    }
    m_claims.claim(*now);
    // Drawn from the day rather than from the engine's generator, which a
    // recorded run or a script resets to a fixed seed: every gift would be
    // the same. The day's own draw differs from day to day, is the same
    // however often the game is restarted on it, and leaves the generator's
    // sequence to what the levels draw.
    const std::int64_t day = progressServices().localDayStart(now, 0, 0, 1).value_or(*now);
    std::seed_seq seed{static_cast<std::uint32_t>(day), static_cast<std::uint32_t>(day >> 32)};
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
    const std::optional<std::int64_t> now = settledNow();
    return now && !m_claims.isClaimed(*now);
}

Json::Value DailyBonus::toJson() const {
    Json::Value value(Json::objectValue);
    m_claims.write(value, kRecord);
    return value;
}

void DailyBonus::fromJson(const Json::Value& value) {
    if (!value.isObject()) {
        utils::reportSavedLoss("m_dailyBonus " + utils::savedValueText(value) +
                               " is not a record; today counts as claimed");
        m_claims = ClaimedDates();
        m_claims.loseTime();
        return;
    }
    m_claims.read(value, kRecord);
    // An older version kept apart the one day it had counted as claimed
    // ahead of the server's time.
    if (value.isMember("m_claimedAhead")) {
        const std::optional<std::int64_t> ahead = ClaimedDates::savedTime(value["m_claimedAhead"]);
        if (ahead && isPlausibleServerTime(*ahead)) {
            m_claims.remember(*ahead);
        } else {
            utils::reportSavedLoss("m_dailyBonus.m_claimedAhead " + utils::savedValueText(value["m_claimedAhead"]) +
                                   " is no time of a claim; it is left out");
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
