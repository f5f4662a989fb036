#include "engine/world/SceneGraphComponentLoader.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <json/value.h>

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/DescriptionValues.h"
#include "engine/world/EntityLoader.h"
#include "engine/world/World.h"

namespace grelt {

namespace {

bool notAPositiveScale(float value) { return !std::isfinite(value) || value <= 0.0f; }

} // namespace

void SceneGraphComponentLoader::loadComponent(const Json::Value& data, Entity entity, World& world) {
    description::requireObject(data, "scenegraph data");
    // Everything is read before anything is set, so a bad value changes
    // nothing.
    glm::vec3 position = description::readVec3(data, "position", glm::vec3(0.0f));
    glm::vec3 rotation = description::readVec3(data, "rotation", glm::vec3(0.0f));
    glm::vec3 scale = description::readVec3(data, "scale", glm::vec3(1.0f));
    const std::string name = description::readString(data, "name", std::string());

    // A number past the float range reads as infinite; an entity placed or
    // turned by one would spread NaNs through every transform and body it
    // touches. A scale of 0 or less collapses or turns the entity inside
    // out (its matrices cannot be inverted, its body has no extent), so a
    // given axis must be above 0; an axis the array leaves out still reads
    // as 0, as files have always had it.
    const Json::Value& scaleValue = data["scale"];
    const int givenScaleAxes = scaleValue.isArray() ? static_cast<int>(std::min(3u, scaleValue.size())) : 0;
    const struct {
        const char* key;
        std::string correction;
    } corrections[] = {
        {"position", description::correctAxes(position, 3, 0.0f, description::notFinite, "is not finite")},
        {"rotation", description::correctAxes(rotation, 3, 0.0f, description::notFinite, "is not finite")},
        {"scale", description::correctAxes(scale, givenScaleAxes, 1.0f, notAPositiveScale,
                                           "is not a positive finite scale")},
    };
    for (const auto& corrected : corrections) {
        if (!corrected.correction.empty()) {
            world.entityLoader().report(world, "scenegraph", entity,
                                        std::string("\"") + corrected.key + "\" " + corrected.correction);
        }
    }

    SceneGraphComponentProcessor& sceneGraph = world.sceneGraph();
    sceneGraph.setPosition(entity, position);
    sceneGraph.setOrientation2(entity, rotation);
    sceneGraph.setScale(entity, scale);
    sceneGraph.setName(entity, name.empty() ? Id() : Id(name));
}

} // namespace grelt
