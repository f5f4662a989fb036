#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "sqrat.h"

namespace grelt {
class World;
}

namespace zorva {

// What scripts and bosses do with NPC ships beyond making them, in the
// world each call is given (the ship's): an enemy that hunts the player's
// side, switching a ship off and on (hidden, still, out of the fight), and
// hiding a ship with everything attached to it.
class LevelEntitiesHelpers {
public:
    static constexpr const char* kNpcPortalVfx = "data/vfx/portals/npc_ship_simple_spawn_portal.vfx";
    static constexpr const char* kNpcPortalSound = "event:/Gameplay/enemy_portal";

    // newNpcShip, tagged as an enemy, its AI hunting "NPC_TEAM_PLAYER".
    static grelt::Entity newEnemyNpcShip(grelt::World& world, const char* entityPath, const glm::vec3& position,
                                         const glm::vec3& eulerDegrees);
    // An enemy ship's AI hunts the player's side ("NPC_TEAM_PLAYER").
    static void huntThePlayer(grelt::World& world, grelt::Entity npc);
    // AI, mesh, engines, damage and thrust of the ship itself (not of its
    // children); a switched-off ship cannot be damaged.
    static void setNpcActive(grelt::World& world, grelt::Entity npc, bool active);
    // The meshes, engines and effects of the entity and of everything below
    // it in the scene graph; AI, health and thrust stay as they are.
    static void setNpcVisible(grelt::World& world, grelt::Entity entity, bool visible);
    // The NPC shows up through a portal flash: switched off now, a flash at
    // where it is now after 0.2 to 1.9 s of game time, and switched on 1.2
    // to 1.8 s after its flash. Several NPCs each get their own moments.
    // What is still to come waits on the world's own timers, which the world
    // drops unrun when it goes: a level left before then runs none of it.
    static void animateNpcFromSimplePortal(grelt::World& world, grelt::Entity npc);
    // A portal flash at the place, sized by the scale; the caller owns it.
    static grelt::Entity spawnNpcPortalVfx(grelt::World& world, const glm::vec3& position, float scale);
    // The PowerupCreationParams of a script array or table, in its order, as
    // the ship's loot; anything else in it is skipped with one line.
    static void addLootToNpc(grelt::World& world, grelt::Entity npc, const Sqrat::Object& list);
};

} // namespace zorva
