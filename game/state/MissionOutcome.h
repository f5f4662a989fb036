#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Id.h"
#include "game/database/GameCurrency.h"
#include "game/database/Inventory.h"
#include "game/state/MissionResult.h"

namespace zorva {

class GameState;
class MissionDescription;
namespace events {
struct MissionComplete;
}

// One played mission's outcome, the one shape it takes from the game mode
// that decided it to the results window: the mission and what its mode
// yielded (MissionResult), and the one transaction that writes it into the
// game state: completion (a mining one counted), soft currency, items,
// exploration containers, experience with the level-up reward, the
// location's completion bonus, the locations it unlocks and the location's
// achievement; then the game is saved. A lost mission changes nothing and
// saves nothing.
//
// The level makes one per run, in the frame its mission is decided,
// announces it (announcement) and applies it at once: a run that ends
// however it ends afterwards (the outro, a scene change, memory running
// out, a kill) has it on disk. The outro, the mission-complete scene and
// every way out of the level only show it, or save again. A won mission is
// never refused (Transaction::grant): a save that fails is told, and the
// win goes with every later save.
class MissionOutcome {
public:
    MissionOutcome(std::shared_ptr<const MissionDescription> mission, MissionResult result);

    // Writes the outcome into the state and saves, the first time; true
    // when this call applied it. Its writing is whole or not at all: cut
    // short (memory running out), the state is as it was and a later call
    // applies it. A later call also saves again while the save after it was
    // cut short.
    bool apply(GameState& state);
    bool isApplied() const { return m_applied; }

    // The MissionComplete event that announces it (a copy of the loot owned
    // by the event).
    events::MissionComplete announcement() const;

    // The boot script's GetLevelUpReward for the player's level now; no
    // answer (no function, an error, another kind of value) is 0, told.
    static GameCurrency levelUpReward(const GameState& state);

    const std::shared_ptr<const MissionDescription>& getMission() const { return m_mission; }
    const MissionResult& getResult() const { return m_result; }
    bool isWon() const { return m_result.won; }
    const Inventory& getLoot() const { return m_result.loot; }
    std::int32_t getXp() const { return m_result.xp; }
    std::int32_t getSoft() const { return m_result.soft; }
    const std::vector<std::int32_t>& getExplorationContainers() const { return m_result.explorationContainers; }
    // A won mission that yielded neither currency nor items: the results
    // screen shows no window for it.
    bool yieldsNothingToShow() const { return isWon() && getSoft() == 0 && getLoot().getTotalCount() == 0; }
    // The first location the mission unlocked; the empty Id when none, or
    // before it was applied.
    grelt::Id getUnlockedLocation() const { return m_unlockedLocation; }

private:
    void write(GameState& state);

    std::shared_ptr<const MissionDescription> m_mission;
    MissionResult m_result;
    grelt::Id m_unlockedLocation;
    bool m_applied = false;
    // The save after applying it was made (written, or its failure told).
    bool m_saved = false;
};

} // namespace zorva
