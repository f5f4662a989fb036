#pragma once

#include <memory>

#include "engine/core/Entity.h"
#include "game/app/EventBus.h"
#include "game/database/Inventory.h"
#include "game/mission/GameMode.h"
#include "game/state/MissionResult.h"

namespace grelt {
class SceneGraphComponentProcessor;
}

namespace zorva {

class GoodsComponentProcessor;
class MiningProcess;

namespace events {
struct EntityDamageApplied;
struct PlayerGetsOreBunch;
struct SimpleEvent;
} // namespace events

// The mode of a mining mission. The ship comes out of the exit portal, mines
// ore asteroids with its beam (each collected bunch listed in a banner) and
// flies back into the portal to leave: with free cargo space the HUD asks
// first, with a full hold it leaves at once. What the hold carries then is
// the loot and the mission is won; a lost ship fails it with nothing taken
// home. The portal asks once per approach, and only after the first-mining
// hint was shown. The banners, the HUD's full hold and the cinematics are the
// host's to show.
class GameMode_Mining final : public GameMode {
public:
    static constexpr float kExitDistance = 5.0f;
    static constexpr float kRecentOreSeconds = 3.0f;
    static constexpr const char* kPortalEffect = "data/vfx/portals/portal2.vfx";

    GameMode_Mining(std::shared_ptr<const MissionDescription> mission, MissionHost* host, grelt::Entity player);
    ~GameMode_Mining() override;

    MissionResult getResult() const override;
    void onUpdate(const PlayerShipControlsState& controls) override;

    grelt::Entity getExitPortal() const { return m_exitPortal; }
    grelt::Entity getPortalEffect() const { return m_portalEffect; }
    MiningProcess* getMiningProcess() const { return m_mining.get(); }
    const Inventory& getRecentOre() const { return m_recentOre; }
    bool isExitCheckLatched() const { return m_exitCheckLatched; }

    // The answers to the exit question: go on mining from in front of the
    // portal, or leave the location with the hold (a full hold leaves
    // without being asked).
    void goOnMining();
    void leave();

private:
    grelt::SceneGraphComponentProcessor& graph() const;
    void onSimpleEvent(const events::SimpleEvent& event);
    void onDamageApplied(const events::EntityDamageApplied& event);
    void onPlayerGetsOreBunch(const events::PlayerGetsOreBunch& event);
    void onIntroCompleted();
    void updateUI(const Inventory& bunch);
    void createExitPortal();
    void checkExit();
    void noticeCargoFull();

    EventBus::Subscription m_simpleSub;
    EventBus::Subscription m_damageSub;
    EventBus::Subscription m_oreSub;
    Inventory m_recentOre;
    float m_recentOreTimer = 0.0f;
    bool m_cargoFullScheduled = false;
    GoodsComponentProcessor* m_goods = nullptr;
    MissionResult m_result;
    std::unique_ptr<MiningProcess> m_mining;
    grelt::Entity m_exitPortal;
    grelt::Entity m_portalEffect;
    bool m_portalTouched = false;
    bool m_exitCheckLatched = false;
};

} // namespace zorva
