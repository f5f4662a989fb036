/*
 * Reuses the Boss4_cold visuals and dying animation unchanged, handing the base its own heavier
 * set of look numbers.
 */
#include "game/visuals/NpcShipVisuals_Boss5_cloudy.h"

namespace zorva {

const FlameBossLook NpcShipVisuals_Boss5_cloudy::kLook{1.0f / 24.0f, 0.075f, 0.03f, 200.0f, 0.7f, 20.0f, 15.0f};

NpcShipVisuals_Boss5_cloudy::NpcShipVisuals_Boss5_cloudy(grelt::World& world, grelt::Entity ship)
    : NpcShipVisuals_Boss4_cold(world, ship, kLook) {}

} // namespace zorva
