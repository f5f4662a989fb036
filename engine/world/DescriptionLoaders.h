#pragma once

namespace grelt {

class ResourceManager;
class WorldBuiltins;

// Registers the component loaders whose processors the engine has so far
// ("scenegraph", "tags"), and makes World::spawnFromFile and loadWorldFile
// find ".entity" and ".world" descriptions among the loaded resources: of
// the given manager, or with null of whichever manager is installed at the
// time of the lookup (ResourceManager::install).
//
// Later component libraries do not change this function: each adds its own
// loader with WorldBuiltins::addLoader under its name from ComponentTypes.h.
// Call once at start-up, before worlds are built.
void registerDescriptionLoaders(WorldBuiltins& builtins, const ResourceManager* manager = nullptr);

} // namespace grelt
