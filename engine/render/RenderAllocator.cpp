/*
 * Picks the global allocator if there is one, else a static fallback built on first need.
 */
#include "engine/render/RenderAllocator.h"

namespace grelt {

Allocator& renderAllocator() {
    if (MallocAllocator* global = getGlobalAllocator()) {
        return *global;
    }
    static MallocAllocator fallback;
    return fallback;
}

}  // namespace grelt
