#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>

#include "engine/core/Entity.h"
#include "game/ai/AIAgent.h"
#include "game/ai/AIDumbShip.h"
#include "game/ai/DroneLaunch.h"
#include "game/ai/tree/BrainTree.h"
#include "game/app/EventBus.h"
#include "game/app/RObject.h"
#include "game/gameplay/IAIAgentBehaviour.h"

namespace zorva {

namespace events {
struct NpcShipWillBeDestroyed;
}

// A medium enemy ship ("behaviour": "AIMediumDroneSpawner") that fights as
// the ordinary fighter does (the same "ai" keys) and, beside that, launches
// waves of small drones ("spawner_data") from where it is. A wave is
// "spawnCount" drones, one every "spawnTimeout"; each drone is kicked out,
// switched off, and switched on after its "activateTimeout". A new wave
// starts only when every drone launched before is gone and no more than
// "dronesBudget" have been launched in all (a wave that starts right at the
// budget still launches in full).
//
// A drone is counted when its launch runs, one time-manager update after it
// was posted; a launch whose spawner is gone by then is dropped. Drones
// leave the count when they are destroyed, however that happens.
class AIMediumDroneSpawner final : public IAIAgentBehaviour {
public:
    static inline const RObject::TypeInfoOf<AIMediumDroneSpawner> MyTypeInfo{"AIMediumDroneSpawner"};

    AIMediumDroneSpawner();
    ~AIMediumDroneSpawner() override;

    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    void onEvent(grelt::Id) override {}
    void init(AIAgentState* state, const Json::Value& data) override;
    void update(float dt) override;

    const DroneWaveSettings& getSettings() const { return m_settings; }
    const std::unordered_set<grelt::Entity>& getLiveDrones() const { return m_liveDrones; }
    std::int32_t getTotalLaunched() const { return m_totalLaunched; }
    // Launches posted in the wave under way, and its size.
    std::int32_t getWaveLaunched() const;
    std::int32_t getWaveSize() const;

    // Counts a drone whose launch has run.
    void registerDrone(grelt::Entity drone);
    void onNpcShipWillBeDestroyed(const events::NpcShipWillBeDestroyed& event);

private:
    BrainTree::NodePtr initBehaviour();

    AIDumbShip::Params m_params;
    DroneWaveSettings m_settings;
    AIAgent m_agent;
    BrainTree::BehaviorTree m_tree;
    // The wave leaf, driven by hand beside the tree.
    std::shared_ptr<BrainTree::Node> m_spawnLeaf;
    std::unordered_set<grelt::Entity> m_liveDrones;
    std::int32_t m_totalLaunched = 0;
    EventBus::Subscription m_subscription;
};

} // namespace zorva
