#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Id.h"
#include "game/app/EventBus.h"
#include "game/database/ISerializable.h"

namespace zorva {

namespace events {
struct NpcShipWillBeDestroyed;
struct MiningMissionEnded;
struct EarnedCurrency;
struct ItemBought;
} // namespace events

// What the player has done over the whole profile: kills per breed
// category, soft currency earned, distinct weapons bought and ore brought
// home. Counts the events of the installed bus from construction to
// destruction and reports the matching achievements.
class PlayerStats : public ISerializable {
public:
    PlayerStats();
    ~PlayerStats() override;

    Json::Value toJson() const override;
    void fromJson(const Json::Value& value) override;

    void onNpcShipWillBeDestroyed(const events::NpcShipWillBeDestroyed& event);
    void onMiningMissionEnded(const events::MiningMissionEnded& event);
    void onEarnedCurrency(const events::EarnedCurrency& event);
    void onItemBought(const events::ItemBought& event);

    // By category: "drones", "fighters", "medium_ships", "transports",
    // "capital", "boss".
    std::unordered_map<std::string, std::int32_t> m_killsByBreedId;
    std::unordered_set<grelt::Id> m_boughtWeapons;
    std::int32_t m_oreMined = 0;
    std::uint64_t m_softCurrencyEarned = 0;

private:
    void countKill(const char* category);

    EventBus::Subscription m_killSubscription;
    EventBus::Subscription m_miningSubscription;
    EventBus::Subscription m_earnedSubscription;
    EventBus::Subscription m_boughtSubscription;
};

} // namespace zorva
