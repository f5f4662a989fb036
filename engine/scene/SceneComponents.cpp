/*
 * Hands the builtins two factories, so each world gets a scene-graph processor tied to it, and
 * each camera request makes a new camera rather than sharing one.
 */
#include "engine/scene/SceneComponents.h"

#include <memory>

#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/WorldBuiltins.h"

namespace grelt {

void registerSceneComponents(WorldBuiltins& builtins) {
    builtins.setProcessor(BuiltinProcessor::SceneGraph,
                          [](World& world) { return std::make_unique<SceneGraphComponentProcessor>(world); });
    builtins.setCameraFactory([] { return std::make_shared<Camera>(glm::vec3(0.0f), 60.0f, 1.0f, 5000.0f); });
}

}  // namespace grelt
