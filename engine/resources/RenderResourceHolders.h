#pragma once

namespace grelt {

class RenderManager;
class ResourceManager;

// Teaches the manager the renderer's file kinds: ".texture", ".shader",
// ".mtl", ".mesh" and ".anim". Their holders create and destroy back-end
// objects through `render`, which must outlive every load of `resources`.
// Call once at start-up, before the first package load.
void registerRenderResourceHolders(ResourceManager& resources, RenderManager& render);

} // namespace grelt
