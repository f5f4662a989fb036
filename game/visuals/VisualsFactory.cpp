/*
 * Turns the id of a visuals component into the object that shows the ship. createVisuals compares
 * the id with one name after another and builds the class of the first match. registerVisuals
 * stores the function's address in the presentation, so whoever holds that can create visuals
 * without including the ship headers.
 */
#include "game/visuals/VisualsFactory.h"

#include "game/gameplay/GameplayPresentation.h"
#include "game/visuals/NpcShipVisuals_BigShip.h"
#include "game/visuals/NpcShipVisuals_Boss1.h"
#include "game/visuals/NpcShipVisuals_Boss2.h"
#include "game/visuals/NpcShipVisuals_Boss4_cold.h"
#include "game/visuals/NpcShipVisuals_Boss5_cloudy.h"
#include "game/visuals/NpcShipVisuals_Fighter.h"
#include "game/visuals/NpcShipVisuals_Transport_1.h"
#include "game/visuals/NpcVisualsDrone.h"
#include "game/visuals/PlayerShipVisuals.h"

namespace zorva {

std::shared_ptr<Visuals> createVisuals(grelt::World& world, grelt::Id id, grelt::Entity entity,
                                       const Json::Value& component) {
    // PlayerShipVisuals takes no component, so other settings written beside this id do not reach
    // it.
    if (id == grelt::Id("player")) return std::make_shared<PlayerShipVisuals>(world, entity);
    if (id == grelt::Id("fighter_1")) return std::make_shared<NpcShipVisuals_Fighter>(world, entity, component);
    if (id == grelt::Id("drone_turret")) return std::make_shared<NpcVisualsTurretDrone>(world, entity, component);
    if (id == grelt::Id("boss5_guard")) return std::make_shared<NpcVisualsBoss5DefenderDrone>(world, entity, component);
    // Like boss_2, boss_4 and boss_5 below, built from world and entity alone.
    if (id == grelt::Id("transport_1")) return std::make_shared<NpcShipVisuals_Transport_1>(world, entity);
    if (id == grelt::Id("generic_big_ship")) return std::make_shared<NpcShipVisuals_BigShip>(world, entity, component);
    if (id == grelt::Id("boss_1")) return std::make_shared<NpcShipVisuals_Boss1>(world, entity, component);
    if (id == grelt::Id("boss_2")) return std::make_shared<NpcShipVisuals_Boss2>(world, entity);
    if (id == grelt::Id("boss_4")) return std::make_shared<NpcShipVisuals_Boss4_cold>(world, entity);
    if (id == grelt::Id("boss_5")) return std::make_shared<NpcShipVisuals_Boss5_cloudy>(world, entity);
    // An unknown id is not reported here; the caller has to handle the empty pointer.
    return nullptr;
}

// A plain assignment: it replaces a factory set earlier.
void registerVisuals(GameplayPresentation& presentation) { presentation.visuals = &createVisuals; }

} // namespace zorva
