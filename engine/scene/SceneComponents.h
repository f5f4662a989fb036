#pragma once

namespace grelt {

class WorldBuiltins;

// Registers what this library contributes to every world: the scene-graph
// processor and the default camera (origin, 60 degrees, near 1, far 5000).
// The engine calls it once at start-up with WorldBuiltins::global(); the
// static-mesh and sprite processors join here when they land.
void registerSceneComponents(WorldBuiltins& builtins);

}  // namespace grelt
