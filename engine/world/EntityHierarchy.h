#pragma once

#include <vector>

#include "engine/core/Entity.h"
#include "engine/world/EntityComponentProcessor.h"

namespace grelt {

// What the world itself needs of the scene graph: every spawned entity gets
// a record, children are attached while descriptions load, and whole
// subtrees are destroyed. The scene graph lives in a library above the
// world, so the world reaches it through this interface only.
class EntityHierarchy : public EntityComponentProcessor {
public:
    virtual void add(Entity entity) = 0;
    virtual void attachChild(Entity parent, Entity child) = 0;
    // Empty for an entity without a record.
    virtual const std::vector<Entity>& getChildren(Entity entity) const = 0;
};

}  // namespace grelt
