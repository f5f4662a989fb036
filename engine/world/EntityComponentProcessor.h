#pragma once

#include "engine/core/Entity.h"
#include "engine/core/NonCopyable.h"

namespace grelt {

// Provided by the renderer; processors only append to it.
class RenderQueue;

// Base of every component processor. A processor owns the records of one
// component type, keyed by entity, and is driven by its world once a frame.
class EntityComponentProcessor : public NonCopyable {
public:
    virtual ~EntityComponentProcessor() = default;

    // Advances every component by one frame of `frameTime` seconds: the
    // world's game frame time, the same for every processor of a frame.
    virtual void update(float frameTime) = 0;
    virtual void draw(RenderQueue& queue) = 0;
    virtual bool has(Entity entity) const = 0;
    virtual void remove(Entity entity) = 0;
};

}  // namespace grelt
