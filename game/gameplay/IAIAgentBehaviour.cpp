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
    std::unique_ptr<RObject> object = RObject::create(grelt::Id(name.asString()));
    if (auto* behaviour = dynamic_cast<IAIAgentBehaviour*>(object.get())) {
        object.release();
        return std::shared_ptr<IAIAgentBehaviour>(behaviour);
    }
    return nullptr;
}

} // namespace zorva
