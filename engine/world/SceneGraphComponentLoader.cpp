#include "engine/world/SceneGraphComponentLoader.h"

#include <json/value.h>

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/DescriptionValues.h"
#include "engine/world/World.h"

namespace grelt {

void SceneGraphComponentLoader::loadComponent(const Json::Value& data, Entity entity, World& world) {
    description::requireObject(data, "scenegraph data");
    // Everything is read before anything is set, so a bad value changes
    // nothing.
    const glm::vec3 position = description::readVec3(data, "position", glm::vec3(0.0f));
    const glm::vec3 rotation = description::readVec3(data, "rotation", glm::vec3(0.0f));
    const glm::vec3 scale = description::readVec3(data, "scale", glm::vec3(1.0f));
    const std::string name = description::readString(data, "name", std::string());

    SceneGraphComponentProcessor& sceneGraph = world.sceneGraph();
    sceneGraph.setPosition(entity, position);
    sceneGraph.setOrientation2(entity, rotation);
    sceneGraph.setScale(entity, scale);
    sceneGraph.setName(entity, name.empty() ? Id() : Id(name));
}

} // namespace grelt
