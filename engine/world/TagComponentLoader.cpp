/*
 * Converts all the texts of a "tags" array to Ids first and adds them to the entity only once the
 * whole array has passed.
 */
#include "engine/world/TagComponentLoader.h"

#include <stdexcept>
#include <vector>

#include <json/value.h>

#include "engine/world/DescriptionValues.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"

namespace grelt {

void TagComponentLoader::loadComponent(const Json::Value& data, Entity entity, World& world) {
    description::requireObject(data, "tags data");
    const Json::Value& tags = data["tags"];
    // A missing or null "tags" is valid and adds nothing.
    if (tags.isNull()) {
        return;
    }
    if (!tags.isArray()) {
        throw std::invalid_argument("\"tags\" must be an array of texts");
    }
    // For ["a", 5] the throw comes while "a" is only in this vector, so the processor has received
    // no tag.
    std::vector<Id> ids;
    for (const Json::Value& tag : tags) {
        if (!tag.isString()) {
            throw std::invalid_argument("\"tags\" must be an array of texts");
        }
        ids.emplace_back(tag.asString());
    }
    TagComponentProcessor& processor = world.tags();
    for (Id id : ids) {
        processor.add(entity, id);
    }
}

} // namespace grelt
