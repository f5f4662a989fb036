#pragma once

#include "engine/core/Allocator.h"

#include <cstddef>
#include <span>
#include <vector>
#include <glm/vec4.hpp>

namespace grelt {

// Vertex positions of one mesh part: `count` points, each three floats at
// `data + i * strideBytes`.
struct HullPointSet {
    const void* data = nullptr;
    std::size_t count = 0;
    std::size_t strideBytes = 3 * sizeof(float);
};

// Appends the points of a simplified convex hull around all parts to
// `out` as (x, y, z, 0). Nothing is appended for empty input. Memory
// running out throws std::bad_alloc.
void computeConvexHull(std::span<const HullPointSet> parts, std::vector<glm::vec4>& out, Allocator& allocator);

} // namespace grelt
