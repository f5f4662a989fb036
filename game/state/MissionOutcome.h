#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Id.h"
#include "game/database/GameCurrency.h"
#include "game/database/Inventory.h"

namespace zorva {

class GameState;
class MissionDescription;

// What one played mission gives the player, and the one transaction that
// writes it into the game state: completion, soft currency, items,
// exploration containers, experience with the level-up reward, the
// location's completion bonus, the locations it unlocks and the location's
// achievement; then the game is saved. A lost mission changes nothing and
// saves nothing.
//
// One outcome is made per level run, once its mission is decided, and is
// applied exactly once, whichever comes first: the mission-complete scene
// at its start, or the level left or the run ended (the window closed, a
// signal, the frame limit) before that scene came. A won mission is never
// refused (Transaction::grant): it cannot be played back.
class MissionOutcome {
public:
    MissionOutcome(std::shared_ptr<const MissionDescription> mission, bool won, Inventory loot, std::int32_t xp,
                   std::int32_t soft, std::vector<std::int32_t> explorationContainers);

    // Writes the outcome into the state and saves, the first time; later
    // calls do nothing. True when this call applied it.
    bool apply(GameState& state);
    bool isApplied() const { return m_applied; }

    // The boot script's GetLevelUpReward for the player's level now; no
    // answer (no function, an error, another kind of value) is 0, told.
    static GameCurrency levelUpReward(const GameState& state);

    const std::shared_ptr<const MissionDescription>& getMission() const { return m_mission; }
    bool isWon() const { return m_won; }
    const Inventory& getLoot() const { return m_loot; }
    std::int32_t getXp() const { return m_xp; }
    std::int32_t getSoft() const { return m_soft; }
    const std::vector<std::int32_t>& getExplorationContainers() const { return m_explorationContainers; }
    // The first location the mission unlocked; the empty Id when none, or
    // before it was applied.
    grelt::Id getUnlockedLocation() const { return m_unlockedLocation; }

private:
    void write(GameState& state);

    std::shared_ptr<const MissionDescription> m_mission;
    bool m_won;
    Inventory m_loot;
    std::int32_t m_xp;
    std::int32_t m_soft;
    std::vector<std::int32_t> m_explorationContainers;
    grelt::Id m_unlockedLocation;
    bool m_applied = false;
};

} // namespace zorva
