#include "game/state/MissionOutcome.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/database/MissionDescription.h"
#include "game/state/ExplorationState.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/PlayerLevel.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/ProgressServices.h"
#include "game/state/ScriptData.h"
#include "game/state/Transaction.h"
#include "game/state/UnlockNextLocations.h"

namespace zorva {

namespace {

// The locations whose completion pays a bonus (its index in the progress
// state's queue) and unlocks an achievement; other locations have neither.
struct LocationReward {
    grelt::Id location;
    std::int32_t bonus;
    grelt::Id achievement;
};

constexpr LocationReward kLocationRewards[] = {
    {SS_FLAMY, 0, grelt::Id("ACHIEVEMENT_COMPLETE_FLAMY")},
    {SS_BIG_PLANET, 1, grelt::Id("ACHIEVEMENT_COMPLETE_BIG_PLANET")},
    {SS_FOGGY, 2, grelt::Id("ACHIEVEMENT_COMPLETE_FOGGY")},
    {SS_COLD, 3, grelt::Id("ACHIEVEMENT_COMPLETE_COLD")},
    {SS_CLOUDY, 4, grelt::Id("ACHIEVEMENT_COMPLETE_CLOUDY")},
    {SS_DAAR, 5, grelt::Id("ACHIEVEMENT_COMPLETE_DAAR_COLONY")},
};

const LocationReward* rewardOf(grelt::Id location) {
    for (const LocationReward& reward : kLocationRewards) {
        if (reward.location == location) return &reward;
    }
    return nullptr;
}

} // namespace

MissionOutcome::MissionOutcome(std::shared_ptr<const MissionDescription> mission, MissionResult result)
    : m_mission(std::move(mission)), m_result(std::move(result)) {}

bool MissionOutcome::apply(GameState& state) {
    const bool first = !m_applied;
    if (!first && m_saved) return false;
    // A lost mission is the player's to play again: nothing of it is kept.
    if (!isWon() || m_mission == nullptr) {
        m_applied = m_saved = true;
        return first;
    }
    // Cut short (memory running out), none of it stays, so that applying it
    // later pays it once; applied, a save cut short is made by a later call.
    Transaction::grant(state, [&] {
        if (m_applied) return;
        write(state);
        m_applied = true;
    });
    m_saved = true;
    return first;
}

events::MissionComplete MissionOutcome::announcement() const {
    events::MissionComplete event(m_mission, isWon());
    event.loot = std::make_shared<Inventory>(getLoot());
    event.xp = getXp();
    event.soft = getSoft();
    event.explorationContainers = getExplorationContainers();
    return event;
}

GameCurrency MissionOutcome::levelUpReward(const GameState& state) {
    const std::int32_t level = state.m_level != nullptr ? state.m_level->getLevel() : 0;
    const ScriptValue answer = callScriptFunction("GetLevelUpReward", level);
    if (const GameCurrency* reward = answer.instanceOf<GameCurrency>()) return *reward;
    std::fprintf(stderr, "zorva: GetLevelUpReward gave no reward for level %d; none is given\n", level);
    return MakeCurrency(0, CurrencyKind::SOFT);
}

void MissionOutcome::write(GameState& state) {
    if (m_mission->m_kind == MissionKind::FREE_HUNT) {
        state.m_freeHuntJustWon = true;
        // A counter at its end (a save edited to it) stays there.
        if (state.m_freeHuntCounter < std::numeric_limits<std::int32_t>::max()) {
            state.m_freeHuntCounter += 1;
        } else {
            std::fprintf(stderr, "zorva: the free-hunt count is at its end (%d); it is kept\n",
                         state.m_freeHuntCounter);
        }
    }
    state.markMissionComplete(*m_mission);
    if (m_mission->m_type == MissionType::MINING && state.m_playerProgressState != nullptr) {
        state.m_playerProgressState->miningCount += 1;
    }
    if (getSoft() > 0) state.addCurrency(MakeCurrency(getSoft(), CurrencyKind::SOFT));
    if (getLoot().getTotalCount() != 0 && state.m_playerInventory != nullptr) {
        // Item by item, so that a weapon in the loot becomes an owned weapon
        // rather than holding the whole loot back.
        for (const auto& [item, count] : getLoot().getItems()) state.m_playerInventory->addItem(item, count, true);
    }
    if (m_mission->m_kind == MissionKind::EXPLORATION && state.m_explorationState != nullptr) {
        for (std::int32_t index : getExplorationContainers()) state.m_explorationState->add(m_mission->m_id, index);
    }
    if (state.m_level != nullptr) {
        const std::int32_t before = state.m_level->getLevel();
        state.m_level->addExperience(getXp());
        if (state.m_level->getLevel() != before) {
            state.addCurrency(levelUpReward(state));
            publish(events::SimpleEvent{events::simple_event::PLAYER_LEVEL_UP});
        }
    }
    const grelt::Id location = state.getLastVisitedSolarSystem();
    const LocationReward* reward = rewardOf(location);
    const bool complete = state.isLocationComplete(location);
    if (complete && reward != nullptr && state.m_playerProgressState != nullptr) {
        PlayerProgressState& progress = *state.m_playerProgressState;
        const bool queued = std::find(progress.bonusQueue.begin(), progress.bonusQueue.end(), reward->bonus) !=
                            progress.bonusQueue.end();
        if (!queued && progress.bonusesGiven.count(reward->bonus) == 0) progress.bonusQueue.push_back(reward->bonus);
    }
    m_unlockedLocation = unlockNextLocations();
    if (complete && reward != nullptr) progressServices().unlockAchievement(reward->achievement);
}

} // namespace zorva
