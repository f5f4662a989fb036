#pragma once

#include <functional>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "sqrat.h"

namespace grelt {

class ScriptManager;
class World;

// What the script table reaches of the running engine. Every getter is read
// at call time, so a scene change that re-creates the world is seen by the
// next script call.
struct ScriptApiHost {
    // The current world, or null when none exists.
    std::function<World*()> world;
    // Runs "executeFile"; null makes every executeFile call return false.
    ScriptManager* scripts = nullptr;
};

// Makes vm Sqrat's default machine and slots the table "grelt" into its root
// table with the engine's math types, Id and Entity, the world, its camera,
// rendering parameters and built-in processors. Once per machine, before any
// script runs.
void registerScriptApi(HSQUIRRELVM vm, ScriptApiHost host);

// Asked before every entity a script adds to the world: false once the
// world holds kMaxScriptedEntities or more, and the script's spawn then
// gives the null entity. Told in one line by the machine's ScriptManager,
// the first time.
bool scriptMaySpawn(HSQUIRRELVM vm, const World& world);

// Scripts may keep a "World" (or a processor, camera or rendering
// parameters reached through it) across a scene change. The owner of the
// world calls this before destroying it: every such script reference then
// fails with "<class> object has been released" instead of touching freed
// memory. Also call it for a camera replaced while its world lives on.
void releaseScriptReferences(const World& world);

}  // namespace grelt

// An Id or Entity parameter takes an instance of its script class; any other
// value (null, a number, a missing argument's stand-in) reads as the empty Id
// or the null entity, which every engine operation already ignores.
namespace Sqrat {

template <>
struct Var<grelt::Id> {
    grelt::Id value;
    Var(HSQUIRRELVM vm, SQInteger idx) {
        if (const grelt::Id* id = GetInstance<grelt::Id>(vm, idx)) value = *id;
    }
    static void push(HSQUIRRELVM vm, const grelt::Id& id) { PushInstanceCopy(vm, id); }
};

template <>
struct Var<grelt::Entity> {
    grelt::Entity value;
    Var(HSQUIRRELVM vm, SQInteger idx) {
        if (const grelt::Entity* entity = GetInstance<grelt::Entity>(vm, idx)) value = *entity;
    }
    static void push(HSQUIRRELVM vm, const grelt::Entity& entity) { PushInstanceCopy(vm, entity); }
};

}  // namespace Sqrat
