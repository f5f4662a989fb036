#pragma once

#include "engine/core/Allocator.h"
#include "engine/resources/ResourceDataSource.h"

#include <string>
#include <vector>

namespace grelt {

// Knows one file kind. The resource manager drives every holder through the
// same order: listDependencies on a throw-away holder (main thread), then on
// a fresh holder decodeStartAsync (a loader thread), createResource and at
// once decodeCleanup (main thread, once every dependency is loaded), and
// destroyResource when the last reference goes (main thread).
//
// A false decode or create must leave nothing allocated behind: the holder is
// then dropped without further calls. A holder is never called from two
// threads at once; getResource may be asked at any time from the first
// decode on, so a holder that exposes its resource early publishes it
// atomically.
class IResourceHolder {
public:
    virtual ~IResourceHolder() = default;

    // Appends the paths this file needs loaded before it can be created.
    virtual void listDependencies(ResourceDataSource& source, std::vector<std::string>& dependencies) = 0;
    virtual bool decodeStartAsync(ResourceDataSource& source, Allocator& allocator) = 0;
    virtual void decodeCleanup(Allocator& allocator) = 0;
    virtual bool createResource(Allocator& allocator) = 0;
    virtual void destroyResource(Allocator& allocator) = 0;
    // The live resource, or null.
    virtual void* getResource() = 0;
};

} // namespace grelt
