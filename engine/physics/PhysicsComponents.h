#pragma once

#include <string>

#include "engine/physics/PhysicsComponentProcessor.h"

namespace grelt {

class ResourceFileSystem;
class WorldBuiltins;

// Registers what this library contributes to every world: the physics
// processor in the physics slot (built with `environment`) and the
// "physics" component loader. Also routes Bullet's allocations to the
// engine allocator, so call it at start-up before anything uses Bullet.
void registerPhysicsComponents(WorldBuiltins& builtins, PhysicsComponentProcessor::Environment environment = {});

// A settings source that reads `path` (such as "data/configs/physics.json")
// through the file system every time a processor is built. The file system
// must outlive the worlds.
PhysicsComponentProcessor::SettingsSource physicsSettingsFromFile(ResourceFileSystem& fileSystem, std::string path);

}  // namespace grelt
