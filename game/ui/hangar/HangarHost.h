#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Id.h"
#include "game/database/Inventory.h"

namespace zorva {

// What a granted daily gift holds, for the loot box to show: the goods
// with their counts and the soft currency (0 or less: none). The gift is in
// the saved game before this is made.
struct DailyRewardData {
    Inventory m_items;
    std::int64_t m_softCurrency = 0;
};

// What the hangar's interface asks of the scene that owns it (the hangar
// scene implements it): the loot box of a granted gift, and the browse
// order of the ships view.
class HangarHost {
public:
    virtual ~HangarHost() = default;
    virtual void showLootBoxAnimation(const DailyRewardData& reward) = 0;
    // The current ship first, then the owned ones, then the rest.
    virtual const std::vector<grelt::Id>& getShips() const = 0;
    // -1 before the list was first built.
    virtual int getCurrentShipIndex() const = 0;
};

} // namespace zorva
