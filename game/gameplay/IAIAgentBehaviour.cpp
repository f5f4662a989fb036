/*
 * Turns the class name in a component's data into a behaviour object through the RObject registry.
 */
#include "game/gameplay/IAIAgentBehaviour.h"

#include <json/value.h>

namespace zorva {

std::shared_ptr<IAIAgentBehaviour> IAIAgentBehaviour::create(const Json::Value& componentData) {
    if (!componentData.isObject()) {
        return nullptr;
    }
    const Json::Value& name = componentData["behaviour"];
    if (!name.isString()) {
        return nullptr;
    }
    // Owned before the cast, so an object of another class is freed when the cast gives null.
    return std::dynamic_pointer_cast<IAIAgentBehaviour>(
        std::shared_ptr<RObject>(RObject::create(grelt::Id(name.asString()))));
}

} // namespace zorva
