/*
 * Plugs physics into world set-up by registering factories. Nothing is built at registration: a
 * processor, and with it the settings read, comes into being when a factory runs.
 */
#include "engine/physics/PhysicsComponents.h"

#include <memory>
#include <utility>

#include "engine/physics/PhysicsAllocator.h"
#include "engine/physics/PhysicsComponentLoader.h"
#include "engine/world/WorldBuiltins.h"

namespace grelt {

void registerPhysicsComponents(WorldBuiltins& builtins, PhysicsComponentProcessor::Environment environment) {
    installBulletAllocator();
    builtins.setProcessor(BuiltinProcessor::Physics, [environment = std::move(environment)](World& world) {
        // The environment is copied, not moved, so the factory can serve further worlds.
        return std::make_unique<PhysicsComponentProcessor>(world, environment);
    });
    builtins.addLoader(Id("physics"), [] { return std::make_unique<PhysicsComponentLoader>(); });
}

PhysicsComponentProcessor::SettingsSource physicsSettingsFromFile(ResourceFileSystem& fileSystem, std::string path) {
    return [&fileSystem, path = std::move(path)] { return PhysicsSettings::readFile(fileSystem, path); };
}

}  // namespace grelt
