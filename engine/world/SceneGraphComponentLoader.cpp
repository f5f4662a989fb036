#include "engine/world/SceneGraphComponentLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <json/value.h>

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/DescriptionValues.h"
#include "engine/world/EntityLoader.h"
#include "engine/world/World.h"

namespace grelt {

namespace {

std::string vecText(const glm::vec3& v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", v.x, v.y, v.z);
    return text;
}

// Puts `fallback` on the first `axes` axes of `value` that `bad` refuses;
// says so in one line naming the key, the value read and the value kept.
template <class Bad>
void correctAxes(World& world, Entity entity, const char* key, glm::vec3& value, int axes, float fallback,
                 const char* why, Bad bad) {
    glm::vec3 kept = value;
    bool corrected = false;
    for (int axis = 0; axis < axes; ++axis) {
        if (bad(value[axis])) {
            kept[axis] = fallback;
            corrected = true;
        }
    }
    if (!corrected) {
        return;
    }
    world.entityLoader().report(world, "scenegraph", entity,
                                std::string("\"") + key + "\" " + vecText(value) + " " + why + "; " + vecText(kept) +
                                    " kept");
    value = kept;
}

bool notFinite(float value) { return !std::isfinite(value); }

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
    correctAxes(world, entity, "position", position, 3, 0.0f, "is not finite", notFinite);
    correctAxes(world, entity, "rotation", rotation, 3, 0.0f, "is not finite", notFinite);
    const Json::Value& scaleValue = data["scale"];
    const int givenScaleAxes = scaleValue.isArray() ? static_cast<int>(std::min(3u, scaleValue.size())) : 0;
    correctAxes(world, entity, "scale", scale, givenScaleAxes, 1.0f, "is not a positive finite scale",
                notAPositiveScale);

    SceneGraphComponentProcessor& sceneGraph = world.sceneGraph();
    sceneGraph.setPosition(entity, position);
    sceneGraph.setOrientation2(entity, rotation);
    sceneGraph.setScale(entity, scale);
    sceneGraph.setName(entity, name.empty() ? Id() : Id(name));
}

} // namespace grelt
