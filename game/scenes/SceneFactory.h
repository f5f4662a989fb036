#pragma once

namespace zorva {

class SceneRegistry;

// The scenes outside a level join the registry: the main menu, the asset
// loading scene, the hangar and the galaxy map, and where the game goes
// after a render-context loss from a scene that cannot be built again (the
// hangar once the first story mission is complete, else the main menu). The
// level and the mission-complete scene join it from the level folder.
void registerMetaGameScenes(SceneRegistry& registry);

} // namespace zorva
