#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "game/app/EventBus.h"
#include "game/ui/level/LevelHud.h"
#include "tb/TBWidget.h"

namespace zorva {

class EntityIndicators;
class GoodsComponentProcessor;
class HudTopProgressBar;
class PlayerComponentProcessor;

namespace events {
struct PlayerGetsOreBunch;
} // namespace events

// The HUD of mining missions: the cargo gauge ("load/capacity"; a tap lists
// the hold), the boost gauge, pointers to asteroids with ore, to loose ore
// and to the exit portal, and the crosshair. With a full hold only the
// portal is pointed at. When the ship reaches the portal with room left in
// the hold, the mining mode has it ask whether to leave.
class LevelHud_Mining final : public LevelHud {
public:
    LevelHud_Mining(grelt::World& world, LevelUi* ui);
    ~LevelHud_Mining() override;

    void setVisible(bool visible) override;
    void update(PlayerShipControlsState& state) override;
    // The cargo gauge: a tap lists the hold.
    bool takesPressOn(const tb::TBWidget* widget) const override;

    // Set by the mining mode when the hold is full.
    bool cargoFull = false;
    // Opens the question whether to leave; its end gives the answer.
    void askLeave(std::function<void(bool leave)> answer);

    const EntityIndicators& pointers(int index) const { return *m_pointers[static_cast<std::size_t>(index)]; }
    HudTopProgressBar& cargoGauge() const { return *m_cargoGauge; }
    HudTopProgressBar& boostGauge() const { return *m_boostGauge; }
    tb::TBWidget* cargoPopup() const { return m_cargoPopup.Get(); }

private:
    void updatePointerTargets(int index, grelt::Id tag);
    // The cargo gauge: the hold's load over its capacity, when the ship has
    // a hold.
    void showCargo();
    // The gauges' numbers made as wide as a full hold's reading, the widest
    // the cargo gauge shows (the boost's "100" is narrower), so that the
    // words after them stay put and line up as the numbers change.
    void fitNumbers(std::int32_t capacity);
    void openCargoPopup();
    void onPlayerGetsOreBunch(const events::PlayerGetsOreBunch&) {}

    std::vector<grelt::Entity> m_targets;
    PlayerComponentProcessor* m_players = nullptr;
    GoodsComponentProcessor* m_goods = nullptr;
    tb::TBWidgetSafePointer m_cargoPopup;
    grelt::Entity m_player;
    bool m_visible = true;
    // The hold's capacity the numbers were last made wide enough for.
    std::int32_t m_fittedCapacity = -1;
    std::vector<std::unique_ptr<EntityIndicators>> m_pointers;
    std::unique_ptr<HudTopProgressBar> m_cargoGauge;
    std::unique_ptr<HudTopProgressBar> m_boostGauge;
    EventBus::Subscription m_oreBunches;
};

} // namespace zorva
