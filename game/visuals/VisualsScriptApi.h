#pragma once

#include "squirrel.h"

namespace zorva {

// The script faces of the level's visual services, in the table "zorva":
//  - the class ExplosionBuilder, built with any arguments (ignored) as a
//    default request; setPosition (vec3), setScale (number), setVfxID
//    (effect path), setNoSound and setWithGlow return the same builder, so
//    calls chain. A script's request names no targets: it hurts nobody;
//  - the class ExplosionManager (made by no script) with makeExplosion
//    (builder), which answers the effect's Entity;
//  - ExplMgr(): the current level's explosion manager; outside a level one
//    that does nothing and answers the null entity. A handle kept past its
//    level is refused with a script error when used;
//  - SetupQuadWithMaterial(entity, material library, material name): the
//    unit quad on the entity in the current world, with that material when
//    the library is loaded and holds it; an entity that has gone is left.
// Register once per machine, before scripts that use the names compile.
void registerVisualsScriptApi(HSQUIRRELVM vm);

} // namespace zorva
