#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Id.h"
#include "game/database/Inventory.h"

namespace grelt {
class World;
}

namespace zorva {

// What a granted daily gift holds, for the loot box to show: the goods
// with their counts and the soft currency (0 or less: none). The gift is in
// the saved game before this is made.
struct DailyRewardData {
    Inventory m_items;
    std::int64_t m_softCurrency = 0;
};

// The screens over the ship seen close up, which the hangar's camera turns
// to while they are open.
enum class HangarCloseUp { UPGRADE, UNIFORMS };

// What the hangar's interface asks of the scene that owns it (the hangar
// scene implements it): the loot box of a granted gift, the ships view with
// its browse order, browsing and preview, the camera's close-up for the
// screens that want it, leaving for the galaxy map or the main menu, and
// its world.
class HangarHost {
public:
    virtual ~HangarHost() = default;
    // The hangar's world (null without one): the screens opened over it
    // wait for its updates.
    virtual grelt::World* getWorld() const = 0;
    // The loot box of a gift already granted; `onEnded` (optional) runs
    // when its show ends: its list collected, or the hangar gone.
    virtual void showLootBoxAnimation(const DailyRewardData& reward, std::function<void()> onEnded) = 0;
    // The current ship first, then the owned ones, then the rest.
    virtual const std::vector<grelt::Id>& getShips() const = 0;
    // -1 before the list was first built.
    virtual int getCurrentShipIndex() const = 0;
    // The HUD has just put a close-up screen on its stack.
    virtual void showCloseUp(HangarCloseUp closeUp) = 0;
    // The ships button: the camera turns to the ships and the view opens.
    virtual void openShipsView() = 0;
    // Back out of the ship preview, else close the ships view.
    virtual void closeShipsView() = 0;
    // The ship `step` places on in the browse order (-1: the previous one),
    // kept within the list.
    virtual void browseShips(int step) = 0;
    // Only the browsed ship stays visible.
    virtual void showShipPreview() = 0;
    // To the galaxy map, at the start of the next engine update (the call
    // comes from inside a widget's handler).
    virtual void leaveForGalaxyMap() = 0;
    // To the main menu, without its splash screens, at the start of the next
    // engine update (the call comes from inside a widget's handler).
    virtual void leaveForMainMenu() = 0;
};

} // namespace zorva
