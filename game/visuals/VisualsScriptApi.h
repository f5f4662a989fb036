#pragma once

#include "game/app/GameWorlds.h"

namespace Sqrat {
class Table;
}

namespace zorva {

// The script faces of the level's visual services, slotted into the table
// "zorva" by the game's script API:
//  - the classes ExplosionBuilder, built with any arguments (ignored) as a
//    default request, whose setPosition (vec3), setScale (number), setVfxID
//    (effect path), setNoSound and setWithGlow return the same builder, so
//    calls chain (a script's request names no targets: it hurts nobody);
//    and ExplosionManager (made by no script) with makeExplosion (builder),
//    which answers the effect's Entity;
void registerExplosionClasses(Sqrat::Table& zorva);
//  - ExplMgr(): the explosion manager of the level whose world `world`
//    gives at the call; null outside a level. A handle kept past its level
//    is refused with a script error;
void registerExplosionManagerFunction(Sqrat::Table& zorva, const WorldSource& world);
//  - SetupQuadWithMaterial(entity, material library, material name): the
//    unit quad on the entity in the world `world` gives, with that material
//    when the library is loaded and holds it; an entity that has gone is
//    left.
void registerQuadFunction(Sqrat::Table& zorva, const WorldSource& world);

} // namespace zorva
