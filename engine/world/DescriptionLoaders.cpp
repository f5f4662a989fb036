/*
 * Registers factories for the "scenegraph" and "tags" loaders and installs the function that
 * resolves a description path to parsed JSON.
 */
#include "engine/world/DescriptionLoaders.h"

#include <memory>

#include "engine/resources/EntityHolder.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/SceneGraphComponentLoader.h"
#include "engine/world/TagComponentLoader.h"
#include "engine/world/WorldBuiltins.h"

namespace grelt {

void registerDescriptionLoaders(WorldBuiltins& builtins, const ResourceManager* manager) {
    builtins.addLoader(Id(component_types::kSceneGraph), [] { return std::make_unique<SceneGraphComponentLoader>(); });
    builtins.addLoader(Id(component_types::kTags), [] { return std::make_unique<TagComponentLoader>(); });
    // Captures the pointer, not the manager, so a manager passed in must live as long as this
    // lookup can be called. Without it or an installed one, the lookup gives null.
    builtins.setDescriptionLookup([manager](const std::string& path) -> const Json::Value* {
        const ResourceManager* source = manager != nullptr ? manager : ResourceManager::installed();
        return source != nullptr ? EntityHolder::findDescription(*source, path) : nullptr;
    });
}

} // namespace grelt
