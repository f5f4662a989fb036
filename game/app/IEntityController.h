#pragma once

#include <memory>

#include "engine/core/Entity.h"
#include "game/app/RObject.h"

namespace Json {
class Value;
}

namespace grelt {
class World;
}

namespace zorva {

// A native class that drives one entity named in its "native_code"
// component: init once, before the first onUpdate, with the world the entity
// lives in (null when its processor was made without one) and the
// component's "data"; onUpdate every frame; onDestroying when the entity's component is
// removed while the world lives (not when the whole world is torn down).
//
// A controller may destroy its own entity, or others, from onUpdate: it stays
// alive until its call has returned. Spawning is better posted to a time
// manager, so that new entities start at a clean point of the frame.
class IEntityController : public RObject {
public:
    virtual void init(grelt::World* world, grelt::Entity entity, const Json::Value& data) = 0;
    virtual void onUpdate(float dt) = 0;
    virtual void onDestroying() = 0;

    // A new controller of the class registered under the name; null when no
    // class is, or when it is not an entity controller (an AI behaviour).
    static std::shared_ptr<IEntityController> create(grelt::Id name);
};

} // namespace zorva
